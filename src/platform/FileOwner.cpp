#include "platform/FileOwner.h"

#include <QFile>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fileowner {

void adoptFolderOwner(const QString& path) {
#ifdef Q_OS_WIN
  Q_UNUSED(path);
#else
  if (::geteuid() != 0)
    return;
  struct stat folder = {};
  const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
  if (::stat(dir.constData(), &folder) != 0 || folder.st_uid == 0)
    return;
  // Best effort: a file root keeps is what happened before.
  [[maybe_unused]] const int rc = ::lchown(QFile::encodeName(path).constData(), folder.st_uid, folder.st_gid);
#endif
}

}  // namespace fileowner
