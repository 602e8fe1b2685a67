/*
 * Builds without a notification socket: active is false and send always fails.
 */
#include "platform/SystemdNotify.h"

SystemdNotify::SystemdNotify() = default;
SystemdNotify::~SystemdNotify() = default;
bool SystemdNotify::active() const { return false; }
bool SystemdNotify::send(const QByteArray&) { return false; }
