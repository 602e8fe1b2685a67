/*
 * Maps the program's phases and exit codes onto service-manager status reports. Sequence keeps the
 * last reported state, its checkpoint and whether a stop has begun, so reports stay ordered.
 * endingFor decides how an exit code is reported, and stopped builds the final report from it.
 */
#include "platform/ServiceStatus.h"

namespace servicestatus {

namespace {
constexpr uint32_t kRunningControls = kAcceptStop | kAcceptShutdown | kAcceptPreshutdown;

// Waiting for the database reports as running. The final return covers a Phase value outside the
// switch.
uint32_t stateOf(Phase phase) {
  switch (phase) {
    case Phase::Starting: return kStartPending;
    case Phase::WaitingForDatabase:
    case Phase::Running: return kRunning;
    case Phase::Stopping: return kStopPending;
  }
  return kRunning;
}
}  // namespace

Report Sequence::next(Phase phase) {
  // Once stopping has begun, every later phase reports stop-pending. For example, Starting,
  // Starting, Running, Stopping, Running give checkpoints 1, 2, 0, 1, 2.
  const uint32_t state = m_stopping ? kStopPending : stateOf(phase);
  if (state == kStopPending)
    m_stopping = true;
  const bool pending = state == kStartPending || state == kStopPending;
  m_checkPoint = pending ? (state == m_state ? m_checkPoint + 1 : 1) : 0;
  m_state = state;
  Report r;
  r.state = state;
  // Stop, shutdown and preshutdown are accepted only while running; pending states accept no
  // controls.
  r.controlsAccepted = state == kRunning ? kRunningControls : 0;
  r.checkPoint = m_checkPoint;
  r.waitHintMs = pending ? kPendingWaitHintMs : 0;
  return r;
}

Report Sequence::stopRequested() { return next(Phase::Stopping); }

Report Sequence::stopped(int exitCode) const {
  const Ending e = endingFor(exitCode);
  Report r;
  r.state = kStopped;
  r.win32ExitCode = e.win32ExitCode;
  r.serviceSpecificExitCode = e.serviceSpecificExitCode;
  return r;
}

// Exit code 0 keeps the defaults. Codes 2 and 64 are reported as service-specific errors carrying
// that code. Any other code also sets reportStopped false, so ServiceControl::finish sends no
// stopped report and the process ends without one.
Ending endingFor(int exitCode) {
  Ending e;
  if (exitCode == 0)
    return e;
  if (exitCode == 2 || exitCode == 64) {
    e.win32ExitCode = kServiceSpecificError;
    e.serviceSpecificExitCode = static_cast<uint32_t>(exitCode);
    return e;
  }
  e.reportStopped = false;
  e.win32ExitCode = kServiceSpecificError;
  e.serviceSpecificExitCode = static_cast<uint32_t>(exitCode);
  return e;
}

}  // namespace servicestatus
