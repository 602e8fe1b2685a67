// The operator's commands on messages held back.
#include <optional>

#include "data/EException.h"
#include "sending/SenderImpl.h"

using tsender::Running;

// Each held journal entry is listed with its text read back from the queue row by key; when the
// row is gone the entry still appears, with empty text.
QList<TSender::HeldRow> TSender::heldBack() {
  QList<HeldRow> out;
  const auto done = d->journalUse();
  for (const Outbox::Entry& e : d->journal().held()) {
    HeldRow r{e.key, e.phone, QString(), e.started, e.resends, e.provider};
    const QList<QVariantList> rows = d->dm.select(
        QStringLiteral("SELECT ") + d->dm.MesajField + QStringLiteral(" FROM ") + d->dm.SMSTable +
            QStringLiteral(" WHERE ") + d->dm.KeyField + QStringLiteral("=?"),
        {e.key});
    if (!rows.isEmpty())
      r.text = rows.first().value(0).toString();
    out << r;
  }
  // The count shown is taken from the list just read, so the window and the list agree.
  d->heldCount = int(out.size());
  d->showHeld();
  return out;
}

void TSender::releaseHeld(const QString& key) {
  const auto done = d->journalUse();
  Outbox& box = d->journal();
  // release only changes an entry still in Held, so a key unknown or not held raises here.
  if (!box.release(key))
    RaiseError(QStringLiteral("%1=%2 anahtarlı bekletilen bir mesaj yok").arg(d->dm.KeyField, key));
  d->heldCount = int(box.held().size());
  d->showHeld();
}

void TSender::markHeldSent(const QString& key) {
  const Running running(*this, d->running);
  {
    const Turn turn(*d);
    // The pass re-checks a row under this lock; marking outside it could race a copy that
    // was just told to send the message once more.
    if (!turn.held())
      RaiseError(QStringLiteral("Bu kuyruktan başka bir Ulakhan gönderim yapıyor; bekletilen mesaj "
                                "şimdi işaretlenemedi. Biraz sonra yeniden deneyiniz"));
    Outbox& box = d->journal();
    const std::optional<Outbox::Entry> e = box.find(key);
    // Entries already released or accepted are refused too: only a Held entry can be marked.
    if (!e || e->state != Outbox::State::Held)
      RaiseError(QStringLiteral("%1=%2 anahtarlı bekletilen bir mesaj yok").arg(d->dm.KeyField, key));
    // The row is marked only while it still holds the same phone and text and is unsent; otherwise
    // the entry is just cleared.
    if (d->rowHolds(*e) && d->stillUnsent(key))
      d->markSent({std::nullopt, QStringLiteral("Gönderilmeden gönderildi sayıldı (operatör kararı)")}, key);
    box.clear(key);
    d->heldCount = int(box.held().size());
    d->showHeld();
  }
  // Runs after the turn block closes, so its lock is already let go.
  d->sayLater();
}
