#include "ui/Boxes.h"

#include <QApplication>
#include <QDialog>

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
  QMessageBox box(icon, AppPaths::applicationTitle(), text, buttons, ownerOr(parent));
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
void message(QWidget* parent, const QString& text) {
  run(parent, QMessageBox::NoIcon, text, QMessageBox::Ok);
}
void error(QWidget* parent, const QString& text) {
  run(parent, QMessageBox::Critical, errorBoxText(text), QMessageBox::Ok);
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
