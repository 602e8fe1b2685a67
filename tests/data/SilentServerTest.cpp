/*
 * Checks that logging in to a server that accepts the connection but never answers ends with a
 * database error instead of hanging. The connection string points at the local silent server with
 * a two-second connect time-out. A forked child runs the login and writes either the caught error
 * message or the marker "no error" into a pipe. The parent polls the child, kills it after a
 * minute, then reads the pipe and requires a non-empty error text that leaves out the password.
 */
#include <QElapsedTimer>

#include "DbFixture.h"
#include "data/EException.h"

#ifndef Q_OS_WIN
#include <signal.h>
#include <sys/wait.h>

#include "support/SilentServer.h"

namespace {

// The connect runs in a child process, so a hang fails this test instead of the whole run.
TEST_F(DbTest, silentSqlServerEndsTheLoginWithAnErrorWithinItsTimeOut) {
  SilentServer server;
  ASSERT_NE(server.port(), 0);
  useConnection(QStringLiteral("Provider=SQLOLEDB.1;Data Source=127.0.0.1,%1;User ID=sa;"
                               "Password=S3cretPw;Connect Timeout=2")
                    .arg(server.port()));
  int pipeFd[2];
  ASSERT_EQ(::pipe(pipeFd), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipeFd[0]);
    QByteArray report = "no error";
    try {
      TFDM dm;
      dm.DB();
    } catch (const EDatabaseError& e) {
      report = e.message().toUtf8();
    }
    (void)!::write(pipeFd[1], report.constData(), size_t(report.size()));
    ::_exit(0);
  }
  ::close(pipeFd[1]);
  QElapsedTimer clock;
  clock.start();
  int status = 0;
  // WNOHANG makes waitpid return 0 while the child still runs, so this loop polls every 50 ms
  // instead of blocking.
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (clock.elapsed() > 60000) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      ::close(pipeFd[0]);
      FAIL() << "the login waited more than a minute with a 2-second time-out";
    }
    ::usleep(50000);
  }
  QByteArray report;
  char buf[512];
  // The child has exited by now, so reading until read returns 0 collects its whole report.
  for (ssize_t n; (n = ::read(pipeFd[0], buf, sizeof buf)) > 0;)
    report.append(buf, n);
  ::close(pipeFd[0]);
  EXPECT_NE(report, "no error");
  EXPECT_FALSE(report.isEmpty());
  EXPECT_FALSE(report.contains("S3cretPw")) << report.toStdString();
}

}  // namespace
#endif
