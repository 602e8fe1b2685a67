#pragma once
#include <QObject>
#include <QString>
#include <memory>

#include "platform/ServiceStatus.h"

// The Windows Service Control Manager's side of a service process: whether it started this
// process, its stop, shutdown and preshutdown requests as a Qt signal delivered in the event
// loop, and the status reports. StartServiceCtrlDispatcher keeps the thread that calls it, and
// the manager's control handler runs there: both live on a thread of their own, which only
// reports to the manager and queues requests to this object's thread. The event loop stays on
// the thread that made this object. Elsewhere (other systems, or a process started from a
// console) active() is false and every call does nothing. At most one instance per process.
class ServiceControl final : public QObject {
  Q_OBJECT
 public:
  // Connects to the service manager as the service `name`, when it started this process.
  explicit ServiceControl(const QString& name, QObject* parent = nullptr);
  ~ServiceControl() override;

  ServiceControl(const ServiceControl&) = delete;
  ServiceControl& operator=(const ServiceControl&) = delete;

  bool active() const;
  void report(servicestatus::Phase phase);
  // The end of the run with the process's exit status (servicestatus::endingFor).
  void finish(int exitCode);

 signals:
  // what: the control's name ("SERVICE_CONTROL_STOP", "SERVICE_CONTROL_SHUTDOWN", ...).
  void requested(const QString& what);

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};
