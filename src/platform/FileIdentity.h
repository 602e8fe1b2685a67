#pragma once
#include <QString>
#include <QtGlobal>

// Which file a path names right now: device and file number. Two paths name the same file
// when their identities are equal; a file deleted and made again gets another identity.
struct FileIdentity {
  quint64 device = 0;
  quint64 file = 0;
  bool valid = false;  // false when the path names nothing that can be asked

  bool operator==(const FileIdentity& o) const {
    return valid && o.valid && device == o.device && file == o.file;
  }
  bool operator!=(const FileIdentity& o) const { return !(*this == o); }
};

FileIdentity fileIdentity(const QString& path);

// Whether this process may write the file (or, for a folder, create files in it).
bool writableByMe(const QString& path);

// Creates an empty file only its owner may read and write, whatever the umask, unless it
// exists; true when the file exists afterwards. Files that hold phone numbers or secrets
// start so.
bool createPrivateFile(const QString& path);
