#pragma once
#include <QByteArray>

// Whether a stream goes to the systemd journal: the service manager sets JOURNAL_STREAM to
// "device:inode" of the socket it connects standard output and error to. A stream handed on
// to something else (a redirect, a pipe) has another device and inode, so the variable alone
// is not enough.
namespace journalstream {

// fd's device and inode equal those journalStream ("device:inode", decimal) names.
bool isJournal(int fd, const QByteArray& journalStream);

// Standard error, against the JOURNAL_STREAM of this process. False on Windows.
bool standardErrorIsJournal();

}  // namespace journalstream
