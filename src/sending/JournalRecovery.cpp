// The journal: opened for the queue in use, and what an earlier pass left in it.
#include "data/Utils.h"
#include "platform/Clock.h"
#include "sending/SenderImpl.h"

using tsender::kLogInsert;
using tsender::QueueRow;

Outbox& TSender::Impl::journal() {
  if (!outbox)
    outbox = std::make_unique<Outbox>(TSender::outboxPath());
  dm.DB();  // connects, so the connection string in force names the queue
  const QStringList names{dm.CurrentConnectionString, dm.SMSTable, dm.KeyField};
  if (names != queueNames) {
    queueNames = names;
    queueId = Outbox::queueIdOf(names[0], names[1], names[2]);
    outbox->setQueue(queueId);
    if (sendHistory)
      sendHistory->setQueue(queueId);
    mayHavePending = true;
    heldCount = -1;
  }
  return *outbox;
}

bool TSender::Impl::rowHolds(const Outbox::Entry& e) {
  const QList<QVariantList> rows = dm.select(
      QStringLiteral("SELECT ") + dm.TelField + QStringLiteral(", ") + dm.MesajField +
          QStringLiteral(" FROM ") + dm.SMSTable + QStringLiteral(" WHERE ") + dm.KeyField +
          QStringLiteral("=?"),
      {e.key});
  return !rows.isEmpty() && rows.first().value(0).toString() == e.phone &&
         Outbox::hashOf(rows.first().value(1).toString()) == e.textHash;
}

void TSender::Impl::recoverPending() {
  Outbox& box = journal();
  if (!mayHavePending)
    return;
  for (const Outbox::Entry& e : box.pending()) {
    // The provider took it; the row may or may not carry its writes yet. When the row is
    // gone, or its key now names another message, the new one is not marked on its behalf.
    if (!rowHolds(e)) {
      box.clear(e.key);
      continue;
    }
    if (stillUnsent(e.key)) {
      markSent({e.operatorId, e.sonuc}, e.key);
    } else if (e.state == Outbox::State::Marked && !dm.UpdateTable.isEmpty()) {
      // A journal of an older version: its flag was committed apart from its LOG line.
      const QDateTime now = Clock::now();
      dm.exec(kLogInsert, {SQLDateText(now).chopped(1).mid(1), longTimeText(now), QStringLiteral("RES"),
                           QStringLiteral("SMS"), QStringLiteral("SMSGONDER"), e.key,
                           QStringLiteral("GONDERILDI")});
    }
    box.clear(e.key);
  }
  mayHavePending = false;
}

void TSender::Impl::sweepJournal(const QList<QueueRow>& rows) {
  Outbox& box = journal();
  QHash<QString, const QueueRow*> unsent;
  for (const QueueRow& r : rows)
    if (!r.key.isNull())
      unsent.insert(r.key.toString(), &r);
  int held = 0;
  for (const Outbox::Entry& e : box.all()) {
    if (e.state == Outbox::State::Accepted || e.state == Outbox::State::Marked)
      continue;  // recovery's
    const QueueRow* r = unsent.value(e.key);
    // Sent by someone else, deleted, or the key now names another message: nothing is
    // waiting on this entry any more.
    if (!r || r->phone != e.phone || Outbox::hashOf(r->text) != e.textHash) {
      box.clear(e.key);
      continue;
    }
    if (e.state == Outbox::State::Held)
      ++held;
  }
  heldCount = held;
}
