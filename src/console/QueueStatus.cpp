/*
 * Builds and runs the queue counts behind --status and turns them into report lines.
 * readQueueCounts counts unsent rows first and stops there when no date column is set, leaving
 * today's counts at zero and the oldest date empty; queueStatusLines checks the same setting and
 * reports those figures as unknown. Today is bound as a half-open range from the start of today to
 * the start of tomorrow: on SQLite as text in datetime()'s form, elsewhere as date-time values. A
 * refusal count is read only for providers that store a message id.
 */
#include "console/QueueStatus.h"

#include <QSqlQuery>

#include "data/SqlError.h"
#include "data/SqlStatement.h"
#include "data/TFDM.h"
#include "sending/BatchProgress.h"

namespace console {

namespace statussql {

namespace {
// SQLite keeps dates as text in more than one form ("2025-06-01 10:00:00", ISO with a "T"):
// datetime() brings them to one form before they are compared.
QString dateExpr(SqlDialect::Kind kind, const QString& date) {
  return kind == SqlDialect::Kind::SQLite ? QStringLiteral("datetime(") + date + u')' : date;
}
QString todayRange(SqlDialect::Kind kind, const QString& date) {
  const QString d = dateExpr(kind, date);
  // Half-open: a row dated exactly at tomorrow's midnight counts for tomorrow.
  return d + QStringLiteral(">=? AND ") + d + QStringLiteral("<?");
}
}  // namespace

QString unsent(SqlDialect::Kind, const QString& table, const QString& flag) {
  // A row whose flag is NULL matches neither this count nor the sent counts.
  return QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE ") + flag + QStringLiteral("=0");
}

QString sentBetween(SqlDialect::Kind kind, const QString& table, const QString& flag, const QString& date) {
  return QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE ") + flag +
         QStringLiteral("=1 AND ") + todayRange(kind, date);
}

QString refusedBetween(SqlDialect::Kind kind, const QString& table, const QString& flag, const QString& date) {
  // COALESCE makes a NULL id and an empty one alike, so both count as refused.
  return sentBetween(kind, table, flag, date) + QStringLiteral(" AND COALESCE(OPERATORSMSID,'')=''");
}

QString oldestUnsent(SqlDialect::Kind kind, const QString& table, const QString& flag, const QString& date) {
  // On SQLite the minimum is taken over the normalised text, so rows stored in different forms
  // compare in one order.
  return QStringLiteral("SELECT MIN(") + dateExpr(kind, date) + QStringLiteral(") FROM ") + table +
         QStringLiteral(" WHERE ") + flag + QStringLiteral("=0");
}

}  // namespace statussql

namespace {

QVariant scalar(const QSqlDatabase& db, const QString& sql, const QVariantList& binds = {}) {
  const sqlstatement::Result r = sqlstatement::run(db, sql, binds);
  // A null QVariant when the statement yields no row.
  return r.rows.isEmpty() ? QVariant() : r.rows.first().value(0);
}

bool storesMessageId(sendrules::SendProvider p) {
  using sendrules::SendProvider;
  return p == SendProvider::FastApi || p == SendProvider::Turkcell || p == SendProvider::DataPort ||
         p == SendProvider::TTMesaj;
}

}  // namespace

QueueCounts readQueueCounts(TFDM& dm, sendrules::SendProvider provider, const QDateTime& now) {
  const QSqlDatabase db = dm.DB();
  const SqlDialect::Kind kind = dm.dialect();
  QueueCounts c;
  // A null count converts to 0.
  c.unsent = scalar(db, statussql::unsent(kind, dm.SMSTable, dm.DurumField)).toLongLong();
  if (dm.TarihField.isEmpty())
    return c;
  const QDateTime start = now.date().startOfDay();
  // The start of the next date, not start plus 24 hours, so a day of 23 or 25 hours is still
  // covered.
  const QDateTime end = now.date().addDays(1).startOfDay();
  QVariantList today;
  if (kind == SqlDialect::Kind::SQLite)
    today = {start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), end.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))};
  else
    today = {start, end};
  c.sentToday = scalar(db, statussql::sentBetween(kind, dm.SMSTable, dm.DurumField, dm.TarihField), today)
                    .toLongLong();
  if (storesMessageId(provider))
    c.refusedToday =
        scalar(db, statussql::refusedBetween(kind, dm.SMSTable, dm.DurumField, dm.TarihField), today)
            .toLongLong();
  const QVariant oldest = scalar(db, statussql::oldestUnsent(kind, dm.SMSTable, dm.DurumField, dm.TarihField));
  // MIN gives NULL when no row is unsent.
  if (!oldest.isNull()) {
    QDateTime at = oldest.toDateTime();
    if (!at.isValid())
      at = QDateTime::fromString(oldest.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (at.isValid())
      c.oldestUnsent = at;
  }
  return c;
}

QString ageText(qint64 seconds) { return batchprogress::durationText(seconds); }

QStringList queueStatusLines(const TFDM& dm, const QueueCounts& c, const QDateTime& now) {
  QStringList out;
  out << QStringLiteral("Kuyruk tablosu:            ") + dm.SMSTable;
  out << QStringLiteral("Gönderilmemiş:             ") + QString::number(c.unsent);
  if (dm.TarihField.isEmpty()) {
    out << QStringLiteral("Bugün gönderilen:          bilinmiyor (tarih sütunu ayarı boş)");
    return out;
  }
  out << QStringLiteral("Bugün gönderilen:          ") + QString::number(c.sentToday);
  out << QStringLiteral("Bugün ret yanıtı:          ") +
             (c.refusedToday ? QString::number(*c.refusedToday)
                             : QStringLiteral("bilinmiyor (bu sağlayıcının yanıtından ret anlaşılmaz)"));
  // Checked first, so "yok" is reported whenever the unsent count is zero.
  if (c.unsent == 0)
    out << QStringLiteral("En eski gönderilmemiş:     yok");
  else if (!c.oldestUnsent)
    out << QStringLiteral("En eski gönderilmemiş:     tarihi yok");
  else
    out << QStringLiteral("En eski gönderilmemiş:     ") + ageText(c.oldestUnsent->secsTo(now)) +
               QStringLiteral(" önce (") + c.oldestUnsent->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
               u')';
  return out;
}

}  // namespace console
