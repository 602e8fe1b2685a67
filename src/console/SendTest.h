#pragma once
#include <QString>
#include <functional>

namespace console {

// --send-test: one message through the configured provider, sent as the send pass sends a
// row (same gateway, same settings, the send log for an XML post), with no row behind it: the
// queue, the LOG table and the outbox journal are not touched. The message's own id is empty,
// as in a pass without automatic jobs. Each line of the result goes to out. Returns the exit
// code: 1 when the settings name no provider, the call fails, or a provider that answers
// with a message id gave none (its refusal).
int sendTest(const QString& phone, const QString& text, const std::function<void(const QString&)>& out);

}  // namespace console
