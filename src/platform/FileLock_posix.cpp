#include "platform/FileLock.h"
#include "platform/FileOwner.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

struct FileLock::Impl {
  QString path;
  int fd = -1;
  bool held = false;

  QByteArray native() const { return QFile::encodeName(path); }

  void closeFile() {
    if (fd >= 0)
      ::close(fd);  // drops the lock too
    fd = -1;
    held = false;
  }

  // Whether the path names the file open in fd.
  bool pathNamesOpenFile() const {
    struct stat byPath{}, byFd{};
    if (fd < 0 || ::stat(native().constData(), &byPath) != 0 || ::fstat(fd, &byFd) != 0)
      return false;
    return byPath.st_dev == byFd.st_dev && byPath.st_ino == byFd.st_ino;
  }

  [[noreturn]] void fail() const { throw std::runtime_error(path.toStdString() + ": " + std::strerror(errno)); }
};

FileLock::FileLock(const QString& path) : d(std::make_unique<Impl>()) { d->path = path; }

FileLock::~FileLock() { d->closeFile(); }

bool FileLock::tryLock() {
  // A few rounds: someone may delete or replace the file between our open and our lock.
  for (int round = 0; round < 5; ++round) {
    if (d->fd >= 0 && !d->pathNamesOpenFile())
      d->closeFile();
    if (d->fd < 0) {
      d->fd = ::open(d->native().constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (d->fd >= 0)
        fileowner::adoptFolderOwner(d->path);  // made by root in the service user's folder
      else if (errno == EEXIST)
        d->fd = ::open(d->native().constData(), O_RDWR | O_CLOEXEC);
      // A lock file another user made: a lock needs no write access.
      if (d->fd < 0 && errno == EACCES)
        d->fd = ::open(d->native().constData(), O_RDONLY | O_CLOEXEC);
      if (d->fd < 0)
        d->fail();
    }
    if (::flock(d->fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK || errno == EINTR)
        return false;
      d->fail();
    }
    if (d->pathNamesOpenFile()) {
      d->held = true;
      return true;
    }
    d->closeFile();
  }
  errno = ESTALE;
  d->fail();
}

void FileLock::unlock() {
  if (d->fd >= 0)
    ::flock(d->fd, LOCK_UN);
  d->held = false;
}

bool FileLock::stillHeld() const { return d->held && d->pathNamesOpenFile(); }

QString FileLock::path() const { return d->path; }
