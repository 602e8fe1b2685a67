#pragma once
#include <QDir>
#include <QFile>
#include <QString>

#ifdef Q_OS_LINUX
#include <sys/mount.h>
#include <unistd.h>

// A small file system of its own (tmpfs), for a disk that fills up or turns read-only under a
// running program. Mounting needs root: ok() is false elsewhere, and the test says it was
// skipped. Unmounted when the object goes.
class SmallDisk {
 public:
  SmallDisk(const QString& at, const char* options) : m_at(at) {
    QDir().mkpath(at);
    m_ok = ::geteuid() == 0 && ::mount("tmpfs", QFile::encodeName(at).constData(), "tmpfs", 0, options) == 0;
  }
  ~SmallDisk() {
    if (m_ok)
      ::umount2(QFile::encodeName(m_at).constData(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool ok() const { return m_ok; }
  // New options ("size=4m"), or the same file system made read-only or writable again.
  bool remount(const char* options, bool readOnly = false) {
    return ::mount("tmpfs", QFile::encodeName(m_at).constData(), "tmpfs", MS_REMOUNT | (readOnly ? MS_RDONLY : 0),
                   options) == 0;
  }
  // Fills what room is left with one file; the file's removal gives the room back.
  void fill(const QString& name = QStringLiteral("filler")) {
    QFile f(file(name));
    if (!f.open(QIODevice::WriteOnly))
      return;
    const QByteArray block(4096, 'x');
    while (f.write(block) == block.size()) {
    }
    f.close();
  }
  QString file(const QString& name) const { return m_at + u'/' + name; }

 private:
  QString m_at;
  bool m_ok = false;
};
#endif
