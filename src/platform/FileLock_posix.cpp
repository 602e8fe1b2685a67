#include "platform/FileLock.h"
#include "platform/FileOwner.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>

struct FileLock::Impl {
  QString path;
  int fd = -1;
};

FileLock::FileLock(const QString& path) : d(std::make_unique<Impl>()) { d->path = path; }

FileLock::~FileLock() {
  if (d->fd >= 0)
    ::close(d->fd);  // drops the lock too
}

bool FileLock::tryLock() {
  if (d->fd < 0) {
    const QByteArray name = QFile::encodeName(d->path);
    d->fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (d->fd >= 0)
      fileowner::adoptFolderOwner(d->path);
    else if (errno == EEXIST)
      d->fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
    if (d->fd < 0)
      throw std::runtime_error(d->path.toStdString() + ": " + std::strerror(errno));
  }
  if (::flock(d->fd, LOCK_EX | LOCK_NB) == 0)
    return true;
  if (errno == EWOULDBLOCK || errno == EINTR)
    return false;
  throw std::runtime_error(d->path.toStdString() + ": " + std::strerror(errno));
}

void FileLock::unlock() {
  if (d->fd >= 0)
    ::flock(d->fd, LOCK_UN);
}

QString FileLock::path() const { return d->path; }
