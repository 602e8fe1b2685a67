#pragma once
#include <QByteArray>
#include <QtGlobal>

// The service manager's notification socket, spoken directly: systemd's documented sd_notify
// protocol is one datagram of "KEY=VALUE" lines to the AF_UNIX socket named by NOTIFY_SOCKET
// (a path, or "@name" for the abstract namespace). A few lines of our own instead of linking
// libsystemd: nothing to install or load on systems without it, and nothing else is needed.
// Elsewhere (no NOTIFY_SOCKET, Windows) every call does nothing.
class SystemdNotify final {
 public:
  // Reads NOTIFY_SOCKET, WATCHDOG_USEC and WATCHDOG_PID as they are now.
  SystemdNotify();
  ~SystemdNotify();
  SystemdNotify(const SystemdNotify&) = delete;
  SystemdNotify& operator=(const SystemdNotify&) = delete;

  // A socket is named: the process runs under a service manager that listens.
  bool active() const;
  // Sends state ("READY=1", "STATUS=...", "WATCHDOG=1", several joined by "\n"). False when
  // there is no socket or the datagram could not be sent; never blocks.
  bool send(const QByteArray& state);

  // The watchdog time-out the manager expects pings within, in microseconds; 0 when none is
  // set, or when WATCHDOG_PID names another process.
  qint64 watchdogUsec() const { return m_watchdogUsec; }

 private:
  QByteArray m_address;  // as given; "@" first for the abstract namespace
  int m_fd = -1;
  qint64 m_watchdogUsec = 0;
};
