#pragma once
#include <QString>
#include <memory>

// One sender per queue of an SQLite database file: an advisory lock that other copies of the
// program (and other objects in this process) cannot take while it is held, which the system
// drops when its holder ends, however it ends, and which nothing on the disk can take away.
//
// On Linux it is a lock on one byte of the database file itself, far past anything SQLite
// locks or writes (a byte per queue table), so there is no lock file that somebody could
// delete under a running copy, and every path that reaches the file (a symbolic link, a
// relative path) meets the same lock. The file stays open for the life of the process: closing
// any descriptor of a database file would drop SQLite's own locks on it in this process.
// On Windows, where an open file cannot be deleted, it is a lock file beside the database.
class DatabaseFileLock final {
 public:
  // slotName: what is locked within the file (the queue table's name).
  DatabaseFileLock(const QString& databaseFile, const QString& slotName);
  ~DatabaseFileLock();
  DatabaseFileLock(const DatabaseFileLock&) = delete;
  DatabaseFileLock& operator=(const DatabaseFileLock&) = delete;

  // False while someone else holds it. Raises std::runtime_error when the file cannot be
  // opened for writing or locked for another reason.
  bool tryLock();
  void unlock();
  // Held, and the path still names the locked file.
  bool stillHeld() const;
  QString databaseFile() const;
  QString slotName() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};
