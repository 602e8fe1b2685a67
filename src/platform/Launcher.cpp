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

void startWatched(const QString& program, const QStringList& arguments, std::function<void(int)> done) {
  Starter starter;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    starter = g_override;
  }
#ifdef Q_OS_WIN
  // A Windows program reports nothing worth waiting for: only whether it started.
  const bool watch = false;
#else
  const bool watch = !starter;
#endif
  if (!watch) {
    const bool started = startDetached(program, arguments);
    if (done)
      done(started ? 0 : -1);
    return;
  }
  // Not owned by the caller: the program (an opener that starts an editor and may wait for
  // it) keeps running when the caller goes, and the object goes when the program ends.
  auto* process = new QProcess;
  QObject::connect(process, &QProcess::finished, process,
                   [process, done](int code, QProcess::ExitStatus status) {
                     if (done)
                       done(status == QProcess::NormalExit ? code : -1);
                     process->deleteLater();
                   });
  QObject::connect(process, &QProcess::errorOccurred, process, [process, done](QProcess::ProcessError e) {
    if (e != QProcess::FailedToStart)
      return;
    if (done)
      done(-1);
    process->deleteLater();
  });
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  process->start(program, arguments);
}

void setStarterOverride(Starter starter) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_override = std::move(starter);
}

}  // namespace launcher
