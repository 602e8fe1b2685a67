/*
 * Pins down how profile::readString, readKeys and writeString handle INI-style settings files.
 * Names match regardless of case and of the Turkish I; values are trimmed and have quotes
 * stripped; the first duplicate section or key wins. Files may be UTF-8, Windows-1254, mixed, or
 * UTF-16 in either byte order. Read and write rules are tables run through one loop each, which
 * write raw bytes to a per-fixture folder and compare the value or the whole file byte for byte.
 * Other tests cover rereads after edits, the value-length cap, leftover files, mode and ownership,
 * and a write stopped by a file-size limit.
 */
#include "platform/ProfileFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include "support/TestEnv.h"

#ifndef Q_OS_WIN
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

QString u8(const char* s) { return QString::fromUtf8(s); }

// Byte literals that may hold NUL bytes.
template <size_t N>
QByteArray B(const char (&s)[N]) {
  // N counts the literal's closing NUL, so N - 1 keeps every byte including embedded NULs, which a
  // const char* constructor would stop at. For example, B("a\0b") has N = 4 and yields 3 bytes.
  return QByteArray(s, N - 1);
}

class ProfileFileTest : public ::testing::Test {
 protected:
  ScopedExeDir dir;
  // Declared after dir, so dir is already built when this initializer runs; members initialize in
  // declaration order.
  QString ini = dir.file("Ulakhan.Ini");
};

struct ReadCase {
  const char* name;
  QByteArray file;
  const char* section;
  const char* key;
  const char* expected;  // nullptr: the fallback comes back
};

// Only the first section with a matching name is searched. Within it the first matching key wins,
// and lines with no section, no name, no equals sign or an unclosed bracket are skipped.
const ReadCase kReadCases[] = {
    {"names ignore case", "[veritabani]\nsms table NAME=X\n", "Veritabani", "SMS Table name", "X"},
    {"Turkish dotless and dotted I match plain I",
     "[GUNCELLEME]\nTABLOLAR YARATILDI=1\n", "Guncelleme", "Tablolar Yaratıldı", "1"},
    {"Turkish capitals in the file", "[Tarama]\nVERİTABANI KONTRAL ARALIĞI (SN)=45\n", "tarama",
     "Veritabanı Kontral Aralığı (Sn)", "45"},
    {"value and name trimmed", "[S]\n \t key  =   value  \t\n", "S", "key", "value"},
    {"section name trimmed", "  [ SMS ]  \nk=v\n", "SMS", "k", "v"},
    {"double quotes stripped, inner blanks kept", "[S]\nk= \"  a b \" \n", "S", "k", "  a b "},
    {"single quotes stripped", "[S]\nk='x'\n", "S", "k", "x"},
    {"only one pair of quotes", "[S]\nk=\"\"x\"\"\n", "S", "k", "\"x\""},
    {"unmatched quotes kept", "[S]\nk=\"x'\n", "S", "k", "\"x'"},
    {"a lone quote kept", "[S]\nk=\"\n", "S", "k", "\""},
    {"empty quotes give empty", "[S]\nk=\"\"\n", "S", "k", ""},
    {"empty value is not missing", "[S]\nk=\n", "S", "k", ""},
    {"equals sign inside value", "[S]\nk=a=b\n", "S", "k", "a=b"},
    {"missing key", "[S]\nother=1\n", "S", "k", nullptr},
    {"missing section", "[T]\nk=1\n", "S", "k", nullptr},
    {"key of another section", "[T]\nk=1\n[S]\nj=2\n", "S", "k", nullptr},
    {"first duplicate section wins", "[S]\nk=1\n[S]\nk=2\n", "S", "k", "1"},
    {"key only in a second duplicate section", "[S]\na=1\n[S]\nk=2\n", "S", "k", nullptr},
    {"first duplicate key wins", "[S]\nk=1\nK=2\n", "S", "k", "1"},
    {"comment line ignored", "[S]\n;k=1\nk=2\n", "S", "k", "2"},
    {"junk lines ignored", "junk\n[S]\n[unclosed\n=nokey\nno equals\nk=2\n", "S", "k", "2"},
    {"key before any section ignored", "k=1\n[S]\n", "S", "k", nullptr},
    {"binary bytes ignored", B("[S]\n\x01\x00\xff\xfe garbage\nk=2\n"), "S", "k",
     "2"},
    {"no trailing newline", "[S]\nk=last", "S", "k", "last"},
    {"CRLF line ends", "[S]\r\nk=v\r\n", "S", "k", "v"},
    {"UTF-8 byte-order mark", "\xEF\xBB\xBF[S]\r\nk=v\r\n", "S", "k", "v"},
    {"Windows-1254 file", "[Guncelleme]\r\nTablolar Yarat\xFDld\xFD=\xE7\xF0\xFE\r\n",
     "Guncelleme", "Tablolar Yaratıldı", "çğş"},
    {"UTF-16 file", B("\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0\xFC\0\r\0\n\0"), "S", "k",
     "ü"},
    {"UTF-16 big-endian file", B("\xFE\xFF\0[\0S\0]\0\r\0\n\0k\0=\0\xFC\0\r\0\n"), "S", "k",
     "ü"},
    // One line typed in the Turkish code page leaves the UTF-8 lines readable, and is read too.
    {"UTF-8 file with one Windows-1254 line, UTF-8 key",
     "[Guncelleme]\nnot=\xE7" "ay\nTablolar Yarat\xC4\xB1ld\xC4\xB1=1\n", "Guncelleme",
     "Tablolar Yaratıldı", "1"},
    {"UTF-8 file with one Windows-1254 line, that line",
     "[Guncelleme]\nnot=\xE7" "ay\nTablolar Yarat\xC4\xB1ld\xC4\xB1=1\n", "Guncelleme", "not",
     "çay"},
};

TEST_F(ProfileFileTest, readFollowsProfileRules) {
  for (const ReadCase& c : kReadCases) {
    // All cases share one test, so the trace names the case that failed.
    SCOPED_TRACE(c.name);
    writeTextFile(ini, c.file);
    // "<fallback>" appears in no expected value, so getting it back means the key was reported as
    // missing.
    const QString got = profile::readString(ini, u8(c.section), u8(c.key), u8("<fallback>"));
    EXPECT_EQ(got, c.expected ? u8(c.expected) : u8("<fallback>"));
  }
}

// An editor saving the file between two reads, within one clock tick and at the same size,
// and the file switched to another code page and back: each read gives what the file holds.
TEST_F(ProfileFileTest, everyReadSeesTheFileAsItIsNow) {
  // Reading a second file between steps checks that one path's reads never return another path's
  // contents.
  const QString other = dir.file("Other.Ini");
  writeTextFile(other, "[S]\r\nk=other\r\n");
  const struct {
    QByteArray bytes;
    const char* expected;
  } steps[] = {
      {"[S]\r\nk=1111\r\n", "1111"},
      {"[S]\r\nk=2222\r\n", "2222"},
      {B("[S]\r\nk=\xFD\xFE\xF0\r\n"), "ışğ"},        // code page 1254
      {"[S]\r\nk=\xC4\xB1\xC5\x9F\xC4\x9F\r\n", "ışğ"},  // the same in UTF-8
      {"[S]\r\nk=1111\r\n", "1111"},
  };
  for (const auto& step : steps) {
    writeTextFile(ini, step.bytes);
    // Steps 1 and 2 are the same length, so a check on size and modification time alone could
    // return 1111 again.
    EXPECT_EQ(profile::readString(ini, "S", "k", "fb"), u8(step.expected));
    EXPECT_EQ(profile::readString(other, "S", "k", "fb"), "other");
  }
  QFile::remove(ini);
  // Once the file is removed the fallback comes back, not the last value read.
  EXPECT_EQ(profile::readString(ini, "S", "k", "fb"), "fb");
}

TEST_F(ProfileFileTest, readOfMissingOrUnreadableFileGivesFallback) {
  EXPECT_EQ(profile::readString(ini, "S", "k", "fb"), "fb");
  // A regular file used as a folder makes the path impossible to open, and a directory passed as
  // the file is not read either; both give the fallback.
  writeTextFile(dir.file("plain"), "x");
  EXPECT_EQ(profile::readString(dir.file("plain/Ulakhan.Ini"), "S", "k", "fb"), "fb");
  EXPECT_EQ(profile::readString(dir.path(), "S", "k", "fb"), "fb");
  EXPECT_TRUE(profile::readKeys(ini, "S").isEmpty());
}

TEST_F(ProfileFileTest, longValueIsStoredWholeAndReadCut) {
  const QString big(100 * 1024, u'x');
  profile::writeString(ini, "S", "k", big);
  // The value is ASCII, so its Latin-1 bytes equal its UTF-8 bytes and the whole 100 KiB must
  // appear in the file.
  EXPECT_TRUE(readFileBytes(ini).contains(big.toLatin1()));
  const QString got = profile::readString(ini, "S", "k", "");
  // Reading returns only the first kMaxValueLength characters of the stored value.
  EXPECT_EQ(got.size(), profile::kMaxValueLength);
  EXPECT_EQ(got, big.left(profile::kMaxValueLength));
  // A later key in the same section still reads back, so the oversized line does not break parsing
  // of what follows.
  profile::writeString(ini, "S", "after", "1");
  EXPECT_EQ(profile::readString(ini, "S", "after", ""), "1");
}

struct WriteCase {
  const char* name;
  QByteArray before;
  bool noFile;  // no file at all before the write
  const char* section;
  const char* key;
  const char* value;
  QByteArray after;
};

// Each case gives the exact bytes before and after. noFile tells a missing file apart from an
// empty one. A value's CR and LF each become a blank, so "x\r\ny=1" is stored as "x  y=1" and
// cannot add a key.
const WriteCase kWriteCases[] = {
    {"first write creates the file", "", true, "S", "k", "v", "[S]\nk=v\n"},
    {"replace in place, CRLF kept", "[S]\r\na=1\r\nb=2\r\n", false, "S", "a", "9",
     "[S]\r\na=9\r\nb=2\r\n"},
    {"replace keeps the file's spelling of the key", "; note\n[s]\n  KEY = old \nx=1\n", false,
     "S", "key", "new", "; note\n[s]\nKEY=new\nx=1\n"},
    {"append after the section's last key, not after blank lines",
     "[A]\na=1\n\n[B]\nb=1\n", false, "A", "c", "3", "[A]\na=1\nc=3\n\n[B]\nb=1\n"},
    {"append after the header of an empty section", "[A]\n[B]\n", false, "A", "a", "1",
     "[A]\na=1\n[B]\n"},
    {"append section at the end", "[A]\na=1\n", false, "B", "b", "2", "[A]\na=1\n[B]\nb=2\n"},
    {"append section at the end, CRLF", "[A]\r\na=1\r\n", false, "B", "b", "2",
     "[A]\r\na=1\r\n[B]\r\nb=2\r\n"},
    {"missing final newline added before a key", "[A]\na=1", false, "A", "c", "3",
     "[A]\na=1\nc=3\n"},
    {"missing final newline added before a section", "[A]\na=1", false, "B", "b", "2",
     "[A]\na=1\n[B]\nb=2\n"},
    {"missing final newline on a header", "[A]", false, "A", "a", "1", "[A]\na=1\n"},
    {"junk kept byte for byte", B("junk\n[A]\n\x01\x00 bin\n=x\n[bad\na=1\n"), false,
     "a", "A", "2", B("junk\n[A]\n\x01\x00 bin\n=x\n[bad\na=2\n")},
    {"first of duplicate keys and sections replaced", "[A]\na=1\na=2\n[A]\na=3\n", false, "A",
     "a", "9", "[A]\na=9\na=2\n[A]\na=3\n"},
    {"line breaks in a value cannot start a new line", "", true, "S", "k", "x\r\ny=1",
     "[S]\nk=x  y=1\n"},
    {"Turkish names stored as UTF-8", "", true, "Guncelleme", "Tablolar Yaratıldı", "1",
     "[Guncelleme]\nTablolar Yarat\xC4\xB1ld\xC4\xB1=1\n"},
    {"byte-order mark kept", "\xEF\xBB\xBF[A]\r\na=1\r\n", false, "A", "a", "2",
     "\xEF\xBB\xBF[A]\r\na=2\r\n"},
    {"Windows-1254 file stays in its code page", "[A]\r\na=\xFD\r\n", false, "A", "b", "ş€",
     "[A]\r\na=\xFD\r\nb=\xFE\x80\r\n"},
    {"Windows-1254 file keeps its lines; a letter it cannot hold makes its line UTF-8",
     "[A]\r\na=\xFD\r\n", false, "A", "b", "Ж", "[A]\r\na=\xFD\r\nb=\xD0\x96\r\n"},
    {"mixed file: a UTF-8 line replaced stays UTF-8, the others keep their bytes",
     "[A]\na=\xC4\xB1\nb=\xFD\n", false, "A", "a", "ş", "[A]\na=\xC5\x9F\nb=\xFD\n"},
    {"mixed file: a Windows-1254 line replaced stays in the code page",
     "[A]\na=\xC4\xB1\nb=\xFD\n", false, "A", "b", "ş", "[A]\na=\xC4\xB1\nb=\xFE\n"},
    {"mixed file: a new line is UTF-8", "[A]\na=\xC4\xB1\nb=\xFD\n", false, "A", "c", "ğ",
     "[A]\na=\xC4\xB1\nb=\xFD\nc=\xC4\x9F\n"},
    {"UTF-16 big-endian file stays so", B("\xFE\xFF\0[\0A\0]\0\n"), false, "A", "a", "1",
     B("\xFE\xFF\0[\0A\0]\0\n\0a\0=\0\x31\0\n")},
    {"UTF-16 file stays UTF-16", B("\xFF\xFE[\0A\0]\0\n\0"), false, "A", "a", "1",
     B("\xFF\xFE[\0A\0]\0\n\0a\0=\0\x31\0\n\0")},
};

TEST_F(ProfileFileTest, writeFollowsProfileRules) {
  for (const WriteCase& c : kWriteCases) {
    SCOPED_TRACE(c.name);
    // Removing first means noFile cases really start with no file, and no case inherits the bytes
    // left by the one before.
    QFile::remove(ini);
    if (!c.noFile)
      writeTextFile(ini, c.before);
    profile::writeString(ini, u8(c.section), u8(c.key), u8(c.value));
    EXPECT_EQ(readFileBytes(ini), c.after);
  }
}

TEST_F(ProfileFileTest, windows1254TableMatchesTheSystemCodec) {
  // The system codec is the reference; builds without it skip this test rather than fail.
  QStringDecoder system("windows-1254");
  if (!system.isValid())
    GTEST_SKIP() << "no Windows-1254 codec in this Qt build";
  QByteArray high;
  for (int b = 0x80; b <= 0xFF; ++b) {
    // Bytes the code page leaves undefined differ between codecs.
    if (b == 0x81 || (b >= 0x8D && b <= 0x90) || b == 0x9D || b == 0x9E)
      continue;
    high.append(char(b));
  }
  // The quotes keep characters at either end of the value from being trimmed, so every byte is
  // compared.
  writeTextFile(ini, "[S]\nk=\"" + high + "\"\n");
  EXPECT_EQ(profile::readString(ini, "S", "k", ""), system.decode(high));
}

TEST_F(ProfileFileTest, windows1254FileWithTurkishNamesRoundTrips) {
  const QByteArray cp =
      "[Guncelleme]\r\nTablolar Yarat\xFDld\xFD=0\r\n"
      "[Tarama]\r\nVeritaban\xFD Kontral Aral\xFD\xF0\xFD (Sn)=45\r\n"
      "[Veritabani]\r\nSMS Table g\xF6nderildidurumu (int) Field Name=DURUM\r\n";
  writeTextFile(ini, cp);
  // Keys held as Windows-1254 bytes in the file still match query names given as QString.
  EXPECT_EQ(profile::readString(ini, "Tarama", u8("Veritabanı Kontral Aralığı (Sn)"), ""), "45");
  EXPECT_EQ(profile::readString(ini, "Veritabani",
                                u8("SMS Table gönderildidurumu (int) Field Name"), ""),
            "DURUM");
  // readKeys returns the name decoded from the file's code page.
  EXPECT_EQ(profile::readKeys(ini, "Guncelleme"), QStringList{u8("Tablolar Yaratıldı")});

  profile::writeString(ini, "Guncelleme", u8("Tablolar Yaratıldı"), "1");
  QByteArray expected = cp;
  // Only the value byte changes; the code page, the CRLF line ends and every other line stay as
  // they were.
  expected.replace("\xFDld\xFD=0", "\xFDld\xFD=1");
  EXPECT_EQ(readFileBytes(ini), expected);
}

TEST_F(ProfileFileTest, readKeysListsFirstSectionInFileOrder) {
  writeTextFile(ini, "[A]\nb=1\njunk\nA=2\nB=3\n[a]\nc=4\n[C]\nd=5\n");
  EXPECT_EQ(profile::readKeys(ini, "a"), (QStringList{"b", "A"}));
  EXPECT_TRUE(profile::readKeys(ini, "missing").isEmpty());
}

TEST_F(ProfileFileTest, writeLeavesNoTemporaryFileBehind) {
  for (int i = 0; i < 5; ++i)
    profile::writeString(ini, "S", QString("k%1").arg(i), "v");
  // Hidden entries are listed too, so a temporary file left by any of the five writes would show
  // up here.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"Ulakhan.Ini"});
}

#ifndef Q_OS_WIN
TEST_F(ProfileFileTest, createdFileIsOwnerOnlyAndExistingFileKeepsItsMode) {
  auto mode = [](const QString& path) {
    // The mask keeps the permission bits plus the setuid, setgid and sticky bits; -1 reports a
    // failed stat.
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
  };
  profile::writeString(ini, "SMS", "SMS Password", "secret");
  // A file the write itself creates gets 0600: only its owner can read or write it.
  EXPECT_EQ(mode(ini), 0600);

  const QString other = dir.file("other.ini");
  writeTextFile(other, "[S]\nk=1\n");
  ASSERT_EQ(::chmod(QFile::encodeName(other).constData(), 0644), 0);
  profile::writeString(other, "S", "k", "2");
  // A file that already exists keeps its 0644 mode through the rewrite.
  EXPECT_EQ(mode(other), 0644);
  EXPECT_EQ(profile::readString(other, "S", "k", ""), "2");
}
#endif

#ifndef Q_OS_WIN
// Who rewrites a settings file must not change who owns it: root rewriting the service user's
// file, and a user rewriting a shared file of root's, which a replacement could not keep
// (rewritten in place then). Needs root to hand files to another user; skipped otherwise.
TEST_F(ProfileFileTest, rewriteKeepsTheFilesOwnerGroupAndMode) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "needs root to create files of another user";
  constexpr uid_t kOther = 65534;  // nobody
  struct Case {
    const char* name;
    uid_t fileOwner;
    int mode;
    uid_t writer;  // the process that rewrites it
  };
  // In the first case root (uid 0) rewrites a file owned by uid 65534. In the second, uid 65534
  // rewrites root's world-writable file, where a replacement it created would be owned by itself.
  const Case cases[] = {{"root rewrites the service user's file", kOther, 0640, 0},
                        {"a user rewrites root's shared file", 0, 0666, kOther}};
  const QString shared = dir.file("shared");
  ASSERT_TRUE(QDir().mkpath(shared));
  // The temporary folder must be traversable and shared writable by everyone, so the unprivileged
  // child can reach the file and create files beside it.
  ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0777), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = shared + "/Ulakhan.Ini";
    writeTextFile(path, "[SMS]\nSMS Username=otel\n");
    const QByteArray name = QFile::encodeName(path);
    // The group id is set to the same number as the user id, which the checks below compare
    // against.
    ASSERT_EQ(::chown(name.constData(), c.fileOwner, c.fileOwner), 0);
    ASSERT_EQ(::chmod(name.constData(), c.mode), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The group is dropped first, since after setuid the process could no longer change it. Exit
      // 3 means a failed drop, 2 a thrown write, and 0 success.
      if (c.writer != 0 && (::setgid(c.writer) != 0 || ::setuid(c.writer) != 0))
        ::_exit(3);
      try {
        profile::writeString(path, "SMS", "SMS Password", "gizli");
      } catch (...) {
        ::_exit(2);
      }
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    struct stat st {};
    ASSERT_EQ(::stat(name.constData(), &st), 0);
    EXPECT_EQ(st.st_uid, c.fileOwner);
    EXPECT_EQ(st.st_gid, c.fileOwner);
    EXPECT_EQ(int(st.st_mode & 07777), c.mode);
    // The new key is appended to the existing section with the file's LF line ends.
    EXPECT_EQ(readFileBytes(path), "[SMS]\nSMS Username=otel\nSMS Password=gizli\n");
    // Only the settings file remains in the shared folder after each case.
    EXPECT_EQ(QDir(shared).entryList(QDir::Files | QDir::Hidden), QStringList{"Ulakhan.Ini"});
    QFile::remove(path);
  }
}
#endif

#ifndef Q_OS_WIN
// A full disk, for real: the write runs in a child process whose file-size limit stops it
// part-way (EFBIG, as a full disk gives ENOSPC). The old file stays whole.
TEST_F(ProfileFileTest, writeThatCannotReachTheDiskKeepsTheOldFile) {
  const QByteArray before = "[Veritabani]\nConnectionStr=Provider=SQLite;Data Source=otel.db\n"
                            "[SMS]\nSMS Username=otel\nSMS Password=gizli\n";
  writeTextFile(ini, before);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // A 512-byte soft and hard limit leaves room for the existing file but not for a
    // 4000-character value, so the write stops part-way. SIGXFSZ is ignored, so the write fails
    // with an error instead of killing the child.
    const rlimit limit{512, 512};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // Any other exception type escapes and ends the child through std::terminate, which makes the
    // WIFEXITED check below fail.
    try {
      profile::writeString(ini, "SMS", "SMS Mesaj Sablon", QString(4000, u'x'));
    } catch (const profile::ProfileError& e) {
      ::_exit(QString::fromUtf8(e.what()) == "Unable to write to " + QDir::toNativeSeparators(ini) ? 0 : 2);
    }
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the write claimed success; 2: another error text";
  // The old bytes are unchanged and nothing else is left in the folder, so a failed write leaves
  // neither a cut-short file nor a temporary file.
  EXPECT_EQ(readFileBytes(ini), before);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Ulakhan.Ini"});
}
#endif

TEST_F(ProfileFileTest, failedWriteRaisesWithTheFileName) {
  writeTextFile(dir.file("plain"), "x");
  // This path lies below a regular file, so it can never be created.
  const QString bad = dir.file("plain/Ulakhan.Ini");
  try {
    profile::writeString(bad, "S", "k", "v");
    FAIL() << "no error raised";
  } catch (const profile::ProfileError& e) {
    // The message uses native separators, so on Windows the path shows backslashes.
    EXPECT_EQ(QString::fromUtf8(e.what()), "Unable to write to " + QDir::toNativeSeparators(bad));
  }
  // A folder where the file should be.
  QDir(dir.path()).mkdir("folder.ini");
  EXPECT_THROW(profile::writeString(dir.file("folder.ini"), "S", "k", "v"),
               profile::ProfileError);
  // The failed writes leave the blocking file's own content untouched.
  EXPECT_EQ(readFileBytes(dir.file("plain")), "x");
}

}  // namespace
