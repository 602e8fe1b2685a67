/*
 * On systems other than Windows nothing connects to a service manager: active() is false, and
 * report and finish do nothing.
 */
#include "platform/ServiceControl.h"

struct ServiceControl::Impl {};

ServiceControl::ServiceControl(const QString&, QObject* parent) : QObject(parent) {}
ServiceControl::~ServiceControl() = default;
bool ServiceControl::active() const { return false; }
void ServiceControl::report(servicestatus::Phase) {}
void ServiceControl::finish(int) {}
