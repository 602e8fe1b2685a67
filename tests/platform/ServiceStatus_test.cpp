// What the Windows service manager is told, and what decides the service's registration:
// pure decisions, run on every system (and under Wine with the Windows build).
#include <gtest/gtest.h>

#include "platform/ServiceInstall.h"
#include "platform/ServiceStatus.h"

using namespace servicestatus;

// A fresh Sequence numbers its pending reports from 1 and raises the checkpoint by one on each
// further report of the same pending phase, so the manager sees progress: 1, 2, 3 here.
TEST(ServiceStatus, aPendingStateCountsItsCheckPointAndAStartThatWaitsForItsDatabaseCanBeStopped) {
  Sequence s;
  const Report first = s.next(Phase::Starting);
  EXPECT_EQ(first.state, kStartPending);
  EXPECT_EQ(first.checkPoint, 1u);
  EXPECT_EQ(first.waitHintMs, kPendingWaitHintMs);
  // Windows sends no control to a service that is starting; it takes none.
  EXPECT_EQ(first.controlsAccepted, 0u);
  EXPECT_EQ(s.next(Phase::Starting).checkPoint, 2u);
  EXPECT_EQ(s.next(Phase::Starting).checkPoint, 3u);

  // Waiting for the database is already reported as running, with stop, shutdown and preshutdown
  // accepted, so a start that cannot reach its database can still be stopped. Checkpoint and wait
  // hint drop to 0, as for any settled state.
  const Report waiting = s.next(Phase::WaitingForDatabase);
  EXPECT_EQ(waiting.state, kRunning);
  EXPECT_EQ(waiting.controlsAccepted, kAcceptStop | kAcceptShutdown | kAcceptPreshutdown);
  EXPECT_EQ(waiting.checkPoint, 0u);
  EXPECT_EQ(waiting.waitHintMs, 0u);
  EXPECT_EQ(s.next(Phase::Running).state, kRunning);
}

// stopRequested turns the sequence to stop pending and counts checkpoints from 1 again, accepting
// no controls.
TEST(ServiceStatus, onceAStopWasAskedForEveryReportIsStopPendingWithItsOwnCheckPointsUntilTheLast) {
  Sequence s;
  s.next(Phase::Starting);
  s.next(Phase::Running);
  const Report asked = s.stopRequested();
  EXPECT_EQ(asked.state, kStopPending);
  EXPECT_EQ(asked.checkPoint, 1u);
  EXPECT_EQ(asked.controlsAccepted, 0u);
  // The loop's own report of the row under way, after the manager's handler already said so.
  EXPECT_EQ(s.next(Phase::Running).state, kStopPending);
  // Three reports since the stop: 1 from stopRequested, 2 from the Running report, 3 here.
  EXPECT_EQ(s.next(Phase::Stopping).checkPoint, 3u);
  const Report last = s.stopped(0);
  EXPECT_EQ(last.state, kStopped);
  EXPECT_EQ(last.win32ExitCode, kNoError);
}

// endingFor splits exit codes. 0 stops cleanly. 2 and 64 are reported stopped with
// kServiceSpecificError and the code itself. 1 and 3 carry the same codes but are not reported, so
// the process just ends and the manager counts a failure.
TEST(ServiceStatus, settingsAndUsageErrorsStopWithTheirCodeAndOtherFailuresAreLeftToRecovery) {
  struct Case {
    int exitCode;
    bool reportStopped;
    uint32_t win32;
    uint32_t specific;
  };
  const Case cases[] = {
      {0, true, kNoError, 0},
      // Recorded as the service's own error; with the non-crash flag off, never restarted.
      {2, true, kServiceSpecificError, 2},
      {64, true, kServiceSpecificError, 64},
      // The database out of reach: the process ends unreported, a failure the manager restarts.
      {1, false, kServiceSpecificError, 1},
      {3, false, kServiceSpecificError, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exitCode);
    const Ending e = endingFor(c.exitCode);
    EXPECT_EQ(e.reportStopped, c.reportStopped);
    EXPECT_EQ(e.win32ExitCode, c.win32);
    EXPECT_EQ(e.serviceSpecificExitCode, c.specific);
    // Only reported endings are compared with stopped(), which must give the same two codes as
    // endingFor.
    if (c.reportStopped) {
      const Report r = Sequence().stopped(c.exitCode);
      EXPECT_EQ(r.win32ExitCode, c.win32);
      EXPECT_EQ(r.serviceSpecificExitCode, c.specific);
    }
  }
}

// serviceSid must give the SID Windows derives for a service name. The name's case does not change
// it, and different names give different SIDs.
TEST(ServiceInstall, theVirtualAccountsIdentityIsTheOneWindowsDerivesFromTheServiceName) {
  // `sc showsid TrustedInstaller` on any Windows.
  EXPECT_EQ(serviceinstall::serviceSid("TrustedInstaller"),
            "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464");
  EXPECT_EQ(serviceinstall::serviceSid("trustedinstaller"), serviceinstall::serviceSid("TRUSTEDINSTALLER"));
  EXPECT_NE(serviceinstall::serviceSid("Ulakhan"), serviceinstall::serviceSid("Ulakhan2"));
}

// untrustedWriters returns, in entry order, the SIDs that could change the folder, outside
// administrators, system, TrustedInstaller and the trusted list passed in. By the cases: deny
// entries and entries only for created children are ignored. Add-file and generic write count as
// writing. An owner other than administrators or TrustedInstaller counts even with read-only
// rights. No access list at all yields S-1-1-0.
TEST(ServiceInstall, aFolderIsRefusedWhenAnyoneButTheAdministratorsAndTheSystemCanChangeIt) {
  using serviceinstall::AccessEntry;
  using serviceinstall::Security;
  const QString system = "S-1-5-18", admins = "S-1-5-32-544", users = "S-1-5-32-545",
                authenticated = "S-1-5-11", creatorOwner = "S-1-3-0", trustedInstaller =
                    "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464",
                user = "S-1-5-21-1-2-3-1001";
  // The service's own SID is passed as trusted, so its write right on the folder is not reported.
  const QString service = serviceinstall::serviceSid("Ulakhan");
  constexpr uint32_t readExecute = 0x1200a9, modify = 0x1301bf, full = 0x1f01ff, addFile = 0x2;
  struct Case {
    const char* name;
    Security security;
    QStringList writers;
  };
  const Case cases[] = {
      {"Program Files: users read, creators own what they create",
       {trustedInstaller,
        true,
        {{trustedInstaller, full}, {system, full}, {admins, full}, {users, readExecute},
         {creatorOwner, 0x10000000, true, true}}},
       {}},
      {"a per-user folder under the user's local programs",
       {user, true, {{system, full}, {admins, full}, {user, full}}},
       {user}},
      {"a folder made in the root of C: (authenticated users may modify)",
       {admins, true, {{admins, full}, {system, full}, {authenticated, modify}, {users, readExecute}}},
       {authenticated}},
      {"users may add files only", {admins, true, {{admins, full}, {users, readExecute | addFile}}}, {users}},
      {"a deny entry weighs nothing", {admins, true, {{users, modify, false}, {users, modify}}}, {users}},
      {"generic write", {admins, true, {{users, 0x40000000}}}, {users}},
      {"an entry only for what is created inside", {admins, true, {{users, full, true, true}}}, {}},
      {"the service's own rights on its folder", {admins, true, {{service, readExecute | addFile}}}, {}},
      {"no access list at all", {admins, false, {}}, {"S-1-1-0"}},
      {"owned by a user, rights read only", {user, true, {{user, readExecute}}}, {user}},
  };
  // SCOPED_TRACE names the case, so a failure shows which folder layout it came from.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(serviceinstall::untrustedWriters(c.security, {service}), c.writers);
  }
}
