/*
 * Where no event log exists, nothing opens or is written, registering fails with a fixed message,
 * and unregistering always reports success.
 */
#include "platform/EventLog.h"

EventLog::EventLog(const QString&) {}
EventLog::~EventLog() = default;
bool EventLog::open() const { return false; }
bool EventLog::write(Type, const QString&) { return false; }
bool EventLog::registerSource(const QString&, const QString&, QString* error) {
  if (error)
    *error = QStringLiteral("olay günlüğü yalnız Windows'ta var");
  return false;
}
bool EventLog::unregisterSource(const QString&, QString*) { return true; }
