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

// QSqlQuery::prepare, with the time-out on an ODBC statement.
bool prepare(QSqlQuery& q, const QString& sql);

// Runs a text command, its results read and dropped. On ODBC it runs on a statement of its
// own, with the time-out, and every result of a batch is read before the statement is freed:
// SQL Server would cancel the rest of a batch whose results are dropped. The first error of
// the batch raises EDatabaseError once the batch has run.
void execText(const QSqlDatabase& db, const QString& sql);

}  // namespace sqlstatement
