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
// Steps 4 and 5: each view as one guarded batch.
QString createViewResSms(Kind kind);
QString createViewSmsRapor(Kind kind);
// Step 6: the five column statements, then the GTARIH default (SQLite: a trigger).
QStringList columnStatements(Kind kind);

}  // namespace SqlDialect
