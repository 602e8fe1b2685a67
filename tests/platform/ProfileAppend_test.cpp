#include <gtest/gtest.h>

#include <QFile>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "platform/ProfileFile.h"
#include "support/TestEnv.h"

namespace {

bool hardLink(const QString& existing, const QString& link) {
#ifdef Q_OS_WIN
  return CreateHardLinkW(reinterpret_cast<const wchar_t*>(link.utf16()),
                         reinterpret_cast<const wchar_t*>(existing.utf16()), nullptr);
#else
  return ::link(QFile::encodeName(existing).constData(), QFile::encodeName(link).constData()) == 0;
#endif
}

QByteArray bytesOf(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct AppendCase {
  const char* name;
  QByteArray before;
};

// appendNewKey takes a shortcut for the log; whatever the file looks like, the result must be
// byte for byte what writeString makes.
class ProfileAppend : public ::testing::TestWithParam<AppendCase> {};

TEST_P(ProfileAppend, givesTheSameFileAsWriteString) {
  ScopedExeDir dir;
  const QString viaAppend = dir.file("a.log");
  const QString viaWrite = dir.file("w.log");
  writeTextFile(viaAppend, GetParam().before);
  writeTextFile(viaWrite, GetParam().before);

  profile::appendNewKey(viaAppend, "Liste", "15.12.2026 10:00:00 (42)", "Mesaj[x]:Çağrı\nİŞ");
  profile::writeString(viaWrite, "Liste", "15.12.2026 10:00:00 (42)", "Mesaj[x]:Çağrı\nİŞ");

  EXPECT_EQ(bytesOf(viaAppend), bytesOf(viaWrite));
}

INSTANTIATE_TEST_SUITE_P(
    Files, ProfileAppend,
    ::testing::Values(
        AppendCase{"missing", QByteArray()},
        AppendCase{"lastSection", "[Liste]\na=1\n"},
        AppendCase{"lastSectionCrlf", "[Liste]\r\na=1\r\n"},
        AppendCase{"noTrailingBreak", "[Liste]\na=1"},
        AppendCase{"otherSectionLast", "[Liste]\na=1\n[Baska]\nb=2\n"},
        AppendCase{"duplicateSection", "[Liste]\na=1\n[X]\n[liste]\nb=2\n"},
        AppendCase{"noSection", "[X]\nb=2\n"},
        AppendCase{"cp1254", "[Liste]\na=\xDD\xDE\n"},
        AppendCase{"bom", "\xEF\xBB\xBF[Liste]\na=1\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The shortcut exists so that a growing log is not rewritten per entry: where it applies, the
// entry goes into the file itself (a second name of the file sees it), not into a replacement.
TEST(ProfileAppendInPlace, lastSectionIsAppendedToTheSameFile) {
  ScopedExeDir dir;
  const QString path = dir.file("Sms.log");
  const QString other = dir.file("same-file.log");
  writeTextFile(path, "[Liste]\r\na=1\r\n");
  ASSERT_TRUE(hardLink(path, other));

  profile::appendNewKey(path, "Liste", "k", "v");

  EXPECT_EQ(bytesOf(path), QByteArray("[Liste]\r\na=1\r\nk=v\r\n"));
  EXPECT_EQ(bytesOf(other), bytesOf(path));
}

}  // namespace
