// What the send pass and the status check hand to the send history. Nothing here raises or
// waits: the history is not the journal, and sending never depends on it.
#include "data/SmsParts.h"
#include "platform/Clock.h"
#include "sending/SenderImpl.h"

using tsender::QueueRow;

namespace {

// A date column as read: a date-time from SQL Server, text on SQLite ("yyyy-mm-dd hh:mm:ss",
// or ISO with a "T").
QDateTime momentOf(const QVariant& v) {
  if (v.isNull())
    return QDateTime();
  if (v.metaType().id() == QMetaType::QDateTime)
    return v.toDateTime();
  QString text = v.toString().trimmed();
  // "yyyy-mm-dd hh:mm:ss", as SQLite's own clock writes it, read by hand: Qt's parser costs
  // more than the rest of a message's record.
  const auto digits = [&](int from, int n) {
    int value = 0;
    for (int i = from; i < from + n; ++i) {
      const QChar c = text[i];
      if (!c.isDigit())
        return -1;
      value = value * 10 + c.digitValue();
    }
    return value;
  };
  if (text.size() == 19 && text[4] == u'-' && text[7] == u'-' && (text[10] == u' ' || text[10] == u'T') &&
      text[13] == u':' && text[16] == u':') {
    const QDate date(digits(0, 4), digits(5, 2), digits(8, 2));
    const QTime time(digits(11, 2), digits(14, 2), digits(17, 2));
    if (date.isValid() && time.isValid())
      return QDateTime(date, time);
  }
  if (text.size() > 10 && text[10] == u' ')
    text[10] = u'T';
  const QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
  return at.isValid() ? at : QDateTime::fromString(text, Qt::ISODate);
}

// The day the reports put the row on: the date column's own day, as the queue's statements
// read it (its first ten characters on SQLite).
QDate dayOf(const QVariant& v) {
  if (v.isNull())
    return QDate();
  if (v.metaType().id() == QMetaType::QDateTime)
    return v.toDateTime().date();
  return QDate::fromString(v.toString().trimmed().left(10), Qt::ISODate);
}

}  // namespace

SendHistory& TSender::Impl::historyFile() {
  if (!sendHistory) {
    sendHistory = std::make_unique<SendHistory>(SendHistory::defaultPath());
    sendHistory->onTrouble = [this](const QString& text) { op.historyTrouble(text); };
  }
  return *sendHistory;
}

SendHistory& TSender::Impl::history() {
  historyFile();
  if (queueId.isEmpty())
    journal();  // names the queue
  sendHistory->setQueue(queueId);
  return *sendHistory;
}

void TSender::Impl::recordSent(sendrules::SendProvider provider, const QueueRow& row, int resends,
                               const providercalls::SendAnswer& answer, bool refused) {
  SendHistory::Sent s;
  s.key = row.key.toString();
  s.phone = row.phone;
  s.kind = row.kind;
  s.provider = sendrules::providerName(provider);
  s.queued = momentOf(row.dated);
  // Marked in the row itself, the row's date becomes the sending time (markSent).
  s.day = dm.UpdateTable.isEmpty() && !dm.TarihField.isEmpty() ? Clock::now().date() : dayOf(row.dated);
  // As the row keeps it (cut to its column), so that the status check, which reads it back
  // from the row, finds this record.
  if (answer.operatorId)
    s.operatorId = sendrules::fitColumn(*answer.operatorId, columnLength(QStringLiteral("OPERATORSMSID"))).trimmed();
  s.answer = answer.sonuc;
  s.refused = refused;
  s.resends = resends;
  s.parts = smsparts::partCount(row.text);
  history().recordSent(s);
}

void TSender::Impl::recordDelivery(const QString& key, const QString& operatorId, const QString& state) {
  history().recordDelivery(key, operatorId.trimmed(), state);  // a CHAR column pads it
}
