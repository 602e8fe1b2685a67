/*
 * Returns the override's time when one is set, otherwise the system's local time.
 */
#include "platform/Clock.h"

namespace {
std::function<QDateTime()>& nowFn() {
  static std::function<QDateTime()> fn;
  return fn;
}
}  // namespace

namespace Clock {

QDateTime now() {
  return nowFn() ? nowFn()() : QDateTime::currentDateTime();
}

void setNowOverride(std::function<QDateTime()> fn) { nowFn() = std::move(fn); }

}  // namespace Clock
