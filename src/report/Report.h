#pragma once
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include "data/SqlDialect.h"

class TFDM;

// How the hotel's messages fared over a period, per day, per message kind (SMSTUR) and per
// provider, from the send history where it has the messages, and from what the queue table
// keeps where it has not (messages sent before the history began, or that it lost): those
// are counted under the provider the settings name now, without times. Held-back messages
// come from the journal.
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
  qint64 held = 0;         // held back by the journal (not yet sent), by their row's day
  qint64 parts = 0;        // SMS parts of all queued messages (smsparts)
  qint64 resent = 0;       // sent, after at least one send whose outcome was unknown (history)
  Counts& operator+=(const Counts& o);
  bool operator==(const Counts&) const = default;
};

// Seconds between two moments of the messages the history timed, as nearest-rank
// percentiles (the value below which half, or 95 in 100, of them lie; always one that
// occurred).
struct Durations {
  qint64 count = 0;    // messages timed
  qint64 median = -1;  // -1: none timed
  qint64 p95 = -1;
  bool operator==(const Durations&) const = default;
};

struct Line {
  QDate day;         // day lines
  QString kind;      // kind lines ("" for rows without SMSTUR)
  Counts counts;
  QString provider;  // provider lines
  Durations waited;  // queued -> sent
  Durations took;    // sent -> delivered (when the delivery state came)
  QStringList sentBy;  // the providers that sent the line's messages, by name
};

struct Report {
  Period period;
  QString provider;    // the settings' provider, named
  QList<Line> days;    // every day of the period in order, empty days included
  QList<Line> kinds;   // kinds that occur, by name
  QList<Line> byProvider;  // providers that sent in the period, by name
  Counts total;
  Durations waited, took;
  QStringList sentBy;
  // The first day of the period counted from the send history (invalid: none was).
  QDate historyFrom;
  // Why the send history could not be read (the report then stands on the queue table).
  QString historyNote;
};

// A message the journal holds back: its row's key and when it was held.
struct HeldMessage {
  QString key;
  QDateTime heldAt;
};

// Where a report reads from.
struct Source {
  QSqlDatabase db;
  SqlDialect::Kind dialect = SqlDialect::Kind::SQLite;
  QString table, flagField, dateField, messageField, keyField;
  QString firma;          // "SMS Firma ...": how states are read (deliveryState)
  QString providerName;   // shown
  QDateTime now;          // whether the status check still asks about a row
  // Counted on their row's day and kind (on the day held when the row is not found).
  QList<HeldMessage> held;
  // The send history and the queue's name in it; an empty path reads none.
  QString historyPath, historyQueue;
};

// The report's statements: the grouped counts, and the dates, kinds and texts whose parts are
// counted. Placeholders: the moment a row must be newer than to be still asked about (counts
// only; on SQLite its day first, then the moment), then the period's start and end (end
// excluded).
QString countsStatement(const Source& s);
QString partsStatement(const Source& s);
// The unsent rows of the period, with their texts (the days the send history covers).
QString unsentStatement(const Source& s);

// Days the send history covers: its totals and durations, and from the queue table the count
// of rows per day and the unsent rows; a day whose sent rows the history does not all hold is
// read row by row and its rows missing from the history counted from their columns. Days
// before the history: two statements on the queue table, the counts grouped by day, kind and
// the stored state columns, and the texts for the part counts (read front to back, nothing
// kept per row). Raises EDatabaseError; a history that cannot be read only leaves a note.
Report build(const Source& source, const Period& period);

// The source for the program's settings and connection, with the held-back messages of the
// journal and the send history beside the program (neither created when there is none).
Source sourceOf(TFDM& dm, const QDateTime& now);

// The indexes the date range needs on SQLite: IX_SMS_GTARIH on SMS(GTARIH), and
// IX_SMS_GONDERILMEMIS on the dates of the unsent rows alone. Made only on the table this
// program created (named SMS, with exactly the columns and constraints of its own CREATE
// TABLE): a hotel's table is never changed. True when the date index exists afterwards.
bool ensureDateIndex(TFDM& dm);

// The report's test for a row not sent: anything but a flag of 1.
QString unsentCondition(const QString& flagField);

// The report as a CSV file that Excel in Turkish opens as is: UTF-8 with a byte order mark,
// ";" between fields, CRLF line ends, dates dd.mm.yyyy, fields quoted as RFC 4180 says.
QByteArray toCsv(const Report& r);

}  // namespace report
