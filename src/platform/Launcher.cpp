#include "platform/Launcher.h"

#include <QProcess>
#include <mutex>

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
  return QProcess::startDetached(program, arguments);
}

void setStarterOverride(Starter starter) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_override = std::move(starter);
}

}  // namespace launcher
