#include "platform/Launcher.h"

#include <QProcess>
#include <mutex>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace launcher {
namespace {
std::mutex g_mutex;
Starter g_override;
}  // namespace

bool startDetached(const QString& program, const QStringList& arguments) {
  Starter starter;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    starter = g_override;
  }
  if (starter)
    return starter(program, arguments);
#ifdef Q_OS_WIN
  // The started program opens in the show state this one was started with (minimised,
  // maximised), as Windows programs do for the programs they start.
  QProcess process;
  process.setProgram(program);
  process.setArguments(arguments);
  process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* args) {
    STARTUPINFOW own = {};
    own.cb = sizeof own;
    GetStartupInfoW(&own);
    if (own.dwFlags & STARTF_USESHOWWINDOW) {
      args->startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
      args->startupInfo->wShowWindow = own.wShowWindow;
    }
  });
  return process.startDetached();
#else
  return QProcess::startDetached(program, arguments);
#endif
}

void setStarterOverride(Starter starter) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_override = std::move(starter);
}

}  // namespace launcher
