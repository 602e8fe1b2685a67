#include "ui/Guard.h"

#include "data/EException.h"
#include "platform/Prompts.h"
#include "ui/Translations.h"

bool guarded(const std::function<void()>& fn) {
  try {
    fn();
    return true;
  } catch (const std::exception& e) {
    prompts::current().showError(exceptionText(e));
  } catch (...) {
    prompts::current().showError(QStringLiteral("Unknown error"));
  }
  return false;
}

UlakhanApplication::UlakhanApplication(int& argc, char** argv) : QApplication(argc, argv) {
  Translations::installQtTurkish(*this);
}

bool UlakhanApplication::notify(QObject* receiver, QEvent* event) {
  bool result = false;
  guarded([&] { result = QApplication::notify(receiver, event); });
  return result;
}
