#pragma once
#include <QString>
#include <memory>

class TFDM;

// Only one copy of the program sends from a queue at a time: two front-office PCs, or a second
// start on the same machine, would otherwise both send every message. On SQL Server the lock
// is an application lock owned by the session, which the server drops when the connection
// ends (a killed program included); on SQLite it is an advisory lock on the database file
// (platform/DatabaseFileLock), which the system drops when its holder ends, however it ends.
// The TFDM must outlive it.
class QueueLock final {
 public:
  explicit QueueLock(TFDM& dm);
  ~QueueLock();
  QueueLock(const QueueLock&) = delete;
  QueueLock& operator=(const QueueLock&) = delete;

  // Takes the lock for the configured queue table without waiting; true when this copy holds
  // it. Nested calls count: the lock goes with the last release. Raises EDatabaseError when
  // the database cannot be asked.
  bool tryAcquire();
  void release();
  bool held() const;
  // Held, and still keeping others out: false once the SQLite database file was replaced
  // under it (a walk then ends before its next row).
  bool stillHeld() const;

  // The SQL Server statements, with the resource name bound as their one parameter.
  static QString sqlServerAcquireText();
  static QString sqlServerReleaseText();
  // The resource name of a queue table.
  static QString resourceName(const QString& table);

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};
