#include "platform/FileIdentity.h"

#include <windows.h>

#include <QDir>
#include <QFileInfo>

FileIdentity fileIdentity(const QString& path) {
  const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
  HANDLE h = CreateFileW(native.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    return {};
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = GetFileInformationByHandle(h, &info);
  CloseHandle(h);
  if (!ok)
    return {};
  return {quint64(info.dwVolumeSerialNumber),
          (quint64(info.nFileIndexHigh) << 32) | quint64(info.nFileIndexLow), true};
}

bool writableByMe(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists())
    return false;
  // Folders: Windows' access rules are not worth modelling here; a file that cannot be made
  // shows up as an error where it is made.
  return info.isDir() || info.isWritable();
}

bool createPrivateFile(const QString& path) {
  // Files beside the program inherit the folder's access rules on Windows.
  const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
  HANDLE h = CreateFileW(native.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return true;
  }
  return GetLastError() == ERROR_FILE_EXISTS;
}
