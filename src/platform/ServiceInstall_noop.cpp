/*
 * Off Windows, elevated() is false and unsafeCodePaths finds nothing. install, registerService and
 * uninstall each return a failed Outcome whose error points to the systemd unit instead.
 */
#include "platform/ServiceInstall.h"

namespace serviceinstall {

namespace {
// ok keeps its default false and lines stays empty, so the error is the only text shown.
Outcome windowsOnly() {
  Outcome o;
  o.error = QStringLiteral("Windows hizmeti yalnız Windows'ta kurulur; Linux'ta systemd birimi "
                           "packaging/ulakhan.service kullanılır.");
  return o;
}
}  // namespace

bool elevated() { return false; }
Outcome install(const Registration&) { return windowsOnly(); }
Outcome registerService(const Registration&) { return windowsOnly(); }
QStringList unsafeCodePaths(const QString&, const QString&) { return {}; }
Outcome uninstall(const QString&, int) { return windowsOnly(); }

}  // namespace serviceinstall
