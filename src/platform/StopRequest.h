#pragma once
#include <QObject>
#include <QString>
#include <memory>

// The system's requests to end a console process (SIGTERM, SIGINT and SIGHUP, the closed
// terminal, on POSIX systems; Ctrl+C, Ctrl+Break and the console's close on Windows), turned
// into a Qt signal that the event loop delivers. The system's handler only wakes the loop: whatever stopping means runs later, in
// the loop, between two events. One backend per system, chosen by the build. At most one
// instance at a time; the previous handlers come back when it goes.
class StopRequest final : public QObject {
  Q_OBJECT
 public:
  explicit StopRequest(QObject* parent = nullptr);
  ~StopRequest() override;

  StopRequest(const StopRequest&) = delete;
  StopRequest& operator=(const StopRequest&) = delete;

 signals:
  // what: the request's name as the system calls it ("SIGTERM", "CTRL_C_EVENT", ...).
  void requested(const QString& what);

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};
