/*
 * Runs code with every exception caught and shown in an error box, and sends each Qt event through
 * that guard.
 */
#include "ui/Guard.h"

#include "data/EException.h"
#include "data/ErrorText.h"
#include "platform/Prompts.h"
#include "ui/Translations.h"

bool guarded(const std::function<void()>& fn) {
  try {
    fn();
    return true;
  } catch (const std::exception& e) {
    // Passes operatorErrorText() whether the exception is an EDatabaseError.
    prompts::current().showError(
        operatorErrorText(exceptionText(e), dynamic_cast<const EDatabaseError*>(&e) != nullptr));
  } catch (...) {
    prompts::current().showError(QStringLiteral("Bilinmeyen bir hata oluştu; işlem yapılamadı. "
                                                "Yeniden deneyiniz; sürerse programı yeniden başlatınız"));
  }
  return false;
}

UlakhanApplication::UlakhanApplication(int& argc, char** argv) : QApplication(argc, argv) {
  Translations::installQtTurkish(*this);
}

bool UlakhanApplication::notify(QObject* receiver, QEvent* event) {
  // Stays false when the handler throws, so the event counts as not handled.
  bool result = false;
  guarded([&] { result = QApplication::notify(receiver, event); });
  return result;
}
