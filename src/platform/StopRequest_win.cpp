#include <windows.h>

#include <QMetaObject>
#include <QPointer>
#include <atomic>

#include "platform/StopRequest.h"

// Windows runs the console control handler on a thread of its own: the handler only queues
// the request to the object's thread. For the console's close, log-off and shutdown the
// process ends when the handler returns, so that handler waits (within the few seconds the
// system grants) until the object is gone, which happens after the loop has stopped.
namespace {
std::atomic<StopRequest*> g_instance{nullptr};
HANDLE g_gone = nullptr;

const char* eventName(DWORD type) {
  switch (type) {
    case CTRL_C_EVENT: return "CTRL_C_EVENT";
    case CTRL_BREAK_EVENT: return "CTRL_BREAK_EVENT";
    case CTRL_CLOSE_EVENT: return "CTRL_CLOSE_EVENT";
    case CTRL_LOGOFF_EVENT: return "CTRL_LOGOFF_EVENT";
    case CTRL_SHUTDOWN_EVENT: return "CTRL_SHUTDOWN_EVENT";
    default: return "CTRL_EVENT";
  }
}

BOOL WINAPI onControl(DWORD type) {
  StopRequest* target = g_instance.load();
  if (!target) return FALSE;
  const QString what = QString::fromLatin1(eventName(type));
  QMetaObject::invokeMethod(target, [target, what] { emit target->requested(what); },
                            Qt::QueuedConnection);
  if (type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT)
    WaitForSingleObject(g_gone, 4500);
  return TRUE;
}
}  // namespace

struct StopRequest::Impl {};

StopRequest::StopRequest(QObject* parent) : QObject(parent), d(std::make_unique<Impl>()) {
  g_gone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  g_instance.store(this);
  SetConsoleCtrlHandler(&onControl, TRUE);
}

StopRequest::~StopRequest() {
  SetConsoleCtrlHandler(&onControl, FALSE);
  g_instance.store(nullptr);
  // Left open: a handler thread may still be waiting on it. One handle per process.
  if (g_gone) SetEvent(g_gone);
}
