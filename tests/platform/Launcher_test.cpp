#include "platform/Launcher.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

namespace {

// The real starter: shell characters and blanks in an argument are plain text.
TEST(Launcher, startsProgramWithArgumentsUnchangedAndNoShell) {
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
