#pragma once
#include <QString>
#include <QStringList>
#include <functional>

// Starts another program without waiting for it. The arguments go to the program as they
// are, one by one: never through a shell, so blanks or shell characters in a path are only
// text. Tests replace the starter to see what would have been started.
namespace launcher {

// True when the program was started.
bool startDetached(const QString& program, const QStringList& arguments);

// Starts a program without waiting and calls done (on the event loop) with its exit code when
// it ends, or with -1 when it could not be started or crashed. On Windows, and with a
// starter override, done gets 0 or -1 at once: whether it started. The program keeps
// running when the caller goes.
void startWatched(const QString& program, const QStringList& arguments, std::function<void(int)> done);

using Starter = std::function<bool(const QString& program, const QStringList& arguments)>;
// An empty function restores the real starter.
void setStarterOverride(Starter starter);

}  // namespace launcher
