#pragma once
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

// Statements on the program's connection. On ODBC (SQL Server) every statement gets a query
// time-out, the 30 seconds ADO gave every command, so one held by a hotel lock ends in an
// error instead of freezing the window. Other drivers are left as they are (SQLite waits for
// a lock by its busy time-out).
namespace sqlstatement {

constexpr int kQueryTimeoutSeconds = 30;

// What a statement gave: the columns and every row of its first result that has columns,
// and the rows the statement changed (-1 when unknown).
struct Result {
  QStringList names;
  QList<int> lengths;  // declared character length of each column; -1 unknown or unlimited
  QList<QMetaType::Type> types;  // what each column's values read as (ODBC: from the column's type)
  QList<QVariantList> rows;
  qint64 rowsAffected = -1;
  QString table;  // SQLite: the table the first column comes from, where it says
};

// Runs one statement (on SQL Server also a batch) with values bound to its "?" placeholders
// in order, reads its rows front to back and, on ODBC, the batch to its end. Raises
// EDatabaseError with the driver's text.
//
// On ODBC the statement runs through the driver directly rather than through Qt's ODBC
// driver: that one binds every text value as an 8-bit string when the driver is FreeTDS, so
// a Turkish letter the server's code page lacks fails the statement (and FreeTDS leaves the
// connection unusable after it); here texts go as Unicode, whatever the driver. Statements
// are forward-only (a static cursor would cost server cursors and extra round trips) and
// time out after kQueryTimeoutSeconds.
Result run(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});

// The same, each row handed to onRow as it is read instead of being kept in the result (a
// large set is then held once, by its reader). The row's cells may be moved from.
using RowSink = std::function<void(QVariantList& row)>;
Result run(const QSqlDatabase& db, const QString& sql, const QVariantList& values, const RowSink& onRow);

// Runs a text command, its results read and dropped. On ODBC it runs on a statement of its
// own, with the time-out, and every result of a batch is read before the statement is freed:
// SQL Server would cancel the rest of a batch whose results are dropped. The first error of
// the batch raises EDatabaseError once the batch has run.
void execText(const QSqlDatabase& db, const QString& sql);

}  // namespace sqlstatement
