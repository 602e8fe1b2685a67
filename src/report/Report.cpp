#include "report/Report.h"

#include <QFileInfo>
#include <QMap>

#include "data/SmsParts.h"
#include "data/SqlStatement.h"
#include "data/TFDM.h"
#include "sending/DeliveryState.h"
#include "sending/Outbox.h"
#include "sending/SendRules.h"
#include "settings/Settings.h"

namespace report {

Counts& Counts::operator+=(const Counts& o) {
  queued += o.queued;
  sent += o.sent;
  delivered += o.delivered;
  awaiting += o.awaiting;
  undelivered += o.undelivered;
  refused += o.refused;
  unknown += o.unknown;
  held += o.held;
  parts += o.parts;
  return *this;
}

Period periodFor(PeriodChoice choice, const QDate& today, const QDate& from, const QDate& to) {
  switch (choice) {
    case PeriodChoice::Today: return {today, today};
    case PeriodChoice::Last7Days: return {today.addDays(-6), today};
    case PeriodChoice::Last30Days: return {today.addDays(-29), today};
    case PeriodChoice::Range: break;
  }
  return from <= to ? Period{from, to} : Period{to, from};
}

namespace {

bool sqlServer(const Source& s) { return s.dialect == SqlDialect::Kind::SqlServer; }

// One row per queue row of the period: its local day as yyyy-mm-dd, its kind, and the columns
// its state is read from. The date range stays a plain comparison of the column, so an index
// on it serves. SQLite keeps dates as text ("yyyy-mm-dd hh:mm:ss" or ISO with a "T"), both of
// which begin with the day and compare in order against a bare "yyyy-mm-dd".
QString periodRows(const Source& s, const QString& extra) {
  const QString& d = s.dateField;
  if (sqlServer(s))
    return QStringLiteral("SELECT CONVERT(char(10),") + d + QStringLiteral(",120) AS GUN,ISNULL(SMSTUR,N'') AS TUR") +
           extra + QStringLiteral(" FROM ") + s.table + QStringLiteral(" WITH (NOLOCK) WHERE ") + d +
           QStringLiteral(">=? AND ") + d + QStringLiteral("<?");
  return QStringLiteral("SELECT substr(") + d + QStringLiteral(",1,10) AS GUN,IFNULL(SMSTUR,'') AS TUR") + extra +
         QStringLiteral(" FROM ") + s.table + QStringLiteral(" WHERE ") + d + QStringLiteral(">=? AND ") + d +
         QStringLiteral("<?");
}

QVariantList periodBounds(const Source& s, const Period& p) {
  if (sqlServer(s))
    return {p.from.startOfDay(), p.to.addDays(1).startOfDay()};
  return {p.from.toString(Qt::ISODate), p.to.addDays(1).toString(Qt::ISODate)};
}

}  // namespace

QString countsStatement(const Source& s) {
  const QString& d = s.dateField;
  const QString& f = s.flagField;
  QString stateColumns;
  if (sqlServer(s))
    stateColumns = QStringLiteral(",CASE WHEN ") + f + QStringLiteral("=1 THEN 1 ELSE 0 END AS GONDERILDI") +
                   QStringLiteral(",CASE WHEN LTRIM(RTRIM(ISNULL(OPERATORSMSID,N'')))=N'' THEN 0 ELSE 1 END AS KIMLIK") +
                   // Untrimmed: the T-SQL engine's LTRIM/RTRIM return 8-bit text, which loses
                   // Turkish letters ("İLETİLEMEDİ"); blanks are trimmed when the answer is read.
                   QStringLiteral(",ISNULL(OPERATORSMSRESULT,N'') AS YANIT") +
                   QStringLiteral(",CASE WHEN ") + d + QStringLiteral(">? THEN 1 ELSE 0 END AS YENI");
  else
    stateColumns = QStringLiteral(",CASE WHEN ") + f + QStringLiteral("=1 THEN 1 ELSE 0 END AS GONDERILDI") +
                   QStringLiteral(",CASE WHEN TRIM(IFNULL(OPERATORSMSID,''))='' THEN 0 ELSE 1 END AS KIMLIK") +
                   QStringLiteral(",IFNULL(OPERATORSMSRESULT,'') AS YANIT") +
                   // datetime() only for the rows of the last two days: older ones are older as text too.
                   QStringLiteral(",CASE WHEN ") + d + QStringLiteral("<? THEN 0 WHEN datetime(") + d +
                   QStringLiteral(")>datetime(?) THEN 1 ELSE 0 END AS YENI");
  return QStringLiteral("SELECT GUN,TUR,GONDERILDI,KIMLIK,YANIT,YENI,COUNT(*) FROM (") + periodRows(s, stateColumns) +
         QStringLiteral(") R GROUP BY GUN,TUR,GONDERILDI,KIMLIK,YANIT,YENI");
}

QString partsStatement(const Source& s) { return periodRows(s, QStringLiteral(",") + s.messageField); }

Report build(const Source& s, const Period& period) {
  Report r;
  r.period = period;
  r.provider = s.providerName;
  QMap<QDate, Counts> days;
  QMap<QString, Counts> kinds;
  for (QDate d = period.from; d <= period.to; d = d.addDays(1))
    days.insert(d, Counts());

  const QDateTime askedSince = s.now.addDays(-1);
  QVariantList binds = periodBounds(s, period);
  if (sqlServer(s)) {
    binds.prepend(askedSince);
  } else {
    binds.prepend(askedSince.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    binds.prepend(askedSince.date().toString(Qt::ISODate));
  }
  const sqlstatement::Result grouped = sqlstatement::run(s.db, countsStatement(s), binds);
  for (const QVariantList& row : grouped.rows) {
    const QDate day = QDate::fromString(row.at(0).toString(), Qt::ISODate);
    const qint64 n = row.at(6).toLongLong();
    Counts c;
    c.queued = n;
    StoredDelivery stored;
    stored.sent = row.at(2).toInt() == 1;
    // Only empty or not counts for the state; any id stands for all of them.
    stored.operatorId = row.at(3).toInt() == 1 ? QStringLiteral("id") : QString();
    stored.operatorResult = row.at(4).toString();
    stored.recent = row.at(5).toInt() == 1;
    if (stored.sent) {
      c.sent = n;
      switch (deliveryState(stored, s.firma)) {
        case DeliveryState::Delivered: c.delivered = n; break;
        case DeliveryState::Awaiting: c.awaiting = n; break;
        case DeliveryState::Undelivered: c.undelivered = n; break;
        case DeliveryState::Refused: c.refused = n; break;
        default: c.unknown = n; break;
      }
    }
    if (day.isValid())
      days[day] += c;
    kinds[row.at(1).toString()] += c;
  }

  // Whether a text fits the GSM alphabet is not something SQL can tell on both engines, so
  // the texts are read, front to back, and only their part counts kept.
  // Rows come day by day and mostly of a few kinds: the last day and kind are kept at hand.
  QString lastDay, lastKind;
  Counts* dayCounts = nullptr;
  Counts* kindCounts = nullptr;
  sqlstatement::run(s.db, partsStatement(s), periodBounds(s, period), [&](QVariantList& row) {
    const qint64 parts = smsparts::partCount(row.at(2).toString());
    const QString day = row.at(0).toString();
    if (!dayCounts || day != lastDay) {
      lastDay = day;
      const QDate d = QDate::fromString(day, Qt::ISODate);
      dayCounts = d.isValid() && days.contains(d) ? &days[d] : nullptr;
    }
    if (dayCounts)
      dayCounts->parts += parts;
    const QString kind = row.at(1).toString();
    if (!kindCounts || kind != lastKind) {
      lastKind = kind;
      kindCounts = &kinds[kind];
    }
    kindCounts->parts += parts;
  });

  for (const QDateTime& h : s.held) {
    const QDate day = h.toLocalTime().date();
    if (day >= period.from && day <= period.to)
      days[day].held += 1;
  }

  for (auto it = days.cbegin(); it != days.cend(); ++it) {
    r.days.append({it.key(), QString(), it.value()});
    r.total += it.value();
  }
  for (auto it = kinds.cbegin(); it != kinds.cend(); ++it)
    r.kinds.append({QDate(), it.key(), it.value()});
  return r;
}

Source sourceOf(TFDM& dm, const QDateTime& now) {
  Source s;
  s.db = dm.DB();
  s.dialect = dm.dialect();
  s.table = dm.SMSTable;
  s.flagField = dm.DurumField;
  s.dateField = dm.TarihField;
  s.messageField = dm.MesajField;
  s.firma = dm.Firma;
  const QString yeni = dm.Firma == QLatin1String("2") && !dm.SettingsPath.isEmpty()
                           ? ReadIniValue(dm.SettingsPath, ini::FastSmsYeniVersiyon)
                           : QStringLiteral("0");
  const auto provider = sendrules::sendProvider(dm.Firma, yeni, dm.URLPostAktif);
  s.providerName = provider == sendrules::SendProvider::None ? dm.Firma : sendrules::providerName(provider);
  s.now = now;
  const QString journal = Outbox::defaultPath();
  if (QFileInfo(journal).isFile()) {
    Outbox box(journal);
    box.setQueue(Outbox::queueIdOf(dm.CurrentConnectionString, dm.SMSTable, dm.KeyField));
    for (const Outbox::Entry& e : box.held())
      s.held.append(e.started);
    box.close();
  }
  return s;
}

bool ensureDateIndex(TFDM& dm) {
  if (dm.dialect() != SqlDialect::Kind::SQLite)
    return false;
  const QSqlDatabase db = dm.DB();
  const auto exists = [&] {
    return !sqlstatement::run(db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='index' AND name='IX_SMS_GTARIH'"))
                .rows.isEmpty();
  };
  if (exists())
    return true;
  if (dm.SMSTable.compare(QLatin1String("SMS"), Qt::CaseInsensitive) != 0 ||
      dm.TarihField.compare(QLatin1String("GTARIH"), Qt::CaseInsensitive) != 0)
    return false;
  const auto rows = sqlstatement::run(db, QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' AND name='SMS'")).rows;
  const QString ours = SqlDialect::createTables(SqlDialect::Kind::SQLite).value(1);
  if (rows.isEmpty() || rows.first().value(0).toString().simplified() != ours.simplified())
    return false;
  sqlstatement::run(db, QStringLiteral("CREATE INDEX IF NOT EXISTS IX_SMS_GTARIH ON SMS(GTARIH)"));
  return exists();
}

namespace {

QByteArray field(const QString& text) {
  QByteArray b = text.toUtf8();
  // A kind comes from the hotel's queue table: one that begins as a formula would begin is
  // run by Excel as a formula when the file is opened. The apostrophe keeps it text.
  if (!b.isEmpty() && QByteArrayView("=+-@\t\r").contains(b.front()))
    b.prepend('\'');
  if (b.contains(';') || b.contains('"') || b.contains('\n') || b.contains('\r')) {
    b.replace("\"", "\"\"");
    b = '"' + b + '"';
  }
  return b;
}

QByteArray line(const QStringList& fields) {
  QByteArray out;
  for (qsizetype i = 0; i < fields.size(); ++i) {
    if (i)
      out += ';';
    out += field(fields[i]);
  }
  return out + "\r\n";
}

QStringList numbers(const Counts& c) {
  QStringList out;
  for (qint64 n : {c.queued, c.sent, c.delivered, c.refused, c.undelivered, c.unknown, c.awaiting, c.held, c.parts})
    out << QString::number(n);
  return out;
}

}  // namespace

QByteArray toCsv(const Report& r) {
  QByteArray out("\xEF\xBB\xBF");
  out += line({QStringLiteral("Satır"), QStringLiteral("Tarih"), QStringLiteral("Tür"), QStringLiteral("Sağlayıcı"),
               QStringLiteral("Kuyruğa alınan"), QStringLiteral("Gönderilen"), QStringLiteral("İletildi"),
               QStringLiteral("Ret"), QStringLiteral("İletilemedi"), QStringLiteral("Belirsiz"),
               QStringLiteral("Bekliyor"), QStringLiteral("Bekletilen"), QStringLiteral("SMS (parça)")});
  const QString dateFormat = QStringLiteral("dd.MM.yyyy");
  for (const Line& l : r.days)
    out += line(QStringList{QStringLiteral("Gün"), l.day.toString(dateFormat), QString(), r.provider} + numbers(l.counts));
  for (const Line& l : r.kinds)
    out += line(QStringList{QStringLiteral("Tür"), QString(), l.kind, r.provider} + numbers(l.counts));
  out += line(QStringList{QStringLiteral("Toplam"),
                          r.period.from.toString(dateFormat) + QStringLiteral(" - ") + r.period.to.toString(dateFormat),
                          QString(), r.provider} +
              numbers(r.total));
  return out;
}

}  // namespace report
