#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "platform/ServiceStatus.h"

class TFDM;
class TSender;

namespace console {

class Log;

struct ServiceOptions {
  // Waits between connection attempts while the database cannot be reached at start: the
  // first wait, doubled after each failure up to the longest; after giveUpAfterMs of failures
  // the service ends with Exit::Failed (a supervisor starts it again).
  int firstRetryMs = 5000;
  int longestRetryMs = 60000;
  int giveUpAfterMs = 10 * 60 * 1000;
};

// `ulakhan --service`: the scan cycle of the main window without a window. Same settings
// file, same timer, send pass, jobs run and status check (TSender), with the log as its
// window. It scans whatever the window's automatic-start switch says; the first scan runs as
// soon as the database is reached. A stop request ends it between two events: outside a pass
// at once, during one after the current row.
//
// Under systemd (NOTIFY_SOCKET) it tells READY=1 once the database was reached and the first
// scan ran (or sent its first row), STATUS= with each new status-bar text, STOPPING=1 at a stop, and, when a watchdog
// is set (WATCHDOG_USEC), WATCHDOG=1 every half time-out while it is where it should be.
// Settings that --check fails as making sending impossible, in the settings file or, once the
// database is reached, in the database and the program's folder, and connection settings that
// name no database this machine can open, end it with Unusable.
//
// Its phases (servicestatus::Phase) go to phaseChanged, for the Windows service manager:
// starting until the first scan ran, waiting while the database is out of reach, running,
// stopping once a stop was asked for; a pending phase is told again every
// servicestatus::kCheckPointEveryMs while it lasts, so that the manager sees it move.
class Service final : public QObject {
  Q_OBJECT
 public:
  enum Exit {
    Stopped = 0,  // stopped on request
    Failed = 1,   // the database stayed out of reach
    Unusable = 2  // the settings make sending impossible; starting again will not help
  };

  Service(Log& log, ServiceOptions options = {}, QObject* parent = nullptr);
  ~Service() override;

  // Begins the start-up in the event loop and returns; finished() tells the end.
  void start();
  // A stop request; why names it in the log ("SIGTERM").
  void stop(const QString& why);

  TFDM& dm();
  TSender* sender();  // null until the database was reached

  std::function<void(servicestatus::Phase)> phaseChanged;

 signals:
  void finished(int exitCode);

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

// Runs the service in the application's event loop until it ends, with the system's stop
// requests wired to Service::stop: under the Windows service manager its stop, shutdown and
// preshutdown (and the log goes to the Event Log, source "Ulakhan"), elsewhere SIGTERM, SIGHUP,
// Ctrl+C. Returns the exit code.
int runService(Log& log, ServiceOptions options = {});

// The service's name under the Windows service manager, and its Event Log source.
inline constexpr const char* kWindowsServiceName = "Ulakhan";

}  // namespace console
