#pragma once
#include <QMessageBox>
#include <QString>
#include <functional>

#include "platform/Prompts.h"

class QDialog;

// Every modal window of the program opens through Modal::exec(). Tests install a handler that
// gets the fully built dialog instead of a nested loop and answers it (types into its
// fields, clicks a button, or leaves it to be rejected), like a person would.
namespace Modal {
using Handler = std::function<void(QDialog&)>;
// An empty handler restores real modal loops.
void setHandler(Handler h);
int exec(QDialog& dialog);
}  // namespace Modal

// The program's message boxes, captioned like the main window.
namespace Boxes {
// "Ulakhan".
QString title();
// Plain box: OK, no icon.
void message(QWidget* parent, const QString& text);
// The standard error box: errorBoxText(text), error icon, OK. Both boxes put a library's
// English inside a Turkish sentence first (operatorErrorText).
void error(QWidget* parent, const QString& text);
// Question with Yes, No and Cancel and the question-mark icon; Escape gives Cancel.
QMessageBox::StandardButton question(QWidget* parent, const QString& text);
}  // namespace Boxes

// Prompts for the core, shown as the boxes above over the active window.
class MessageBoxPrompts final : public Prompts {
 public:
  void showMessage(const QString& text) override;
  void showError(const QString& text) override;
  bool askYesNo(const QString& question) override;
};
