#include "platform/Launcher.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

namespace {

// The real starter: shell characters and blanks in an argument are plain text.
TEST(Launcher, startsProgramWithArgumentsUnchangedAndNoShell) {
#ifdef Q_OS_WIN
  GTEST_SKIP() << "no touch program on Windows; see startsProgramWithBlanksInItsArgument";
#endif
  QTemporaryDir dir;
  const QString target = dir.filePath("a b; touch $(echo hacked) & c.Ini");
  ASSERT_TRUE(launcher::startDetached("/usr/bin/touch", {target}));

  QDeadlineTimer deadline(5000);
  while (!QFile::exists(target) && !deadline.hasExpired())
    QThread::msleep(10);
  EXPECT_TRUE(QFile::exists(target));
  EXPECT_FALSE(QFile::exists(dir.filePath("hacked")));
  EXPECT_FALSE(QFile::exists("hacked"));
}

#ifdef Q_OS_WIN
// Windows passes one command line: a path with blanks and "&" must still arrive as one
// argument. cmd's copy makes the empty file, where "&" would end the command if unquoted.
TEST(Launcher, startsProgramWithBlanksInItsArgument) {
  QTemporaryDir dir;
  const QString target = dir.filePath("a b & c.Ini");
  ASSERT_TRUE(launcher::startDetached("cmd.exe", {"/c", "copy", "nul", QDir::toNativeSeparators(target)}));

  QDeadlineTimer deadline(10000);
  while (!QFile::exists(target) && !deadline.hasExpired())
    QThread::msleep(10);
  EXPECT_TRUE(QFile::exists(target));
  EXPECT_FALSE(QFile::exists(dir.filePath("a b")));
}
#endif

TEST(Launcher, missingProgramReportsFailure) {
  EXPECT_FALSE(launcher::startDetached("/nonexistent/ulakhan-editor", {"x"}));
}

TEST(Launcher, overrideSeesTheCallAndCanBeRemoved) {
  QStringList seen;
  launcher::setStarterOverride([&](const QString& p, const QStringList& a) {
    seen << p << a;
    return true;
  });
  EXPECT_TRUE(launcher::startDetached("/nonexistent/editor", {"one arg"}));
  launcher::setStarterOverride({});
  EXPECT_EQ(seen, QStringList({"/nonexistent/editor", "one arg"}));
  EXPECT_FALSE(launcher::startDetached("/nonexistent/editor", {"one arg"}));
}

}  // namespace

namespace {
// Runs startWatched and waits (on an event loop) for its report.
int watchedExitCode(const QString& program, const QStringList& args) {
  int code = -2;
  QEventLoop loop;
  launcher::startWatched(program, args, [&](int c) {
    code = c;
    loop.quit();
  });
  if (code == -2) {
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return code;
}
}  // namespace

TEST(Launcher, watchedStartReportsTheExitCodeOrThatItCouldNotStart) {
#ifdef Q_OS_WIN
  // Windows reports only whether the program started.
  EXPECT_EQ(watchedExitCode("cmd.exe", {"/c", "exit 3"}), 0);
  EXPECT_EQ(watchedExitCode("C:/nonexistent/ulakhan-editor.exe", {"x"}), -1);
  return;
#endif
  EXPECT_EQ(watchedExitCode("/bin/sh", {"-c", "exit 3"}), 3);
  EXPECT_EQ(watchedExitCode("/bin/sh", {"-c", "exit 0"}), 0);
  EXPECT_EQ(watchedExitCode("/nonexistent/ulakhan-editor", {"x"}), -1);
}
