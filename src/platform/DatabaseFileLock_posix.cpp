#include "platform/DatabaseFileLock.h"

#include <QCryptographicHash>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace {

// SQLite locks bytes from 1 GiB on; ours lie at 2^62 and beyond, where no file ever reaches,
// so they never meet SQLite's locks or data.
constexpr off_t kBase = off_t(1) << 62;

using Inode = std::pair<dev_t, ino_t>;

// Descriptors of database files, one per file, kept open until the process ends (see the
// header), and the locks objects of this process hold on them: an open-file-description lock
// does not keep out another object sharing the descriptor.
struct Registry {
  std::mutex mutex;
  std::map<Inode, int> fds;
  std::set<std::pair<Inode, off_t>> held;
};
Registry& registry() {
  static Registry* r = new Registry;  // never destroyed: the descriptors outlive everything
  return *r;
}

off_t slotOffset(const QString& name) {
  const QByteArray h = QCryptographicHash::hash(name.toUpper().toUtf8(), QCryptographicHash::Sha256);
  quint32 n = 0;
  std::memcpy(&n, h.constData(), sizeof n);
  return kBase + off_t(n);
}

[[noreturn]] void fail(const QString& path, int error) {
  throw std::runtime_error(path.toStdString() + ": " + std::strerror(error));
}

}  // namespace

struct DatabaseFileLock::Impl {
  QString path, slot;
  off_t offset = 0;
  bool held = false;
  Inode inode{};
  int fd = -1;

  bool setLock(short type) const {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = offset;
    fl.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
  }
};

DatabaseFileLock::DatabaseFileLock(const QString& databaseFile, const QString& slotName)
    : d(std::make_unique<Impl>()) {
  d->path = databaseFile;
  d->slot = slotName;
  d->offset = slotOffset(slotName);
}

DatabaseFileLock::~DatabaseFileLock() { unlock(); }

bool DatabaseFileLock::tryLock() {
  if (d->held)
    return true;
  const QByteArray native = QFile::encodeName(d->path);
  struct stat st {};
  if (::stat(native.constData(), &st) != 0)
    fail(d->path, errno);
  const Inode inode{st.st_dev, st.st_ino};
  Registry& r = registry();
  const std::lock_guard guard(r.mutex);
  if (r.held.count({inode, d->offset}))
    return false;
  auto it = r.fds.find(inode);
  if (it == r.fds.end()) {
    const int fd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
      fail(d->path, errno);
    struct stat opened {};
    if (::fstat(fd, &opened) != 0)
      fail(d->path, errno);  // kept open: whatever it is, it may be a database SQLite has open
    // The path named another file by the time it was opened: kept for that file, and the
    // caller tries again at its next pass.
    const Inode got{opened.st_dev, opened.st_ino};
    r.fds.emplace(got, fd);
    if (got != inode)
      fail(d->path, ESTALE);
    it = r.fds.find(inode);
  }
  d->fd = it->second;
  if (!d->setLock(F_WRLCK)) {
    if (errno == EAGAIN || errno == EACCES || errno == EINTR)
      return false;
    fail(d->path, errno);
  }
  d->inode = inode;
  d->held = true;
  r.held.insert({inode, d->offset});
  return true;
}

void DatabaseFileLock::unlock() {
  if (!d->held)
    return;
  Registry& r = registry();
  const std::lock_guard guard(r.mutex);
  d->setLock(F_UNLCK);
  r.held.erase({d->inode, d->offset});
  d->held = false;
}

bool DatabaseFileLock::stillHeld() const {
  if (!d->held)
    return false;
  struct stat st {};
  return ::stat(QFile::encodeName(d->path).constData(), &st) == 0 &&
         Inode{st.st_dev, st.st_ino} == d->inode;
}

QString DatabaseFileLock::databaseFile() const { return d->path; }
QString DatabaseFileLock::slotName() const { return d->slot; }
