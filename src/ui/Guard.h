#pragma once
#include <QApplication>
#include <functional>

// The one guard between the event loop and the program's code: an exception that leaves fn
// is shown in the standard error box and swallowed, so none ever crosses Qt's event loop.
// Returns whether fn completed.
bool guarded(const std::function<void()>& fn);

// The application object. Its notify() runs every event through guarded(), a last net for
// handlers that were not wrapped themselves. It installs Qt's own Turkish texts.
class UlakhanApplication final : public QApplication {
 public:
  UlakhanApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};
