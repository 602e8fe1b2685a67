#pragma once
#include <QString>

namespace console {

// --send-test: one message through the configured provider, as the send pass sends a row,
// without touching the queue. Prints the provider's answer; returns the exit code.
int runSendTest(const QString& phone, const QString& text);

}  // namespace console
