#include "platform/DatabaseFileLock.h"

#include <windows.h>

#include <QDir>
#include <QFileInfo>
#include <stdexcept>

namespace {

// Beside the database, named after its resolved path as the file system spells it. Every
// spelling of that path shares the one lock file because the file system itself ignores
// letter case, by its own rules. Folding the case here would name another folder: Qt makes
// "İzmir" an i with a combining dot above, which NTFS does not take for İ.
QString lockFileOf(const QString& databaseFile, const QString& slot) {
  const QFileInfo db(databaseFile);
  QString file = db.canonicalFilePath();
  if (file.isEmpty())
    file = db.absoluteFilePath();
  QString safe = slot;
  for (QChar& c : safe)
    if (!c.isLetterOrNumber() && c != u'-' && c != u'_') c = u'_';
  return file + QStringLiteral(".") + safe + QStringLiteral(".lock");
}

}  // namespace

struct DatabaseFileLock::Impl {
  QString path, slot, lockFile;
  HANDLE file = INVALID_HANDLE_VALUE;
  bool held = false;
};

DatabaseFileLock::DatabaseFileLock(const QString& databaseFile, const QString& slotName)
    : d(std::make_unique<Impl>()) {
  d->path = databaseFile;
  d->slot = slotName;
  d->lockFile = lockFileOf(databaseFile, slotName);
}

DatabaseFileLock::~DatabaseFileLock() {
  if (d->file != INVALID_HANDLE_VALUE)
    CloseHandle(d->file);  // drops the lock too
}

bool DatabaseFileLock::tryLock() {
  if (d->file == INVALID_HANDLE_VALUE) {
    const std::wstring native = QDir::toNativeSeparators(d->lockFile).toStdWString();
    // No FILE_SHARE_DELETE: while open the file can be neither deleted nor replaced, so the
    // lock keeps out whoever opens the path.
    d->file = CreateFileW(native.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (d->file == INVALID_HANDLE_VALUE)
      throw std::runtime_error(d->lockFile.toStdString() + ": cannot open (error " +
                               std::to_string(GetLastError()) + ")");
  }
  OVERLAPPED at{};
  if (LockFileEx(d->file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    d->held = true;
    return true;
  }
  const DWORD err = GetLastError();
  if (err == ERROR_LOCK_VIOLATION || err == ERROR_IO_PENDING)
    return false;
  throw std::runtime_error(d->lockFile.toStdString() + ": cannot lock (error " + std::to_string(err) + ")");
}

void DatabaseFileLock::unlock() {
  if (d->file == INVALID_HANDLE_VALUE)
    return;
  OVERLAPPED at{};
  UnlockFileEx(d->file, 0, 1, 0, &at);
  d->held = false;
}

bool DatabaseFileLock::stillHeld() const { return d->held; }
QString DatabaseFileLock::databaseFile() const { return d->path; }
QString DatabaseFileLock::slotName() const { return d->slot; }
