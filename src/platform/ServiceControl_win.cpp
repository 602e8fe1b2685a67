#include <windows.h>
// after windows.h
#include <tlhelp32.h>

#include <QMetaObject>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "platform/ServiceControl.h"

// The dispatcher thread calls StartServiceCtrlDispatcherW, which returns at once with
// ERROR_FAILED_SERVICE_CONTROLLER_CONNECT in a process the service manager did not start. In
// one it did, the manager runs serviceMain on another thread of its own; serviceMain registers
// the control handler (which then runs on the dispatcher thread), reports start-pending, tells
// the constructor, and waits until the run ends. Reports come from the event loop's thread and
// from the handler, one at a time under a lock.
namespace {

struct Shared {
  std::wstring name;
  std::mutex lock;
  SERVICE_STATUS_HANDLE handle = nullptr;
  servicestatus::Sequence sequence;
  HANDLE decided = nullptr;  // set once it is known whether the manager started the process
  HANDLE done = nullptr;     // set when the run ends; serviceMain returns
  std::atomic<bool> active{false};
  std::atomic<ServiceControl*> target{nullptr};
};
Shared* g_shared = nullptr;

void setStatus(const servicestatus::Report& r) {
  SERVICE_STATUS s = {};
  s.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  s.dwCurrentState = r.state;
  s.dwControlsAccepted = r.controlsAccepted;
  s.dwWin32ExitCode = r.win32ExitCode;
  s.dwServiceSpecificExitCode = r.serviceSpecificExitCode;
  s.dwCheckPoint = r.checkPoint;
  s.dwWaitHint = r.waitHintMs;
  SetServiceStatus(g_shared->handle, &s);
}

const char* controlName(DWORD control) {
  switch (control) {
    case SERVICE_CONTROL_STOP: return "SERVICE_CONTROL_STOP";
    case SERVICE_CONTROL_SHUTDOWN: return "SERVICE_CONTROL_SHUTDOWN";
    case SERVICE_CONTROL_PRESHUTDOWN: return "SERVICE_CONTROL_PRESHUTDOWN";
    default: return "SERVICE_CONTROL";
  }
}

DWORD WINAPI onControl(DWORD control, DWORD, void*, void*) {
  switch (control) {
    case SERVICE_CONTROL_INTERROGATE:
      return NO_ERROR;
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
    case SERVICE_CONTROL_PRESHUTDOWN: {
      {
        const std::lock_guard<std::mutex> guard(g_shared->lock);
        setStatus(g_shared->sequence.stopRequested());
      }
      // Never a Qt object touched here: the request is queued to the loop's thread.
      if (ServiceControl* target = g_shared->target.load()) {
        const QString what = QString::fromLatin1(controlName(control));
        QMetaObject::invokeMethod(target, [target, what] { emit target->requested(what); },
                                  Qt::QueuedConnection);
      }
      return NO_ERROR;
    }
    default:
      return ERROR_CALL_NOT_IMPLEMENTED;
  }
}

void WINAPI serviceMain(DWORD, LPWSTR*) {
  g_shared->handle = RegisterServiceCtrlHandlerExW(g_shared->name.c_str(), &onControl, nullptr);
  if (!g_shared->handle) {
    SetEvent(g_shared->decided);
    return;
  }
  {
    const std::lock_guard<std::mutex> guard(g_shared->lock);
    setStatus(g_shared->sequence.next(servicestatus::Phase::Starting));
  }
  g_shared->active = true;
  SetEvent(g_shared->decided);
  WaitForSingleObject(g_shared->done, INFINITE);
}

// The service manager (services.exe) started this process. Asked first, since the dispatcher
// takes its time to give up in a process it did not start (ten seconds under Wine).
bool startedByServiceManager() {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE)
    return true;  // cannot tell: let the dispatcher decide
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof entry;
  const DWORD self = GetCurrentProcessId();
  DWORD parent = 0;
  std::wstring parentName;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
    if (entry.th32ProcessID == self)
      parent = entry.th32ParentProcessID;
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more && parent; more = Process32NextW(snapshot, &entry))
    if (entry.th32ProcessID == parent)
      parentName = entry.szExeFile;
  CloseHandle(snapshot);
  return _wcsicmp(parentName.c_str(), L"services.exe") == 0;
}

}  // namespace

struct ServiceControl::Impl {
  // Never freed: without the last report the dispatcher and serviceMain threads outlive this
  // object until the process ends, and the handler may still be called.
  Shared& shared = *new Shared;
  std::thread dispatcher;
  bool finished = false;
  bool reportedStop = false;
};

ServiceControl::ServiceControl(const QString& name, QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>()) {
  Shared& s = d->shared;
  if (!startedByServiceManager())
    return;
  s.name = name.toStdWString();
  s.decided = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  s.done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  s.target = this;
  g_shared = &s;
  d->dispatcher = std::thread([&s] {
    SERVICE_TABLE_ENTRYW table[] = {{const_cast<LPWSTR>(s.name.c_str()), &serviceMain}, {nullptr, nullptr}};
    if (!StartServiceCtrlDispatcherW(table))
      SetEvent(s.decided);  // not started by the service manager: a console run
  });
  WaitForSingleObject(s.decided, INFINITE);
  if (!s.active) {
    d->dispatcher.join();
    return;
  }
  // A service starts in the system folder; the program works from its own.
  std::wstring exe(MAX_PATH, L'\0');
  DWORD n;
  while ((n = GetModuleFileNameW(nullptr, exe.data(), DWORD(exe.size()))) >= exe.size())
    exe.resize(exe.size() * 2);
  exe.resize(n);
  const std::size_t slash = exe.find_last_of(L"\\/");
  if (slash != std::wstring::npos)
    SetCurrentDirectoryW(exe.substr(0, slash).c_str());
}

ServiceControl::~ServiceControl() {
  Shared& s = d->shared;
  s.target = nullptr;
  if (s.active && !d->finished)
    finish(1);
  if (d->dispatcher.joinable()) {
    // Without the last report the dispatcher never returns: the process ends around it, and
    // the service manager counts the run as failed.
    if (d->reportedStop)
      d->dispatcher.join();
    else
      d->dispatcher.detach();
  }
}

bool ServiceControl::active() const { return d->shared.active; }

void ServiceControl::report(servicestatus::Phase phase) {
  if (!d->shared.active || d->finished)
    return;
  const std::lock_guard<std::mutex> guard(d->shared.lock);
  setStatus(d->shared.sequence.next(phase));
}

void ServiceControl::finish(int exitCode) {
  Shared& s = d->shared;
  if (!s.active || d->finished)
    return;
  d->finished = true;
  if (servicestatus::endingFor(exitCode).reportStopped) {
    {
      const std::lock_guard<std::mutex> guard(s.lock);
      setStatus(s.sequence.stopped(exitCode));
    }
    d->reportedStop = true;
    SetEvent(s.done);
  }
}
