#include "ui/Boxes.h"

#include <QApplication>
#include <QDialog>

#include "data/ErrorText.h"
#include "data/Utils.h"
#include "platform/AppPaths.h"

namespace {
Modal::Handler& handler() {
  static Modal::Handler h;
  return h;
}

QWidget* ownerOr(QWidget* parent) { return parent ? parent : QApplication::activeWindow(); }

QMessageBox::StandardButton run(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                QMessageBox::StandardButtons buttons) {
  // The window's own name ("Ulakhan"), whatever the executable is called on this system.
  QMessageBox box(icon, Boxes::title(), text, buttons, ownerOr(parent));
  if (buttons & QMessageBox::Cancel) box.setEscapeButton(QMessageBox::Cancel);
  const int r = Modal::exec(box);
  if (QAbstractButton* clicked = box.clickedButton()) return box.standardButton(clicked);
  return r == QDialog::Accepted ? QMessageBox::Ok
                                : (buttons & QMessageBox::Cancel ? QMessageBox::Cancel
                                                                 : QMessageBox::NoButton);
}
}  // namespace

namespace Modal {
void setHandler(Handler h) { handler() = std::move(h); }
int exec(QDialog& dialog) {
  if (!handler()) return dialog.exec();
  // Copy: a handler may open a nested box of its own.
  Handler h = handler();
  dialog.setResult(QDialog::Rejected);
  h(dialog);
  return dialog.result();
}
}  // namespace Modal

namespace Boxes {
QString title() { return QStringLiteral("Ulakhan"); }
void message(QWidget* parent, const QString& text) {
  // Errors a command catches itself are shown here too: a library's English stays inside a
  // Turkish sentence.
  run(parent, QMessageBox::NoIcon, operatorErrorText(text), QMessageBox::Ok);
}
void error(QWidget* parent, const QString& text) {
  run(parent, QMessageBox::Critical, errorBoxText(operatorErrorText(text)), QMessageBox::Ok);
}
QMessageBox::StandardButton question(QWidget* parent, const QString& text) {
  return run(parent, QMessageBox::Question, text,
             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
}
}  // namespace Boxes

void MessageBoxPrompts::showMessage(const QString& text) { Boxes::message(nullptr, text); }
void MessageBoxPrompts::showError(const QString& text) { Boxes::error(nullptr, text); }
bool MessageBoxPrompts::askYesNo(const QString& question) {
  return Boxes::question(nullptr, question) == QMessageBox::Yes;
}
