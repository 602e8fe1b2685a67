#pragma once
#include <QString>

// Windows keeps a user's proxy in the Internet settings, where libcurl does not look: it reads
// only the standard proxy variables. On Windows these are filled from those settings when the
// operator has set none of them.
namespace systemproxy {

// The standard variables' values; an empty text leaves a variable unset.
struct ProxyVariables {
  QString http;     // http_proxy
  QString https;    // https_proxy
  QString noProxy;  // no_proxy
};

// Maps Windows' proxy text ("host:port" for every protocol, or per protocol
// "http=host:port;https=host:port;socks=host:port") and its bypass list
// ("<local>;*.example.com;10.*") onto the variables. Loopback addresses always bypass the
// proxy, as on Windows; bypass entries libcurl cannot express (inner wildcards, "<local>")
// are left out. An empty proxy text gives empty variables.
ProxyVariables fromWindowsSettings(const QString& proxy, const QString& bypass);

// Windows only: when none of http_proxy, https_proxy and all_proxy is set, sets them (and
// no_proxy, when unset) from the current user's Internet settings. Runs once per process;
// later calls do nothing. Automatic configuration scripts are not evaluated.
void useSystemProxySettings();

}  // namespace systemproxy
