#pragma once
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

// Statements on the program's connection. On ODBC (SQL Server) every statement gets a query
// time-out, the 30 seconds ADO gave every command, so one held by a hotel lock ends in an
// error instead of freezing the window. Other drivers are left as they are (SQLite waits for
// a lock by its busy time-out).
namespace sqlstatement {

constexpr int kQueryTimeoutSeconds = 30;

// QSqlQuery::prepare for a result read once, front to back, with the time-out on an ODBC
// statement. Forward-only: Qt's ODBC driver otherwise asks for a static cursor, which a SQL
// Server driver serves through server cursors (sp_cursor calls) at extra round trips, and
// which FreeTDS against other TDS servers cannot serve at all. Nothing in the program needs
// a scrollable cursor: datasets read their rows into memory.
bool prepare(QSqlQuery& q, const QString& sql);

// After q ran a batch on ODBC: reads (and drops) its remaining results, so the server runs
// the batch to its end, and raises EDatabaseError with the first error a later statement of
// the batch gave. Nothing on other drivers.
void finishBatch(QSqlQuery& q);

// Runs a text command, its results read and dropped. On ODBC it runs on a statement of its
// own, with the time-out, and every result of a batch is read before the statement is freed:
// SQL Server would cancel the rest of a batch whose results are dropped. The first error of
// the batch raises EDatabaseError once the batch has run.
void execText(const QSqlDatabase& db, const QString& sql);

}  // namespace sqlstatement
