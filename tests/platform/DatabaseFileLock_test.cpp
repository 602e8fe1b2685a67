#include "platform/DatabaseFileLock.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#ifndef _WIN32
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

QString makeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  return path;
}

}  // namespace

// One holder per queue of a file; queues of one file are apart; the file's bytes are left as
// they were.
TEST(DatabaseFileLock, oneHolderPerQueueAndTheFileUntouched) {
  QTemporaryDir dir;
  const QByteArray content("SQLite format 3\0 and some pages", 31);
  const QString db = makeFile(dir, "otel.db", content);
  DatabaseFileLock a(db, "Ulakhan-SMS"), b(db, "Ulakhan-SMS"), other(db, "Ulakhan-SMS2");
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(a.tryLock());
    EXPECT_FALSE(b.tryLock());
    EXPECT_TRUE(other.tryLock()) << "another queue table of the same file";
    other.unlock();
    a.unlock();
    ASSERT_TRUE(b.tryLock());
    EXPECT_FALSE(a.tryLock());
    b.unlock();
  }
  QFile f(db);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), content);
#ifndef _WIN32
  // On Windows the lock is a file beside the database, which cannot be deleted while held.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"otel.db"})
      << "no lock file beside the database";
#endif
}

#ifndef _WIN32
// The lock belongs to the file, whatever path reaches it; only a replaced file ends it.
TEST(DatabaseFileLock, everyPathToTheFileMeetsTheSameLock) {
  QTemporaryDir dir;
  const QString db = makeFile(dir, "otel.db", "x");
  ASSERT_TRUE(QFile::link(db, dir.filePath("link.db")));
  DatabaseFileLock direct(db, "Q"), viaLink(dir.filePath("link.db"), "Q"),
      relative(QDir::current().relativeFilePath(db), "Q");
  ASSERT_TRUE(direct.tryLock());
  EXPECT_FALSE(viaLink.tryLock());
  EXPECT_FALSE(relative.tryLock());
  EXPECT_TRUE(direct.stillHeld());
  ASSERT_TRUE(QFile::remove(db));
  makeFile(dir, "otel.db", "y");
  EXPECT_FALSE(direct.stillHeld()) << "the path names another file now";
}

// In another process: kept out while the holder lives, let in once it is killed outright.
TEST(DatabaseFileLock, anotherProcessIsKeptOutUntilTheHolderDies) {
  QTemporaryDir dir;
  const QString db = makeFile(dir, "otel.db", "x");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  if (child == 0) {
    DatabaseFileLock held(db, "Q");
    const char ok = held.tryLock() ? '1' : '0';
    (void)!write(ready[1], &ok, 1);
    pause();
    _exit(0);
  }
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, '1');
  DatabaseFileLock mine(db, "Q");
  EXPECT_FALSE(mine.tryLock());
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(mine.tryLock());
}

#endif

// Turkish folder and file names, as a hotel's are: locked, and (where the file system ignores
// letter case) every spelling of the path meets the same lock.
TEST(DatabaseFileLock, aDatabaseUnderTurkishNamesIsLocked) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Otel Yazılımı (Şube İzmir)/Ğ Ü Ö Ç")));
  const QString db =
      makeFile(dir, QStringLiteral("Otel Yazılımı (Şube İzmir)/Ğ Ü Ö Ç/İzmir Şubesi.db"), "x");
  DatabaseFileLock a(db, QStringLiteral("Ulakhan-SMS")), b(db, QStringLiteral("Ulakhan-SMS"));
  ASSERT_NO_THROW(EXPECT_TRUE(a.tryLock()));
  EXPECT_FALSE(b.tryLock());
#ifdef _WIN32
  QString otherSpelling = db;
  for (QChar& c : otherSpelling)
    if (c.unicode() < 0x80) c = c.toUpper();
  ASSERT_TRUE(QFileInfo::exists(otherSpelling));
  DatabaseFileLock c(otherSpelling, QStringLiteral("Ulakhan-SMS"));
  EXPECT_FALSE(c.tryLock()) << "another spelling of the same path";
#endif
  a.unlock();
  EXPECT_TRUE(b.tryLock());
}

TEST(DatabaseFileLock, aFileThatCannotBeOpenedForWritingIsAnError) {
  QTemporaryDir dir;
  DatabaseFileLock missing(dir.filePath("no/such/folder/yok.db"), "Q");
  EXPECT_THROW(missing.tryLock(), std::runtime_error);
#ifndef _WIN32
  if (geteuid() != 0) {
    const QString db = makeFile(dir, "ro.db", "x");
    QFile::setPermissions(db, QFileDevice::ReadOwner);
    DatabaseFileLock readOnly(db, "Q");
    EXPECT_THROW(readOnly.tryLock(), std::runtime_error);
  }
#endif
}
