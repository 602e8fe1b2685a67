#pragma once
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariantList>

#include "data/SqlDialect.h"

// The statements a paged list runs: how many rows it lists, and one page of them in its
// order, with the operator's filters. Pure: no connection, so tests read them as a table.
//
// The order is total (the key, and on SQLite the row id, break every tie), so page after
// page meets every row once whatever the sort column holds. Values typed by the operator go
// in as bound parameters; column names the result gave are quoted; the table, its
// condition and the key are the settings' and go in as written, as everywhere else.
namespace pagequery {

// Text folded for the filter row: letter case folded, and the four Turkish i letters
// (İ, i, I, ı) taken as one, so "KAPALI" finds "kapalı" and "SAYIN" finds "Sayın".
QString foldForFilter(const QString& text);

// The filter text as a LIKE pattern that finds it anywhere, every character literal. SQLite:
// "%", "_" and the escape character "\" itself escaped with "\" (the statement says
// ESCAPE '\'). SQL Server: "%", "_" and "[" each in brackets, its own literal form ("[%]"),
// which the T-SQL engine honours where it ignores an ESCAPE clause.
QString containsPattern(SqlDialect::Kind kind, const QString& folded);

// What a column holds, as far as the statements care (SQL Server needs casts for some).
enum class ColumnKind { Other, Text, LongText, Number, Date, Binary };

struct Filter {
  QString column;  // a result column name
  QString text;    // as typed
};

struct Spec {
  SqlDialect::Kind kind = SqlDialect::Kind::SQLite;
  QString table;      // as written in the settings
  QString condition;  // as written, e.g. "DURUM=0"
  QString key;        // as written; empty: none
  QString sortColumn; // a result column name; empty: the key's order
  bool descending = false;
  QList<Filter> filters;  // empty texts are left out
  // SQL Server: column kinds by upper-case name (long texts cannot be ordered as they are,
  // dates and numbers are matched as text).
  QHash<QString, ColumnKind> kinds;
  // SQLite: the table has row ids, which break ties and carry the page's join.
  bool rowid = false;
};

struct Statement {
  QString sql;
  QVariantList values;
};

// SELECT COUNT(*) of the rows the list shows.
Statement count(const Spec& spec);
// Rows offset .. offset+limit-1 of the list in its order; reversed: the same rows counted from
// the end of the list (the order turned round), which a page near the end reads far faster.
// On SQL Server the rows carry one more column at the end, kRowNumberColumn.
Statement page(const Spec& spec, qint64 offset, int limit, bool reversed = false);
// The row-number column SQL Server's page adds (dropped by the reader).
inline constexpr const char* kRowNumberColumn = "ULAKHAN_SIRA";

// A column name in the dialect's quotes.
QString quoted(SqlDialect::Kind kind, const QString& name);

}  // namespace pagequery
