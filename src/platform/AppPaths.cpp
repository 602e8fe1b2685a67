#include "platform/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {
QString& overrideDir() {
  static QString dir;
  return dir;
}

QString executablePath() {
  if (QCoreApplication::instance())
    return QCoreApplication::applicationFilePath();
  // Before the application object exists (static start-up, benchmarks) ask the system.
  return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}
}  // namespace

namespace AppPaths {

QString executableDir() {
  if (!overrideDir().isEmpty())
    return overrideDir();
  return QFileInfo(executablePath()).absolutePath();
}

QString applicationTitle() {
  return QFileInfo(executablePath()).completeBaseName();
}

void setExecutableDirOverride(const QString& dir) {
  overrideDir() = dir.isEmpty() ? QString() : QDir::cleanPath(dir);
}

}  // namespace AppPaths
