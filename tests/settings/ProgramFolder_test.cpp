#include "settings/ProgramFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "settings/Settings.h"
#include "support/TestEnv.h"

#ifdef Q_OS_LINUX
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

class ProgramFolderTest : public ::testing::Test {
 protected:
  void TearDown() override { settings::resetProgramFolderReport(); }
  ScopedExeDir dir;
  RecordingPrompts prompts;
  QString ini = settingsFilePath();
};

TEST_F(ProgramFolderTest, writableFolderIsNotReportedAndKeepsNoTrace) {
  writeTextFile(ini, "[Acilis]\nTarama Otomatik Aktif=0\n");
  EXPECT_EQ(settings::programFolderProblem(), QString());
  EXPECT_FALSE(settings::reportProgramFolder());
  EXPECT_TRUE(prompts.errors.isEmpty());
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Ulakhan.Ini"});
  EXPECT_EQ(readFileBytes(ini), "[Acilis]\nTarama Otomatik Aktif=0\n");
}

#ifdef Q_OS_LINUX
// Runs body in a child process with a mount namespace of its own, in which the path is bound
// read-only: the file system refuses every write, root's too. The child's exit status is
// body's result (0 for success); the test is skipped where such a namespace cannot be made.
int inReadOnlyMount(const QString& path, const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child == 0) {
    const QByteArray p = QFile::encodeName(path);
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(p.constData(), p.constData(), nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(nullptr, p.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
      ::_exit(77);
    ::_exit(body());
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The folder under Program Files for an ordinary user, or a read-only disk: one error naming
// the folder, then every missing key reads as its default with no box of its own, and the
// file stays as it was.
TEST_F(ProgramFolderTest, readOnlyFolderIsReportedOnceAndMissingKeysReadAsDefaultsWithoutABoxEach) {
  const QByteArray before = "[Acilis]\r\nTarama Otomatik Aktif=0\r\n";
  writeTextFile(ini, before);
  const QString folder = QDir::toNativeSeparators(dir.path());
  const int rc = inReadOnlyMount(dir.path(), [&] {
    const QString problem = settings::programFolderProblem();
    if (!problem.startsWith("Programın klasörüne yazılamıyor: " + folder + ". Ayarlar (Ulakhan.Ini)")) return 1;
    if (!settings::reportProgramFolder()) return 2;
    if (prompts.errors != QStringList{problem}) return 3;
    for (const IniKey* k : ini::catalogue()) {
      const QString def = k == &ini::UpdateTableName ? QStringLiteral("SMS") : k->defaultText();
      const QString expected = k == &ini::TaramaOtomatikAktif ? QStringLiteral("0") : def;
      if (ReadIniValue(ini, *k, def) != expected) return 4;
    }
    if (!prompts.messages.isEmpty()) return 5;
    WriteIniValue(ini, ini::Tema, "Blue");
    if (!prompts.messages.isEmpty() || prompts.errors.size() != 1) return 6;
    // A settings file elsewhere that cannot be written still says so, read by read.
    writeTextFile(QDir::tempPath() + "/ulakhan-folder-test-plain", "x");
    ReadIniValue(QDir::tempPath() + "/ulakhan-folder-test-plain/Ulakhan.Ini", ini::KontrolAraligi);
    QFile::remove(QDir::tempPath() + "/ulakhan-folder-test-plain");
    return prompts.messages.size() == 1 ? 0 : 7;
  });
  if (rc == 77) GTEST_SKIP() << "no mount namespace here (needs root)";
  EXPECT_EQ(rc, 0) << "1 the message, 2 not reported, 3 not one error, 4 a value, 5 a box per key, "
                      "6 a box for a write, 7 another file's failure unseen";
  EXPECT_EQ(readFileBytes(ini), before);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Ulakhan.Ini"});
}

// Only the settings file refuses (read-only on Windows, another owner): the message names it.
TEST_F(ProgramFolderTest, readOnlySettingsFileInAWritableFolderIsNamed) {
  writeTextFile(ini, "[Acilis]\nTarama Otomatik Aktif=0\n");
  const QString shown = QDir::toNativeSeparators(ini);
  const int rc = inReadOnlyMount(ini, [&] {
    const QString problem = settings::programFolderProblem();
    return problem.startsWith("Ayarlar dosyasına yazılamıyor: " + shown + " (salt okunur") ? 0 : 1;
  });
  if (rc == 77) GTEST_SKIP() << "no mount namespace here (needs root)";
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(settings::programFolderProblem(), QString()) << "outside the mount the file can be written";
}
#endif

}  // namespace
