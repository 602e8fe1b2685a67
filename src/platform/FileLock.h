#pragma once
#include <QString>
#include <memory>

// An advisory lock on a file that stays open for the life of the object: taken without
// waiting and given back as often as needed, at the cost of a system call each; the system
// drops it when the process ends, however it ends. Other processes (and other FileLock
// objects on the same file) are kept out while it is held.
//
// A lock on a file that has since been deleted or replaced keeps nobody out: whoever opens
// the path gets another file. So tryLock() only counts a lock on the file the path names at
// that moment, and stillHeld() tells whether that is still so. On Windows the open file
// cannot be deleted or replaced.
class FileLock final {
 public:
  explicit FileLock(const QString& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Opens (and creates) the file on first use, and again when the path has come to name
  // another file. False while someone else holds the lock. Raises std::runtime_error when the
  // file cannot be opened or locked for another reason.
  bool tryLock();
  void unlock();
  // Held, and the path still names the locked file.
  bool stillHeld() const;
  QString path() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};
