#pragma once
#include <QString>
#include <memory>

// An advisory lock on a file that stays open for the life of the object: taken without
// waiting and given back as often as needed, at the cost of a system call each; the system
// drops it when the process ends, however it ends. Other processes (and other FileLock
// objects on the same file) are kept out while it is held.
class FileLock final {
 public:
  explicit FileLock(const QString& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Opens (and creates) the file on first use. False while someone else holds the lock.
  // Raises std::runtime_error when the file cannot be opened or locked for another reason.
  bool tryLock();
  void unlock();
  QString path() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};
