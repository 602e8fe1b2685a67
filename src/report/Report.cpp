#include "report/Report.h"

#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSet>
#include <optional>

#include "data/EException.h"
#include "data/SmsParts.h"
#include "data/SqlStatement.h"
#include "data/TFDM.h"
#include "sending/DeliveryState.h"
#include "sending/Outbox.h"
#include "sending/SendHistory.h"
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
  resent += o.resent;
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

QString unsentCondition(const QString& flagField) {
  return QStringLiteral("(") + flagField + QStringLiteral("<>1 OR ") + flagField + QStringLiteral(" IS NULL)");
}

namespace {

QString sentColumn(const Source& s) {
  return QStringLiteral(",CASE WHEN ") + s.flagField + QStringLiteral("=1 THEN 1 ELSE 0 END AS GONDERILDI");
}

// The columns a row's state is read from (deliveryState): sent, has an id, the status answer,
// and whether the status check still asks (placeholders: see stateBinds).
QString stateColumns(const Source& s) {
  const QString& d = s.dateField;
  if (sqlServer(s))
    return sentColumn(s) +
           QStringLiteral(",CASE WHEN LTRIM(RTRIM(ISNULL(OPERATORSMSID,N'')))=N'' THEN 0 ELSE 1 END AS KIMLIK") +
           // Untrimmed: the T-SQL engine's LTRIM/RTRIM return 8-bit text, which loses
           // Turkish letters ("İLETİLEMEDİ"); blanks are trimmed when the answer is read.
           QStringLiteral(",ISNULL(OPERATORSMSRESULT,N'') AS YANIT") +
           QStringLiteral(",CASE WHEN ") + d + QStringLiteral(">? THEN 1 ELSE 0 END AS YENI");
  return sentColumn(s) + QStringLiteral(",CASE WHEN TRIM(IFNULL(OPERATORSMSID,''))='' THEN 0 ELSE 1 END AS KIMLIK") +
         QStringLiteral(",IFNULL(OPERATORSMSRESULT,'') AS YANIT") +
         // datetime() only for the rows of the last two days: older ones are older as text too.
         QStringLiteral(",CASE WHEN ") + d + QStringLiteral("<? THEN 0 WHEN datetime(") + d +
         QStringLiteral(")>datetime(?) THEN 1 ELSE 0 END AS YENI");
}

// The moment a row must be newer than to be still asked about, then the period.
QVariantList stateBinds(const Source& s, const Period& p) {
  const QDateTime askedSince = s.now.addDays(-1);
  QVariantList binds;
  if (sqlServer(s))
    binds << askedSince;
  else
    binds << askedSince.date().toString(Qt::ISODate) << askedSince.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  return binds + periodBounds(s, p);
}

// The state of n rows counted from their own columns, as the queue table keeps them.
Counts countedFromRow(const Source& s, qint64 n, bool sent, bool hasId, const QString& answer, bool recent) {
  Counts c;
  c.queued = n;
  if (!sent)
    return c;
  c.sent = n;
  StoredDelivery stored;
  stored.sent = true;
  // Only empty or not counts for the state; any id stands for all of them.
  stored.operatorId = hasId ? QStringLiteral("id") : QString();
  stored.operatorResult = answer;
  stored.recent = recent;
  switch (deliveryState(stored, s.firma)) {
    case DeliveryState::Delivered: c.delivered = n; break;
    case DeliveryState::Awaiting: c.awaiting = n; break;
    case DeliveryState::Undelivered: c.undelivered = n; break;
    case DeliveryState::Refused: c.refused = n; break;
    default: c.unknown = n; break;
  }
  return c;
}

// Seconds -> messages.
using Histogram = QMap<qint64, qint64>;

Durations durationsOf(const Histogram& h) {
  Durations d;
  for (qint64 n : h)
    d.count += n;
  if (d.count <= 0)
    return Durations();
  const qint64 medianRank = (d.count + 1) / 2;
  const qint64 p95Rank = (d.count * 95 + 99) / 100;
  qint64 seen = 0;
  for (auto it = h.cbegin(); it != h.cend(); ++it) {
    seen += it.value();
    if (d.median < 0 && seen >= medianRank)
      d.median = it.key();
    if (seen >= p95Rank) {
      d.p95 = it.key();
      break;
    }
  }
  return d;
}

void merge(Histogram& into, const Histogram& from) {
  for (auto it = from.cbegin(); it != from.cend(); ++it)
    into[it.key()] += it.value();
}

struct Tally {
  Counts counts;
  Histogram waited, took;
  QSet<QString> sentBy;
  Tally& operator+=(const Tally& o) {
    counts += o.counts;
    merge(waited, o.waited);
    merge(took, o.took);
    sentBy.unite(o.sentBy);
    return *this;
  }
};

QStringList names(const QSet<QString>& set) {
  QStringList out(set.begin(), set.end());
  out.sort();
  return out;
}

// What the send history says of the days it covers, read at once so that a history that
// fails halfway leaves nothing half counted.
struct FromHistory {
  QDate coveredFrom;
  QList<SendHistory::Reader::Total> totals, awaited;
  QList<SendHistory::Reader::Wait> waits;
  QHash<QDate, QSet<QString>> keys;  // of the days read row by row
};

class Builder {
 public:
  Builder(const Source& s, const Period& p) : m_s(s), m_period(p) {
    for (QDate d = p.from; d <= p.to; d = d.addDays(1))
      m_days.insert(d, Tally());
  }

  Report run() {
    std::optional<FromHistory> history;
    Period covered;
    // The unsent rows of the covered days, and of each day the rows the queue holds.
    struct Unsent {
      QString kind;
      qint64 parts;
    };
    QHash<QDate, QList<Unsent>> unsent;
    QMap<QDate, qint64> rowsOfDay;
    if (!m_s.historyPath.isEmpty() && !m_s.keyField.isEmpty()) {
      try {
        SendHistory::Reader reader(m_s.historyPath, m_s.historyQueue);
        const QDate from = reader.coveredFrom();
        if (from.isValid() && from <= m_period.to) {
          covered = {std::max(from, m_period.from), m_period.to};
          FromHistory h;
          h.coveredFrom = from;
          h.totals = reader.totals(covered.from, covered.to);
          h.waits = reader.waits(covered.from, covered.to);
          if (sendrules::statusProvider(m_s.firma) != sendrules::StatusProvider::None)
            h.awaited = reader.awaitedAfter(m_s.now.addDays(-1), covered.from, covered.to);
          rowsOfDay = dayCounts(covered);
          QString lastDay;
          QList<Unsent>* dayRows = nullptr;
          sqlstatement::run(m_s.db,
                            unsentStatement(m_s), periodBounds(m_s, covered), [&](QVariantList& row) {
                              // Rows come day by day: the day's list is kept at hand.
                              const QString day = row.at(0).toString();
                              if (!dayRows || day != lastDay) {
                                lastDay = day;
                                dayRows = &unsent[QDate::fromString(day, Qt::ISODate)];
                              }
                              dayRows->append({row.at(1).toString(), smsparts::partCount(row.at(2).toString())});
                            });
          QMap<QDate, qint64> recorded;
          for (const auto& t : h.totals)
            recorded[t.day] += t.messages;
          // A day whose sent rows the history does not all hold (sent before it began, by
          // another copy, while it could not be written) is read row by row.
          for (QDate d = covered.from; d <= covered.to; d = d.addDays(1)) {
            const qint64 sentRows = rowsOfDay.value(d) - unsent.value(d).size();
            if (sentRows != recorded.value(d))
              h.keys.insert(d, reader.keysOf(d));
          }
          history = std::move(h);
        }
      } catch (const EException& e) {
        if (dynamic_cast<const EDatabaseError*>(&e))
          throw;  // the queue table's
        m_note = e.message();
        history.reset();
      }
    }

    const Period before = history ? Period{m_period.from, covered.from.addDays(-1)} : m_period;
    if (before.from <= before.to)
      countFromQueue(before);
    if (history) {
      m_historyFrom = covered.from;
      countFromHistory(*history);
      for (QDate d = covered.from; d <= covered.to; d = d.addDays(1)) {
        if (history->keys.contains(d)) {
          countDayRowByRow(d, history->keys.value(d));
        } else {
          for (const Unsent& u : unsent.value(d)) {
            Counts c;
            c.queued = 1;
            c.parts = u.parts;
            add(d, u.kind, QString(), c);
          }
        }
      }
    }
    countHeld();
    return finish();
  }

 private:
  void add(const QDate& day, const QString& kind, const QString& provider, const Counts& c) {
    if (day.isValid() && m_days.contains(day)) {
      Tally& t = m_days[day];
      t.counts += c;
      if (!provider.isEmpty() && c.sent > 0)
        t.sentBy.insert(provider);
    }
    Tally& k = m_kinds[kind];
    k.counts += c;
    if (!provider.isEmpty() && c.sent > 0)
      k.sentBy.insert(provider);
    if (!provider.isEmpty()) {
      Tally& p = m_providers[provider];
      p.counts += c;
      p.sentBy.insert(provider);
    }
  }

  // Rows per day of the covered days: on SQLite one count per day, which its date index
  // answers without reading a row; on SQL Server one grouped statement.
  QMap<QDate, qint64> dayCounts(const Period& p) {
    QMap<QDate, qint64> out;
    const QString& d = m_s.dateField;
    if (sqlServer(m_s)) {
      const auto rows = sqlstatement::run(m_s.db,
                                          QStringLiteral("SELECT CONVERT(char(10),") + d + QStringLiteral(",120),COUNT(*) FROM ") +
                                              m_s.table + QStringLiteral(" WITH (NOLOCK) WHERE ") + d + QStringLiteral(">=? AND ") +
                                              d + QStringLiteral("<? GROUP BY CONVERT(char(10),") + d + QStringLiteral(",120)"),
                                          periodBounds(m_s, p))
                            .rows;
      for (const QVariantList& r : rows)
        out[QDate::fromString(r.at(0).toString(), Qt::ISODate)] += r.at(1).toLongLong();
      return out;
    }
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + m_s.table + QStringLiteral(" WHERE ") + d +
                        QStringLiteral(">=? AND ") + d + QStringLiteral("<?");
    for (QDate day = p.from; day <= p.to; day = day.addDays(1)) {
      const auto rows = sqlstatement::run(m_s.db, sql, periodBounds(m_s, {day, day})).rows;
      out[day] = rows.isEmpty() ? 0 : rows.first().value(0).toLongLong();
    }
    return out;
  }

  // Days before the history: the grouped counts and the part counts, as the queue keeps them.
  void countFromQueue(const Period& p) {
    const sqlstatement::Result grouped = sqlstatement::run(m_s.db, countsStatement(m_s), stateBinds(m_s, p));
    for (const QVariantList& row : grouped.rows) {
      const Counts c = countedFromRow(m_s, row.at(6).toLongLong(), row.at(2).toInt() == 1, row.at(3).toInt() == 1,
                                      row.at(4).toString(), row.at(5).toInt() == 1);
      add(QDate::fromString(row.at(0).toString(), Qt::ISODate), row.at(1).toString(),
          c.sent > 0 ? m_s.providerName : QString(), c);
    }

    // Whether a text fits the GSM alphabet is not something SQL can tell on both engines, so
    // the texts are read, front to back, and only their part counts kept.
    // Rows come day by day and mostly of a few kinds: the last day and kind are kept at hand.
    QString lastDay, lastKind;
    Counts* dayCounts = nullptr;
    Counts* kindCounts = nullptr;
    qint64 sentParts = 0;
    sqlstatement::run(m_s.db, partsStatement(m_s), periodBounds(m_s, p), [&](QVariantList& row) {
      const qint64 parts = smsparts::partCount(row.at(2).toString());
      const QString day = row.at(0).toString();
      if (!dayCounts || day != lastDay) {
        lastDay = day;
        const QDate d = QDate::fromString(day, Qt::ISODate);
        dayCounts = d.isValid() && m_days.contains(d) ? &m_days[d].counts : nullptr;
      }
      if (dayCounts)
        dayCounts->parts += parts;
      const QString kind = row.at(1).toString();
      if (!kindCounts || kind != lastKind) {
        lastKind = kind;
        kindCounts = &m_kinds[kind].counts;
      }
      kindCounts->parts += parts;
      if (row.at(3).toInt() == 1)
        sentParts += parts;
    });
    if (sentParts > 0)
      m_providers[m_s.providerName].counts.parts += sentParts;
  }

  void countFromHistory(const FromHistory& h) {
    using Outcome = SendHistory::Outcome;
    for (const auto& t : h.totals) {
      Counts c;
      c.queued = c.sent = t.messages;
      c.parts = t.parts;
      c.resent = t.resent;
      switch (t.outcome) {
        case Outcome::Delivered: c.delivered = t.messages; break;
        case Outcome::Undelivered: c.undelivered = t.messages; break;
        case Outcome::Refused: c.refused = t.messages; break;
        // Awaiting while the status check still asks (below), unknown after.
        case Outcome::NoStateYet:
        case Outcome::Unreadable:
        case Outcome::NoReport: c.unknown = t.messages; break;
      }
      add(t.day, t.kind, t.provider, c);
    }
    for (const auto& a : h.awaited) {
      Counts c;
      c.awaiting = a.messages;
      c.unknown = -a.messages;
      add(a.day, a.kind, a.provider, c);
    }
    for (const auto& w : h.waits) {
      const auto into = [&](Tally& t) {
        (w.measure == SendHistory::Measure::QueuedToSent ? t.waited : t.took)[w.seconds] += w.messages;
      };
      if (m_days.contains(w.day))
        into(m_days[w.day]);
      into(m_kinds[w.kind]);
      into(m_providers[w.provider]);
    }
  }

  // The rows of a day whose sent rows the history does not all hold: those it holds are
  // counted from it, the others from their columns.
  void countDayRowByRow(const QDate& day, const QSet<QString>& recorded) {
    const QString sql = periodRows(m_s, stateColumns(m_s) + QStringLiteral(",") + m_s.keyField + QStringLiteral(",") +
                                            m_s.messageField);
    sqlstatement::run(m_s.db, sql, stateBinds(m_s, {day, day}), [&](QVariantList& row) {
      if (recorded.contains(row.at(6).toString()))
        return;
      Counts c = countedFromRow(m_s, 1, row.at(2).toInt() == 1, row.at(3).toInt() == 1, row.at(4).toString(),
                                row.at(5).toInt() == 1);
      c.parts = smsparts::partCount(row.at(7).toString());
      add(day, row.at(1).toString(), c.sent > 0 ? m_s.providerName : QString(), c);
    });
  }

  // Held-back messages on their row's day and kind; a message whose row is not found counts on
  // the day it was held.
  void countHeld() {
    if (m_s.held.isEmpty())
      return;
    const QString& d = m_s.dateField;
    const QString sql =
        m_s.keyField.isEmpty()
            ? QString()
            : sqlServer(m_s)
                  ? QStringLiteral("SELECT CONVERT(char(10),") + d + QStringLiteral(",120),ISNULL(SMSTUR,N'') FROM ") +
                        m_s.table + QStringLiteral(" WITH (NOLOCK) WHERE ") + m_s.keyField + QStringLiteral("=?")
                  : QStringLiteral("SELECT substr(") + d + QStringLiteral(",1,10),IFNULL(SMSTUR,'') FROM ") + m_s.table +
                        QStringLiteral(" WHERE ") + m_s.keyField + QStringLiteral("=?");
    Counts one;
    one.held = 1;
    for (const HeldMessage& h : m_s.held) {
      QList<QVariantList> rows;
      if (!sql.isEmpty() && !h.key.isEmpty())
        rows = sqlstatement::run(m_s.db, sql, {h.key}).rows;
      if (!rows.isEmpty()) {
        const QDate day = QDate::fromString(rows.first().value(0).toString(), Qt::ISODate);
        if (day.isValid() && m_days.contains(day))
          add(day, rows.first().value(1).toString(), QString(), one);
        continue;
      }
      const QDate day = h.heldAt.toLocalTime().date();
      if (m_days.contains(day))
        m_days[day].counts += one;
    }
  }

  static Line lineOf(const Tally& t) {
    Line l;
    l.counts = t.counts;
    l.waited = durationsOf(t.waited);
    l.took = durationsOf(t.took);
    l.sentBy = names(t.sentBy);
    return l;
  }

  Report finish() {
    Report r;
    r.period = m_period;
    r.provider = m_s.providerName;
    r.historyFrom = m_historyFrom;
    r.historyNote = m_note;
    Tally total;
    for (auto it = m_days.cbegin(); it != m_days.cend(); ++it) {
      Line l = lineOf(it.value());
      l.day = it.key();
      r.days.append(l);
      total += it.value();
    }
    for (auto it = m_kinds.cbegin(); it != m_kinds.cend(); ++it) {
      Line l = lineOf(it.value());
      l.kind = it.key();
      r.kinds.append(l);
    }
    for (auto it = m_providers.cbegin(); it != m_providers.cend(); ++it) {
      if (it.value().counts.sent == 0)
        continue;
      Line l = lineOf(it.value());
      l.provider = it.key();
      r.byProvider.append(l);
    }
    r.total = total.counts;
    r.waited = durationsOf(total.waited);
    r.took = durationsOf(total.took);
    r.sentBy = names(total.sentBy);
    return r;
  }

  const Source& m_s;
  Period m_period;
  QMap<QDate, Tally> m_days;
  QMap<QString, Tally> m_kinds;
  QMap<QString, Tally> m_providers;
  QDate m_historyFrom;
  QString m_note;
};

}  // namespace

QString countsStatement(const Source& s) {
  return QStringLiteral("SELECT GUN,TUR,GONDERILDI,KIMLIK,YANIT,YENI,COUNT(*) FROM (") + periodRows(s, stateColumns(s)) +
         QStringLiteral(") R GROUP BY GUN,TUR,GONDERILDI,KIMLIK,YANIT,YENI");
}

QString unsentStatement(const Source& s) {
  return periodRows(s, QStringLiteral(",") + s.messageField) + QStringLiteral(" AND ") + unsentCondition(s.flagField);
}

QString partsStatement(const Source& s) {
  return periodRows(s, QStringLiteral(",") + s.messageField + sentColumn(s));
}

Report build(const Source& s, const Period& period) { return Builder(s, period).run(); }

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
  s.keyField = dm.KeyField;
  const QString queue = Outbox::queueIdOf(dm.CurrentConnectionString, dm.SMSTable, dm.KeyField);
  const QString journal = Outbox::defaultPath();
  if (QFileInfo(journal).isFile()) {
    Outbox box(journal);
    box.setQueue(queue);
    for (const Outbox::Entry& e : box.held())
      s.held.append({e.key, e.started});
    box.close();
  }
  if (QFileInfo(SendHistory::defaultPath()).isFile()) {
    s.historyPath = SendHistory::defaultPath();
    s.historyQueue = queue;
  }
  return s;
}

bool ensureDateIndex(TFDM& dm) {
  if (dm.dialect() != SqlDialect::Kind::SQLite)
    return false;
  const QSqlDatabase db = dm.DB();
  const auto exists = [&](const char* name) {
    return !sqlstatement::run(db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='index' AND name=?"),
                              {QString::fromLatin1(name)})
                .rows.isEmpty();
  };
  if (exists("IX_SMS_GTARIH") && exists("IX_SMS_GONDERILMEMIS"))
    return true;
  if (dm.SMSTable.compare(QLatin1String("SMS"), Qt::CaseInsensitive) != 0 ||
      dm.TarihField.compare(QLatin1String("GTARIH"), Qt::CaseInsensitive) != 0 ||
      dm.DurumField.compare(QLatin1String("DURUM"), Qt::CaseInsensitive) != 0)
    return exists("IX_SMS_GTARIH");
  const auto rows = sqlstatement::run(db, QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' AND name='SMS'")).rows;
  const QString ours = SqlDialect::createTables(SqlDialect::Kind::SQLite).value(1);
  if (rows.isEmpty() || rows.first().value(0).toString().simplified() != ours.simplified())
    return exists("IX_SMS_GTARIH");
  sqlstatement::run(db, QStringLiteral("CREATE INDEX IF NOT EXISTS IX_SMS_GTARIH ON SMS(GTARIH)"));
  // The unsent rows alone, which the report reads one by one where the send history has
  // counted the sent ones. Its condition is the report's own, word for word: SQLite uses a
  // partial index only for a query that says the same.
  sqlstatement::run(db, QStringLiteral("CREATE INDEX IF NOT EXISTS IX_SMS_GONDERILMEMIS ON SMS(GTARIH) WHERE ") +
                            unsentCondition(QStringLiteral("DURUM")));
  return exists("IX_SMS_GTARIH");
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

// The columns added after the first ones: resends and the two durations (empty: none timed).
QStringList added(const Counts& c, const Durations& waited, const Durations& took) {
  const auto seconds = [](qint64 v) { return v < 0 ? QString() : QString::number(v); };
  return {QString::number(c.resent), seconds(waited.median), seconds(waited.p95), seconds(took.median),
          seconds(took.p95)};
}

QString sentBy(const Report& r, const QStringList& names) {
  return names.isEmpty() ? r.provider : names.join(QStringLiteral(", "));
}

}  // namespace

QByteArray toCsv(const Report& r) {
  QByteArray out("\xEF\xBB\xBF");
  out += line({QStringLiteral("Satır"), QStringLiteral("Tarih"), QStringLiteral("Tür"), QStringLiteral("Sağlayıcı"),
               QStringLiteral("Kuyruğa alınan"), QStringLiteral("Gönderilen"), QStringLiteral("İletildi"),
               QStringLiteral("Ret"), QStringLiteral("İletilemedi"), QStringLiteral("Belirsiz"),
               QStringLiteral("Bekliyor"), QStringLiteral("Bekletilen"), QStringLiteral("SMS (parça)"),
               QStringLiteral("Yeniden gönderilen"), QStringLiteral("Kuyruktan gönderime medyan (sn)"),
               QStringLiteral("Kuyruktan gönderime %95 (sn)"), QStringLiteral("Gönderimden teslime medyan (sn)"),
               QStringLiteral("Gönderimden teslime %95 (sn)")});
  const QString dateFormat = QStringLiteral("dd.MM.yyyy");
  const QString period =
      r.period.from.toString(dateFormat) + QStringLiteral(" - ") + r.period.to.toString(dateFormat);
  for (const Line& l : r.days)
    out += line(QStringList{QStringLiteral("Gün"), l.day.toString(dateFormat), QString(), sentBy(r, l.sentBy)} +
                numbers(l.counts) + added(l.counts, l.waited, l.took));
  for (const Line& l : r.kinds)
    out += line(QStringList{QStringLiteral("Tür"), QString(), l.kind, sentBy(r, l.sentBy)} + numbers(l.counts) +
                added(l.counts, l.waited, l.took));
  for (const Line& l : r.byProvider)
    out += line(QStringList{QStringLiteral("Sağlayıcı"), period, QString(), l.provider} + numbers(l.counts) +
                added(l.counts, l.waited, l.took));
  out += line(QStringList{QStringLiteral("Toplam"), period, QString(), sentBy(r, r.sentBy)} + numbers(r.total) +
              added(r.total, r.waited, r.took));
  return out;
}

}  // namespace report
