/*
 * Fills libcurl's proxy variables from the current user's Internet settings as WinHTTP reports
 * them, once per process. apply looks only when no proxy variable is set, frees the strings
 * WinHTTP allocates, passes the text to fromWindowsSettings and writes the results into the
 * process environment.
 */
#include <windows.h>
#include <winhttp.h>

#include <mutex>

#include "platform/SystemProxy.h"

namespace systemproxy {
namespace {

bool isSet(const wchar_t* name) { return GetEnvironmentVariableW(name, nullptr, 0) > 0; }

// libcurl reads the variables through GetEnvironmentVariable, so the process environment is
// what must hold them (names are case-insensitive on Windows).
void set(const wchar_t* name, const QString& value) {
  if (!value.isEmpty())
    SetEnvironmentVariableW(name, reinterpret_cast<const wchar_t*>(value.utf16()));
}

// Copies the text and then frees it with GlobalFree, which the WinHTTP call requires of its
// caller; a null pointer gives an empty text.
QString take(LPWSTR text) {
  if (!text)
    return QString();
  const QString s = QString::fromWCharArray(text);
  GlobalFree(text);
  return s;
}

void apply() {
  if (isSet(L"http_proxy") || isSet(L"https_proxy") || isSet(L"all_proxy"))
    return;
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config = {};
  if (!WinHttpGetIEProxyConfigForCurrentUser(&config))
    return;
  // Read only to be freed.
  take(config.lpszAutoConfigUrl);
  const QString proxy = take(config.lpszProxy);
  const QString bypass = take(config.lpszProxyBypass);
  const ProxyVariables vars = fromWindowsSettings(proxy, bypass);
  set(L"http_proxy", vars.http);
  set(L"https_proxy", vars.https);
  // An operator's own no_proxy is kept even when the proxies come from the settings.
  if (!isSet(L"no_proxy"))
    set(L"no_proxy", vars.noProxy);
}

}  // namespace

void useSystemProxySettings() {
  static std::once_flag once;
  std::call_once(once, apply);
}

}  // namespace systemproxy
