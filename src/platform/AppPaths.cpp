#include "platform/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <string>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {
QString& overrideDir() {
  static QString dir;
  return dir;
}

QString executablePath() {
#ifdef Q_OS_WIN
  // The system's own answer, also before the application object exists. A path longer than
  // the buffer is cut and reported as filling it: grow and ask again.
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
    if (n == 0)
      return QString();
    if (n < buffer.size())
      return QDir::fromNativeSeparators(QString::fromWCharArray(buffer.data(), int(n)));
    buffer.resize(buffer.size() * 2);
  }
#else
  if (QCoreApplication::instance())
    return QCoreApplication::applicationFilePath();
  // Before the application object exists (static start-up, benchmarks) ask the system.
  return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
#endif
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
