/*
 * Checks that FileLock gives a path to one holder at a time, across both objects and processes.
 * The lock is freed by unlock and also when its holder is killed. A path that cannot be opened
 * makes tryLock throw std::runtime_error.
 */
#include "platform/FileLock.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#ifndef _WIN32
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

TEST(FileLock, oneHolderAtATimeAndGivenBackManyTimes) {
  QTemporaryDir dir;
  const QString path = dir.filePath("q.db.Ulakhan-SMS.lock");
  // Both objects are in one process, yet they still shut each other out, so the lock belongs to
  // each object rather than to the process.
  FileLock a(path), b(path);
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(a.tryLock());
    EXPECT_FALSE(b.tryLock());
    a.unlock();
    ASSERT_TRUE(b.tryLock());
    EXPECT_FALSE(a.tryLock());
    b.unlock();
  }
}

#ifndef _WIN32
// A holder killed outright leaves nothing behind that keeps the next copy out.
TEST(FileLock, aKilledHolderReleasesIt) {
  QTemporaryDir dir;
  const QString path = dir.filePath("lock");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  if (child == 0) {
    FileLock held(path);
    const char ok = held.tryLock() ? '1' : '0';
    (void)!write(ready[1], &ok, 1);
    pause();
    _exit(0);
  }
  char ok = 0;
  // The read blocks until the child has reported, so the parent only tries once the child holds
  // the lock.
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, '1');
  FileLock mine(path);
  EXPECT_FALSE(mine.tryLock());
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(mine.tryLock());
}
#endif

TEST(FileLock, aFileThatCannotBeOpenedIsAnError) {
  QTemporaryDir dir;
  FileLock lock(dir.filePath("no/such/folder/lock"));
  EXPECT_THROW(lock.tryLock(), std::runtime_error);
}
