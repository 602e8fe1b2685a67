// The registration of the Windows service against the system's own service manager (under
// Wine in scripts/test-windows): what --install-service leaves there, read back through the
// manager, and --uninstall-service taking it out again. Needs an administrator.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/ServiceInstall.h"
#include "platform/ServiceStatus.h"

#ifdef Q_OS_WIN
#include <windows.h>

#include <cstdio>
#include <vector>

namespace {
// The service name used throughout. An uninstall under this name runs before the install, and the
// test ends by removing the service again.
const QString kName = QStringLiteral("UlakhanRegistrationTest");

// Reads one QueryServiceConfig2W level in two calls: the first passes no buffer and only fills
// needed. known ends false if the manager rejects the level, if it reports no size, or if the
// second call fails. The buffer always holds at least one byte, so data() points somewhere even
// when nothing is read.
std::vector<BYTE> config2(SC_HANDLE service, DWORD level, bool* known) {
  DWORD needed = 0;
  QueryServiceConfig2W(service, level, nullptr, 0, &needed);
  *known = GetLastError() != ERROR_INVALID_LEVEL && needed > 0;
  std::vector<BYTE> buffer(needed ? needed : 1);
  if (*known && !QueryServiceConfig2W(service, level, buffer.data(), needed, &needed))
    *known = false;
  return buffer;
}

// Reads a string value under HKEY_LOCAL_MACHINE into 1024 wide characters; size is given in bytes,
// as RegGetValueW expects. RRF_NOEXPAND returns an expandable string exactly as stored, so it can
// be compared with the program path. Any failure, a missing key included, gives an empty QString,
// which the check after uninstall relies on.
QString registryText(const QString& key, const wchar_t* value) {
  wchar_t data[1024];
  DWORD size = sizeof data;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, key.toStdWString().c_str(), value, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ |
                   RRF_NOEXPAND, nullptr, data, &size) != ERROR_SUCCESS)
    return QString();
  return QString::fromWCharArray(data);
}
}  // namespace

TEST(ServiceRegistration, installsAnAutomaticServiceThatRestartsAfterFailuresAndUninstallTakesItOut) {
  // Registering with the service manager and writing under HKEY_LOCAL_MACHINE both need elevation,
  // so without it the test is skipped instead of failing.
  if (!serviceinstall::elevated())
    GTEST_SKIP() << "needs an administrator";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The program and settings files are created empty; the test never starts the service, so their
  // content does not matter.
  const QString program = dir.filePath("ulakhan.exe");
  QFile(program).open(QIODevice::WriteOnly);
  const QString ini = dir.filePath("Ulakhan.Ini");
  QFile(ini).open(QIODevice::WriteOnly);

  serviceinstall::Registration r;
  r.name = kName;
  r.displayName = QStringLiteral("Ulakhan SMS gönderimi (deneme)");
  r.description = QStringLiteral("Otelin SMS kuyruğunu tarar");
  r.program = program;
  r.arguments = QStringLiteral("--service");
  r.dataFiles = {ini, dir.filePath("Ulakhan.Outbox.db")};
  r.logFolder = dir.filePath("Actions");
  // Clears any service left under the same name, with the same 1000 argument the later uninstall
  // calls use, so the first registerService finds nothing.
  serviceinstall::uninstall(kName, 1000);

  const serviceinstall::Outcome installed = serviceinstall::registerService(r);
  ASSERT_TRUE(installed.ok) << installed.error.toStdString();
  EXPECT_TRUE(QDir(r.logFolder).exists());

  SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  ASSERT_TRUE(scm);
  SC_HANDLE service = OpenServiceW(scm, kName.toStdWString().c_str(), SERVICE_QUERY_CONFIG);
  ASSERT_TRUE(service);
  DWORD needed = 0;
  // The first call only reports the size needed; the second fills a buffer of that size.
  QueryServiceConfigW(service, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
  ASSERT_TRUE(QueryServiceConfigW(service, config, needed, &needed));
  EXPECT_EQ(config->dwServiceType, DWORD(SERVICE_WIN32_OWN_PROCESS));
  EXPECT_EQ(config->dwStartType, DWORD(SERVICE_AUTO_START));
  // The binary path is the native-separator program path in quotes, then the arguments, so a
  // folder with spaces stays one token.
  EXPECT_EQ(QString::fromWCharArray(config->lpBinaryPathName),
            "\"" + QDir::toNativeSeparators(program) + "\" --service");
  EXPECT_EQ(QString::fromWCharArray(config->lpServiceStartName), "NT SERVICE\\" + kName);
  EXPECT_EQ(QString::fromWCharArray(config->lpDisplayName), r.displayName);

  bool known = false;
  std::vector<BYTE> description = config2(service, SERVICE_CONFIG_DESCRIPTION, &known);
  ASSERT_TRUE(known);
  EXPECT_EQ(QString::fromWCharArray(reinterpret_cast<SERVICE_DESCRIPTIONW*>(description.data())->lpDescription),
            r.description);
  // Wine 8's service manager takes the recovery actions without keeping them, and cannot
  // answer for them; Windows does both.
  std::vector<BYTE> failure = config2(service, SERVICE_CONFIG_FAILURE_ACTIONS, &known);
  // Restart actions are checked one by one against kRestartDelaysMs only when the manager can
  // report them.
  if (known) {
    const auto* actions = reinterpret_cast<SERVICE_FAILURE_ACTIONSW*>(failure.data());
    EXPECT_EQ(actions->dwResetPeriod, servicestatus::kFailureResetSeconds);
    ASSERT_EQ(actions->cActions, 3u);
    for (DWORD i = 0; i < 3; ++i) {
      EXPECT_EQ(actions->lpsaActions[i].Type, SC_ACTION_RESTART) << i;
      EXPECT_EQ(actions->lpsaActions[i].Delay, servicestatus::kRestartDelaysMs[i]) << i;
    }
  } else {
    std::printf("NOTE: this service manager does not answer for its recovery actions\n");
  }
  // The install summary is checked in every case, so the recovery line is tested even where the
  // manager cannot answer for it.
  EXPECT_TRUE(installed.lines.join('\n').contains("Kurtarma: hata olursa 5 sn, 10 sn, 60 sn sonra")) << installed.lines.join('\n').toStdString();
  std::vector<BYTE> flag = config2(service, SERVICE_CONFIG_FAILURE_ACTIONS_FLAG, &known);
  // Non-crash failures must not trigger recovery: a service that reports itself stopped with an
  // error code is left stopped.
  if (known)
    EXPECT_FALSE(reinterpret_cast<SERVICE_FAILURE_ACTIONS_FLAG*>(flag.data())->fFailureActionsOnNonCrashFailures);
  std::vector<BYTE> preshutdown = config2(service, SERVICE_CONFIG_PRESHUTDOWN_INFO, &known);
  if (known)
    EXPECT_EQ(reinterpret_cast<SERVICE_PRESHUTDOWN_INFO*>(preshutdown.data())->dwPreshutdownTimeout,
              servicestatus::kPreshutdownTimeoutMs);
  CloseServiceHandle(service);

  // The event log source is named after the service, and its message file is the program itself.
  const QString source = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\" + kName;
  EXPECT_EQ(registryText(source, L"EventMessageFile"), QDir::toNativeSeparators(program));

  // Given again, it brings the existing service up to date.
  const serviceinstall::Outcome again = serviceinstall::registerService(r);
  // A second registerService on an existing service succeeds and reports an update instead of
  // failing because the service already exists.
  EXPECT_TRUE(again.ok) << again.error.toStdString();
  EXPECT_TRUE(again.lines.join('\n').contains("güncellendi")) << again.lines.join('\n').toStdString();

  const serviceinstall::Outcome removed = serviceinstall::uninstall(kName, 1000);
  EXPECT_TRUE(removed.ok) << removed.error.toStdString();
  // scm stays open so the removal can be read back: OpenServiceW must now fail with
  // ERROR_SERVICE_DOES_NOT_EXIST.
  EXPECT_FALSE(OpenServiceW(scm, kName.toStdWString().c_str(), SERVICE_QUERY_CONFIG));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SERVICE_DOES_NOT_EXIST));
  // The event source key goes with the service; registryText reads a missing key as empty.
  EXPECT_TRUE(registryText(source, L"EventMessageFile").isEmpty());
  // Uninstalling a service that is not there still succeeds and only says so, so the command can
  // be run twice.
  const serviceinstall::Outcome twice = serviceinstall::uninstall(kName, 1000);
  EXPECT_TRUE(twice.ok);
  EXPECT_TRUE(twice.lines.join('\n').contains("kurulu değil"));
  CloseServiceHandle(scm);
}
#endif
