#pragma once
#include <QString>
#include <QStringList>

// The program's own schema statements and the status query differ by database; everything
// else is common SQL. SQL Server gets its T-SQL texts exactly; SQLite gets statements with
// the same effect.
namespace SqlDialect {

enum class Kind { SqlServer, SQLite };

// Step 3: the guarded table block, in order (DTSMSJOBS first, then SMS).
QStringList createTables(Kind kind);
// Steps 4 and 5: each view as one guarded batch on SQL Server. On SQLite the plain
// CREATE VIEW: SQLite has no batches and accepts a view over missing tables, so the caller
// tests for the object first and checks the view compiles after creating it.
QString createViewResSms(Kind kind);
QString createViewSmsRapor(Kind kind);
// Step 6: the five column statements, then the GTARIH default. On SQLite, which has no
// IF NOT EXISTS for columns or defaults, these are the bare ALTER TABLE texts and the
// DF_SMS_GTARIH trigger; the caller runs each only when addedColumns()/the table says so.
QStringList columnStatements(Kind kind);

// SQLite's stand-in for the DF_SMS_GTARIH default on a table that exists already (SQLite
// cannot add a default to a column): an AFTER INSERT trigger that fills GTARIH when the
// writer left it out. It finds the new row by its row id, or, for a table WITHOUT ROWID, by
// the primary key columns given in keyColumns.
QString sqliteGtarihTrigger(const QStringList& keyColumns = {});
// An SQLite identifier in double quotes, inner quotes doubled.
QString sqliteQuoted(const QString& name);
// The character length a declared column type gives ("nvarchar(100)" gives 100); -1 for none.
// No regular expression: it runs on the list's reader thread too, and a regular expression
// used there leaves a thread-local JIT stack that Wine's thread exit trips over.
int declaredLength(const QString& type);

// A new row of table with the given columns ("?" placeholders, in order; none: the table's
// defaults). The statement hands back one value, that of keyField as the database stored it
// (NULL when it cannot tell): SQLite returns that very column; SQL Server returns the
// row's identity only when keyField is the identity column (its two trailing placeholders
// take the table and key names), since SCOPE_IDENTITY() belongs to that column alone. An
// empty keyField hands back nothing.
QString insertRow(Kind kind, const QString& table, const QStringList& columns,
                  const QString& keyField);

struct AddedColumn {
  const char* name;
  const char* type;
};
// The five columns step 6 adds to SMS when missing, in order.
const AddedColumn* addedColumns();
constexpr int addedColumnCount = 5;

}  // namespace SqlDialect
