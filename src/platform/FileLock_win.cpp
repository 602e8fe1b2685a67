/*
 * Windows side of FileLock: one handle, opened on the first tryLock and kept until destruction,
 * carries a one-byte exclusive range lock at offset 0. Because the handle refuses delete sharing,
 * the path cannot come to name another file while it is open, so tryLock never reopens and
 * stillHeld just reports the flag. unlock releases the range but keeps the handle.
 */
#include "platform/FileLock.h"

#include <windows.h>

#include <QDir>
#include <stdexcept>

struct FileLock::Impl {
  QString path;
  HANDLE file = INVALID_HANDLE_VALUE;
  bool held = false;
};

FileLock::FileLock(const QString& path) : d(std::make_unique<Impl>()) { d->path = path; }

FileLock::~FileLock() {
  if (d->file != INVALID_HANDLE_VALUE)
    CloseHandle(d->file);  // drops the lock too
}

bool FileLock::tryLock() {
  // Opened once; OPEN_ALWAYS creates the file when missing.
  if (d->file == INVALID_HANDLE_VALUE) {
    const std::wstring native = QDir::toNativeSeparators(d->path).toStdWString();
    // No FILE_SHARE_DELETE: while open the file can be neither deleted nor replaced, so the
    // lock keeps out whoever opens the path.
    d->file = CreateFileW(native.c_str(), GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (d->file == INVALID_HANDLE_VALUE)
      throw std::runtime_error(d->path.toStdString() + ": cannot open (error " +
                               std::to_string(GetLastError()) + ")");
  }
  OVERLAPPED at{};
  // One byte at offset 0 is the whole lock; FAIL_IMMEDIATELY makes a held range return at once.
  if (LockFileEx(d->file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    d->held = true;
    return true;
  }
  const DWORD err = GetLastError();
  // Either code returns false, as another holder; any other error is raised.
  if (err == ERROR_LOCK_VIOLATION || err == ERROR_IO_PENDING)
    return false;
  throw std::runtime_error(d->path.toStdString() + ": cannot lock (error " +
                           std::to_string(err) + ")");
}

void FileLock::unlock() {
  if (d->file == INVALID_HANDLE_VALUE)
    return;
  OVERLAPPED at{};
  // The same byte tryLock locked; its result is not checked.
  UnlockFileEx(d->file, 0, 1, 0, &at);
  d->held = false;
}

bool FileLock::stillHeld() const { return d->held; }

QString FileLock::path() const { return d->path; }
