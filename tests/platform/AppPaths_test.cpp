#include "platform/AppPaths.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>

namespace {

// The folder and title come from the system's own path of the running executable (on
// Windows GetModuleFileNameW, with its backslashes), the same as Qt's.
TEST(AppPaths, executableFolderAndTitleAreThoseOfTheRunningProgram) {
  const QString dir = AppPaths::executableDir();
  EXPECT_FALSE(dir.contains(u'\\')) << dir.toStdString();
  EXPECT_FALSE(dir.endsWith(u'/')) << dir.toStdString();
  EXPECT_EQ(QFileInfo(dir).canonicalFilePath(),
            QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath());
  EXPECT_EQ(AppPaths::applicationTitle(), QStringLiteral("test_platform"));
}

}  // namespace
