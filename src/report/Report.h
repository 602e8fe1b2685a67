#pragma once
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include "data/SqlDialect.h"

class TFDM;

// How the hotel's messages fared over a period, per day and per message kind (SMSTUR), from
// what the queue table keeps and the journal's held-back messages. The queue table does not
// record which provider sent a row: every row is counted under the provider the settings
// name now.
namespace report {

struct Period {
  QDate from, to;  // both included; local days
};
enum class PeriodChoice { Today, Last7Days, Last30Days, Range };
// The period a choice means on a given day (Range: from..to as given, swapped when reversed).
Period periodFor(PeriodChoice choice, const QDate& today, const QDate& from = {}, const QDate& to = {});

struct Counts {
  qint64 queued = 0;       // rows dated in the day
  qint64 sent = 0;         // of those, marked sent
  qint64 delivered = 0;    // states of the sent ones (DeliveryState)
  qint64 awaiting = 0;
  qint64 undelivered = 0;
  qint64 refused = 0;
  qint64 unknown = 0;
  qint64 held = 0;         // held back by the journal (not yet sent), by the day they were held
  qint64 parts = 0;        // SMS parts of all queued messages (smsparts)
  Counts& operator+=(const Counts& o);
  bool operator==(const Counts&) const = default;
};

struct Line {
  QDate day;      // day lines
  QString kind;   // kind lines ("" for rows without SMSTUR)
  Counts counts;
};

struct Report {
  Period period;
  QString provider;    // the settings' provider, named
  QList<Line> days;    // every day of the period in order, empty days included
  QList<Line> kinds;   // kinds that occur, by name
  Counts total;
};

// Where a report reads from.
struct Source {
  QSqlDatabase db;
  SqlDialect::Kind dialect = SqlDialect::Kind::SQLite;
  QString table, flagField, dateField, messageField;
  QString firma;          // "SMS Firma ...": how states are read (deliveryState)
  QString providerName;   // shown
  QDateTime now;          // whether the status check still asks about a row
  QList<QDateTime> held;  // when each message held back by the journal was held
};

// The report's statements: the grouped counts, and the dates, kinds and texts whose parts are
// counted. Placeholders: the moment a row must be newer than to be still asked about (counts
// only; on SQLite its day first, then the moment), then the period's start and end (end
// excluded).
QString countsStatement(const Source& s);
QString partsStatement(const Source& s);

// Two statements on the queue table: the counts grouped by day, kind and the stored state
// columns, and the texts for the part counts (read front to back, nothing kept per row).
// Raises EDatabaseError.
Report build(const Source& source, const Period& period);

// The source for the program's settings and connection, with the held-back messages of the
// journal beside the program (not created when there is none).
Source sourceOf(TFDM& dm, const QDateTime& now);

// The index the date range needs on SQLite (IX_SMS_GTARIH on SMS(GTARIH)), made only on the
// table this program created (named SMS, with exactly the columns and constraints of its own
// CREATE TABLE): a hotel's table is never changed. True when the index exists afterwards.
bool ensureDateIndex(TFDM& dm);

// The report as a CSV file that Excel in Turkish opens as is: UTF-8 with a byte order mark,
// ";" between fields, CRLF line ends, dates dd.mm.yyyy, fields quoted as RFC 4180 says.
QByteArray toCsv(const Report& r);

}  // namespace report
