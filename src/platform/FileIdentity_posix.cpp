#include "platform/FileIdentity.h"
#include "platform/FileOwner.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FileIdentity fileIdentity(const QString& path) {
  struct stat st{};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0)
    return {};
  return {quint64(st.st_dev), quint64(st.st_ino), true};
}

bool writableByMe(const QString& path) { return ::access(QFile::encodeName(path).constData(), W_OK) == 0; }

bool createPrivateFile(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::fchmod(fd, 0600);  // the umask may have taken bits away, never added: this is belt and braces
    ::close(fd);
    fileowner::adoptFolderOwner(path);  // made by root in the service user's folder
    return true;
  }
  return errno == EEXIST;
}
