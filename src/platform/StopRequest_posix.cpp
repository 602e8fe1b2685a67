#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>

#include "platform/StopRequest.h"

// A self-pipe: the signal handler writes the signal's number into a socket pair, whose other
// end a socket notifier watches from the event loop. Writing to a socket is async-signal-safe;
// nothing else happens inside the handler.
namespace {
int g_writeEnd = -1;

void onSignal(int signo) {
  const int saved = errno;
  const char byte = static_cast<char>(signo);
  // A full socket buffer means plenty of requests are already waiting: dropping one is fine.
  [[maybe_unused]] const ssize_t n = ::write(g_writeEnd, &byte, 1);
  errno = saved;
}

// SIGHUP too: the terminal of a service started by hand closing must not kill it mid-call.
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

const char* signalName(char signo) {
  switch (signo) {
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "SIGTERM";
  }
}
}  // namespace

struct StopRequest::Impl {
  int fds[2] = {-1, -1};
  QSocketNotifier* notifier = nullptr;
  struct sigaction previous[std::size(kSignals)] = {};
};

StopRequest::StopRequest(QObject* parent) : QObject(parent), d(std::make_unique<Impl>()) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, d->fds) != 0)
    qFatal("StopRequest: socketpair failed");
  g_writeEnd = d->fds[0];
  d->notifier = new QSocketNotifier(d->fds[1], QSocketNotifier::Read, this);
  connect(d->notifier, &QSocketNotifier::activated, this, [this] {
    char bytes[16];
    ssize_t n;
    while ((n = ::read(d->fds[1], bytes, sizeof bytes)) > 0) {
      for (ssize_t i = 0; i < n; ++i)
        emit requested(QString::fromLatin1(signalName(bytes[i])));
    }
  });
  struct sigaction action = {};
  action.sa_handler = &onSignal;
  sigemptyset(&action.sa_mask);
  // Interrupted system calls (a database read, a provider call) resume instead of failing.
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(kSignals); ++i)
    ::sigaction(kSignals[i], &action, &d->previous[i]);
}

StopRequest::~StopRequest() {
  for (std::size_t i = 0; i < std::size(kSignals); ++i)
    ::sigaction(kSignals[i], &d->previous[i], nullptr);
  g_writeEnd = -1;
  delete d->notifier;
  ::close(d->fds[0]);
  ::close(d->fds[1]);
}
