// systemd's notification protocol and the journal's stream, against real sockets and files.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <vector>

#include "platform/JournalStream.h"
#include "platform/SystemdNotify.h"

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace {

// Sets (or, for a null value, removes) environment variables for its lifetime.
class Env {
 public:
  // Records each variable's old value and whether it was set at all before changing it, so an
  // empty value and an unset variable are restored differently. A null QByteArray unsets.
  Env(std::initializer_list<std::pair<const char*, QByteArray>> vars) {
    for (const auto& [name, value] : vars) {
      m_saved.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
      value.isNull() ? qunsetenv(name) : qputenv(name, value);
    }
  }
  // Puts back saved values and unsets variables that were not set before.
  ~Env() {
    for (const auto& s : m_saved)
      s.was ? qputenv(s.name, s.value) : qunsetenv(s.name);
  }

 private:
  struct Saved {
    const char* name;
    QByteArray value;
    bool was;
  };
  std::vector<Saved> m_saved;
};

// A datagram socket bound to address ("@name": abstract), as systemd's is.
int boundSocket(const QByteArray& address) {
  // Binds a datagram Unix socket. For "@name" the leading @ is overwritten with a NUL, making an
  // abstract address whose length counts only the name's bytes. A path gets one more byte for the
  // terminating NUL, which addr's zero initializer provides. Example: "/tmp/x/notify" of 13 bytes
  // gives offsetof(sun_path) + 14.
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr = {};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, address.constData(), address.size());
  socklen_t length = offsetof(sockaddr_un, sun_path) + address.size();
  if (address.startsWith('@'))
    addr.sun_path[0] = '\0';
  else
    ++length;
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), length), 0) << address.constData();
  return fd;
}

// Reads one datagram without blocking; an empty result when nothing waits makes a missing message
// fail the comparison instead of hanging the test.
QByteArray received(int fd) {
  char buffer[512];
  const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
  return n > 0 ? QByteArray(buffer, n) : QByteArray();
}

}  // namespace

// Tries both address forms: a file in a temporary directory and an abstract name made unique by
// the pid.
TEST(SystemdNotify, sendsEachStateAsOneDatagramToAPathOrAnAbstractSocket) {
  QTemporaryDir dir;
  const QByteArray addresses[] = {QFile::encodeName(dir.filePath("notify")),
                                  "@ulakhan-test-" + QByteArray::number(::getpid())};
  for (const QByteArray& address : addresses) {
    SCOPED_TRACE(address.constData());
    const int fd = boundSocket(address);
    Env env{{"NOTIFY_SOCKET", address}};
    SystemdNotify notify;
    EXPECT_TRUE(notify.active());
    EXPECT_TRUE(notify.send("READY=1"));
    EXPECT_TRUE(notify.send("STATUS=Gönderilecek Kayıt Bulunumadı"));
    // Each send must arrive as its own datagram, in order, with the UTF-8 text intact.
    EXPECT_EQ(received(fd), "READY=1");
    EXPECT_EQ(QString::fromUtf8(received(fd)), "STATUS=Gönderilecek Kayıt Bulunumadı");
    ::close(fd);
  }
}

TEST(SystemdNotify, withoutASocketNothingIsSentAndTheWatchdogIsOursOnlyWhenItNamesUs) {
  struct Case {
    QByteArray socket, usec, pid;
    bool active;
    qint64 watchdogUsec;
  };
  const QByteArray me = QByteArray::number(::getpid());
  // Null fields unset their variable. A relative socket path leaves the notifier inactive, yet the
  // watchdog is still read. WATCHDOG_PID naming another process, or a value that is not a number,
  // gives a watchdog of 0.
  const Case cases[] = {
      {QByteArray(), QByteArray(), QByteArray(), false, 0},
      {"relative/path", "60000000", QByteArray(), false, 60000000},
      {"/run/systemd/notify", "60000000", QByteArray(), true, 60000000},
      {"/run/systemd/notify", "60000000", me, true, 60000000},
      {"/run/systemd/notify", "60000000", "1", true, 0},  // meant for another process
      {"/run/systemd/notify", "sixty", QByteArray(), true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.socket.constData() + std::string(" ") + c.usec.constData() + " " + c.pid.constData());
    Env env{{"NOTIFY_SOCKET", c.socket}, {"WATCHDOG_USEC", c.usec}, {"WATCHDOG_PID", c.pid}};
    SystemdNotify notify;
    EXPECT_EQ(notify.active(), c.active);
    EXPECT_EQ(notify.watchdogUsec(), c.watchdogUsec);
    // An inactive notifier refuses to send.
    if (!c.active)
      EXPECT_FALSE(notify.send("READY=1"));
  }
}

// isJournal compares "device:inode" text with fstat of the descriptor. Changing either number by
// one, or malformed text, must fail.
TEST(JournalStream, isTheJournalOnlyWhenDeviceAndInodeAreThoseOfTheStream) {
  QTemporaryDir dir;
  const QByteArray path = QFile::encodeName(dir.filePath("stream"));
  const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  struct stat st {};
  ASSERT_EQ(::fstat(fd, &st), 0);
  const QByteArray dev = QByteArray::number(qulonglong(st.st_dev));
  const QByteArray ino = QByteArray::number(qulonglong(st.st_ino));
  EXPECT_TRUE(journalstream::isJournal(fd, dev + ':' + ino));
  EXPECT_FALSE(journalstream::isJournal(fd, dev + ':' + QByteArray::number(qulonglong(st.st_ino) + 1)));
  EXPECT_FALSE(journalstream::isJournal(fd, QByteArray::number(qulonglong(st.st_dev) + 1) + ':' + ino));
  for (const char* garbage : {"", ":", "8", "a:b", "8:"})
    EXPECT_FALSE(journalstream::isJournal(fd, garbage)) << garbage;
  ::close(fd);
}
#endif
