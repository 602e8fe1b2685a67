#pragma once
#include <QString>

// Run as root in a folder that belongs to another user (the service user's /opt/ulakhan), a
// file or folder the program has just created takes the folder's owner and group, so that
// the service, run as that user, can still write it. Does nothing otherwise, and on Windows.
namespace fileowner {
void adoptFolderOwner(const QString& path);
}
