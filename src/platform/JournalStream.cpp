/*
 * Tells whether a file descriptor is the journal socket by parsing the "device:inode" text and
 * comparing both numbers with what fstat reports for that descriptor; standardErrorIsJournal
 * applies this to descriptor 2.
 */
#include "platform/JournalStream.h"

#include <QtGlobal>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace journalstream {

bool isJournal(int fd, const QByteArray& journalStream) {
#ifdef Q_OS_WIN
  Q_UNUSED(fd);
  Q_UNUSED(journalStream);
  return false;
#else
  const qsizetype colon = journalStream.indexOf(':');
  // A colon at position 0 means an empty device part, so it is rejected along with a missing
  // colon.
  if (colon <= 0)
    return false;
  bool devOk = false, inoOk = false;
  const qulonglong dev = journalStream.left(colon).toULongLong(&devOk);
  const qulonglong ino = journalStream.mid(colon + 1).toULongLong(&inoOk);
  struct stat st = {};
  if (!devOk || !inoOk || ::fstat(fd, &st) != 0)
    return false;
  return static_cast<qulonglong>(st.st_dev) == dev && static_cast<qulonglong>(st.st_ino) == ino;
#endif
}

bool standardErrorIsJournal() { return isJournal(2, qgetenv("JOURNAL_STREAM")); }

}  // namespace journalstream
