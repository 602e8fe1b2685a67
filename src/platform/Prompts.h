#pragma once
#include <QString>

// Modal boxes, as the core asks for them. The core never shows a window itself: the main
// window installs an implementation with real boxes; tests install one that records the
// texts and gives pre-set answers. Until something is installed, boxes are dropped and
// questions answer No.
class Prompts {
 public:
  virtual ~Prompts() = default;
  // Plain message box: application title, OK button, no icon.
  virtual void showMessage(const QString& text) = 0;
  // The standard error box: the text (after errorBoxText), application title, error icon, OK.
  virtual void showError(const QString& text) = 0;
  // Question with Yes, No and Cancel and the question-mark icon; true only on Yes.
  virtual bool askYesNo(const QString& question) = 0;
};

namespace prompts {
Prompts& current();
// Not owned; nullptr restores the silent default.
void install(Prompts* p);
}  // namespace prompts
