/*
 * Speaks sd_notify from the environment as it was at construction: the constructor keeps a usable
 * socket address and the watchdog interval, and send opens one non-blocking datagram socket on its
 * first call, reusing it until destruction.
 */
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QtGlobal>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include "platform/SystemdNotify.h"

SystemdNotify::SystemdNotify() {
  m_address = qgetenv("NOTIFY_SOCKET");
  // Only the two forms a path socket takes; anything else (vsock:...) is not ours to guess.
  if (!m_address.startsWith('/') && !m_address.startsWith('@'))
    m_address.clear();
  // Leaves a byte for a path's terminating zero: with a 108-byte sun_path, as on Linux, 108
  // characters or more are refused.
  if (m_address.size() >= static_cast<qsizetype>(sizeof(sockaddr_un::sun_path)))
    m_address.clear();

  bool ok = false;
  const qint64 usec = qgetenv("WATCHDOG_USEC").toLongLong(&ok);
  const QByteArray pid = qgetenv("WATCHDOG_PID");
  // An absent, zero or non-numeric WATCHDOG_USEC also leaves the watchdog at 0.
  const bool ours = pid.isEmpty() || pid.toLongLong() == static_cast<qint64>(::getpid());
  m_watchdogUsec = ok && usec > 0 && ours ? usec : 0;
}

SystemdNotify::~SystemdNotify() {
  if (m_fd >= 0)
    ::close(m_fd);
}

bool SystemdNotify::active() const { return !m_address.isEmpty(); }

bool SystemdNotify::send(const QByteArray& state) {
  if (m_address.isEmpty())
    return false;
  if (m_fd < 0) {
    m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_fd < 0)
      return false;
  }
  sockaddr_un addr = {};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, m_address.constData(), static_cast<size_t>(m_address.size()));
  // The family field plus the name; a path adds one for its zero, which the zeroed addr already
  // holds, while an abstract name has its "@" turned into the leading zero instead.
  socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + m_address.size());
  if (addr.sun_path[0] == '@')
    addr.sun_path[0] = '\0';  // abstract: no terminating zero is counted
  else
    ++length;
  ssize_t n;
  // Retried only after a signal; a full buffer (EAGAIN) fails at once because the socket does not
  // block.
  do {
    n = ::sendto(m_fd, state.constData(), static_cast<size_t>(state.size()), MSG_NOSIGNAL,
                 reinterpret_cast<const sockaddr*>(&addr), length);
  } while (n < 0 && errno == EINTR);
  return n == state.size();
}
