#pragma once
#include <cstdint>

// What a service process tells the Windows Service Control Manager, decided without the
// system: the state, the controls it takes, the check point and wait hint of a pending state,
// and how its exit status ends it. The numbers are Windows' own (winsvc.h, winerror.h), so the
// Windows file hands them on unchanged; they live here so that the decisions are tested on
// every system.
namespace servicestatus {

// Where the headless service is, as the service manager should see it.
enum class Phase {
  Starting,            // reading the settings, reaching the database, the first scan
  WaitingForDatabase,  // an attempt failed; retried at its time
  Running,             // the first scan ran
  Stopping,            // a stop was asked for; the row under way is finished first
};

constexpr uint32_t kStopped = 1;
constexpr uint32_t kStartPending = 2;
constexpr uint32_t kStopPending = 3;
constexpr uint32_t kRunning = 4;

constexpr uint32_t kAcceptStop = 0x1;
constexpr uint32_t kAcceptShutdown = 0x4;
constexpr uint32_t kAcceptPreshutdown = 0x100;

constexpr uint32_t kNoError = 0;
constexpr uint32_t kServiceSpecificError = 1066;  // ERROR_SERVICE_SPECIFIC_ERROR

// A pending state promises its next report within this time. Longer than anything that holds
// the event loop (a statement's 30 s time-out, a login), since the check point is counted up
// from the loop.
constexpr uint32_t kPendingWaitHintMs = 45000;
// How often the loop counts the check point up while a state is pending.
constexpr int kCheckPointEveryMs = 2000;

// The recovery the installation sets: restarts after 5, 10 and 60 seconds (the last one for
// every later failure), the count of failures forgotten after a day without one.
constexpr uint32_t kRestartDelaysMs[] = {5000, 10000, 60000};
constexpr uint32_t kFailureResetSeconds = 24 * 60 * 60;
// How long Windows waits at shutdown (preshutdown) for the row under way: a provider call may
// take its whole two-minute time-out.
constexpr uint32_t kPreshutdownTimeoutMs = 150000;

struct Report {
  uint32_t state = kStopped;
  uint32_t controlsAccepted = 0;
  uint32_t win32ExitCode = kNoError;
  uint32_t serviceSpecificExitCode = 0;
  uint32_t checkPoint = 0;
  uint32_t waitHintMs = 0;
};

// The reports of one run, in order. A pending state counts its check point up with each
// report while it lasts. A service in a pending state takes no control (Windows refuses to
// send one), so a service that waits for its database reports running: it can then be
// stopped, and told of a shutdown, at any time. Once a stop was asked for, every later report
// is stop-pending until the last.
class Sequence {
 public:
  Report next(Phase phase);
  // The service manager asked for a stop (the handler reports stop-pending at once).
  Report stopRequested();
  // The last report, when ending(exitCode) reports one.
  Report stopped(int exitCode) const;

 private:
  uint32_t m_state = kStopped;
  uint32_t m_checkPoint = 0;
  bool m_stopping = false;
};

// How an exit status ends a run under the service manager. 0 is a stop; 2 (these settings
// make sending impossible) and 64 (a wrong command line) are reported as the service's own
// error codes, which the service manager records and, its non-crash flag left off, never
// answers with a restart: starting again would only fail again. Any other status (1, the
// database out of reach) ends the process without the last report, which the service manager
// counts as a failure and answers with its recovery actions (a restart), as after a crash.
struct Ending {
  bool reportStopped = true;
  uint32_t win32ExitCode = kNoError;
  uint32_t serviceSpecificExitCode = 0;
};
Ending endingFor(int exitCode);

}  // namespace servicestatus
