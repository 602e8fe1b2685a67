#pragma once
#include <exception>
#include <functional>

class QObject;

// Database work that may wait for a server (a login, a statement on SQL Server) runs on one
// thread of its own while the calling thread's event loop goes on, so a server that accepts
// and never answers cannot freeze the window: keys, repaints and the close question are
// handled meanwhile, and the caller carries on where it was once the work is done.
//
// One connection is only ever used by one piece of work at a time: while the main thread
// waits, a second call from it (a command or tick handled during the wait) is refused with
// EDatabaseBusy instead of being nested. Off by default: the service and the commands wait as
// they always did; the window turns it on. SQLite files are worked on in place (nothing there
// waits for a server).
namespace dbthread {

void setEnabled(bool on);
bool enabled();
// Whether the main thread is waiting for database work right now.
bool waiting();
// Runs work on the database thread when enabled and called from the main thread, else here.
// An exception of work is raised here.
void run(const std::function<void()>& work);
// Work that is not waited for (a page of a list): runs on the database thread after the work
// posted or run before it, then done runs on the main thread, unless context is gone by
// then. When not enabled both run on the main thread, from its event loop. An exception of
// work is handed to done.
void post(std::function<void()> work, QObject* context, std::function<void(std::exception_ptr)> done);

}  // namespace dbthread
