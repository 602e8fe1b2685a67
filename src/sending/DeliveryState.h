#pragma once
#include <QDateTime>
#include <QString>

// What became of a queued message, read from what the program keeps in its row: the sent
// flag, the provider's message id (OPERATORSMSID) and the status answer the delivery check
// stored (OPERATORSMSRESULT). Pure: no I/O, so the archive list and the reports read rows
// the same way.
enum class DeliveryState {
  Delivered,    // the provider reports it reached the phone
  Awaiting,     // sent with an id; the status check still asks and no answer came yet
  Undelivered,  // the provider reports it did not reach the phone (expired, failed)
  Refused,      // the provider refused it when it was sent (no id, or a "WP:" answer)
  Unknown,      // sent, but nothing tells whether it arrived (no report from this provider,
                // an answer we cannot read, or the status check stopped asking)
  NotSent,      // still in the queue
  HeldBack,     // in the queue, held back by the journal for the operator
};

struct StoredDelivery {
  bool sent = false;      // the sent flag is 1
  bool heldBack = false;  // the outbox journal holds the message back for the operator
  QString operatorId;     // OPERATORSMSID
  QString operatorResult; // OPERATORSMSRESULT
  // The row's date lies within the day the status check looks back (deliveryCheckStillAsks).
  bool recent = false;
};

// firma: the settings' provider value ("SMS Firma ..."). It says whether an accepted message
// carries an id (so an empty id is a refusal) and whether the status check asks at all.
DeliveryState deliveryState(const StoredDelivery& row, const QString& firma);

// The reading of a stored status answer alone: Delivered, Undelivered or Unknown (an empty
// answer is Unknown here; whether the row still waits is deliveryState's to say).
DeliveryState statusAnswerState(const QString& operatorResult);

// Whether the status check still asks about a row of this date: it looks back 24 hours.
bool deliveryCheckStillAsks(const QDateTime& rowDate, const QDateTime& now);

// The Turkish word shown for a state ("İletildi", "Bekliyor", ...).
QString deliveryStateText(DeliveryState state);
