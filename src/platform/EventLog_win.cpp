/*
 * Writes entries to the Application event log through a source handle opened by the constructor
 * and released by the destructor, and installs or removes the source's registry key. write maps
 * the entry type to both the event type and its matching message identifier and passes the text as
 * the only insertion string. The static registration functions work on the source's key under
 * HKEY_LOCAL_MACHINE and turn a failure code into the system's text.
 */
#include <windows.h>

#include <string>

#include "platform/EventLog.h"

namespace {
// The message file's identifiers (EventMessages.mc): severity in the top two bits, then the
// customer bit off, facility 0, and the message number.
constexpr DWORD kInformation = 0x40000001;
constexpr DWORD kWarning = 0x80000002;
constexpr DWORD kError = 0xC0000003;

// The source name becomes the last key, so registering and unregistering address the same key.
std::wstring keyFor(const QString& source) {
  return L"SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\" + source.toStdWString();
}

QString systemText(LONG code) {
  wchar_t* text = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                 nullptr, DWORD(code), 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  QString s = text ? QString::fromWCharArray(text).trimmed() : QString();
  LocalFree(text);
  // The bare code is used when the system has no text for it; LocalFree is given null when nothing
  // was allocated.
  return s.isEmpty() ? QStringLiteral("Windows hata kodu %1").arg(code) : s;
}
}  // namespace

EventLog::EventLog(const QString& source) {
  m_handle = RegisterEventSourceW(nullptr, source.toStdWString().c_str());
}

EventLog::~EventLog() {
  if (m_handle)
    DeregisterEventSource(m_handle);
}

bool EventLog::open() const { return m_handle != nullptr; }

bool EventLog::write(Type type, const QString& text) {
  if (!m_handle)
    return false;
  // Information is the default, so any type besides Warning and Error writes an information entry.
  WORD kind = EVENTLOG_INFORMATION_TYPE;
  DWORD id = kInformation;
  if (type == Type::Warning) {
    kind = EVENTLOG_WARNING_TYPE;
    id = kWarning;
  } else if (type == Type::Error) {
    kind = EVENTLOG_ERROR_TYPE;
    id = kError;
  }
  const std::wstring w = text.toStdWString();
  LPCWSTR strings[] = {w.c_str()};
  // One insertion string, category 0, no user SID and no raw data.
  return ReportEventW(m_handle, kind, 0, id, nullptr, 1, 0, strings, nullptr) != FALSE;
}

bool EventLog::registerSource(const QString& source, const QString& messageFile, QString* error) {
  HKEY key = nullptr;
  LONG rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyFor(source).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                            &key, nullptr);
  if (rc == ERROR_SUCCESS) {
    const std::wstring file = messageFile.toStdWString();
    const DWORD types = EVENTLOG_ERROR_TYPE | EVENTLOG_WARNING_TYPE | EVENTLOG_INFORMATION_TYPE;
    rc = RegSetValueExW(key, L"EventMessageFile", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(file.c_str()),
                        DWORD((file.size() + 1) * sizeof(wchar_t)));
    if (rc == ERROR_SUCCESS)
      rc = RegSetValueExW(key, L"TypesSupported", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&types), sizeof types);
    RegCloseKey(key);
  }
  if (rc != ERROR_SUCCESS && error)
    *error = systemText(rc);
  return rc == ERROR_SUCCESS;
}

bool EventLog::unregisterSource(const QString& source, QString* error) {
  const LONG rc = RegDeleteKeyW(HKEY_LOCAL_MACHINE, keyFor(source).c_str());
  // A key that is already missing counts as removed, so unregistering twice succeeds.
  if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) {
    if (error)
      *error = systemText(rc);
    return false;
  }
  return true;
}
