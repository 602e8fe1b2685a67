#pragma once
#include <QDateTime>
#include <functional>

// The one place the program reads the time: send dates, the four-hour expiry, the one-day
// status window and the log keys. Tests replace it.
namespace Clock {

QDateTime now();  // local time

// An empty function restores the system clock.
void setNowOverride(std::function<QDateTime()> fn);

}  // namespace Clock
