#pragma once
#include <QHash>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>
#include <vector>

// Writing one row of a list back to its table, by the row's key, with bound parameters: what
// Dataset and PagedDataset share. Errors raise EDatabaseError, their text led by the list's
// name ("tSMS: Row cannot be located for updating...").
namespace rowwrite {

struct Target {
  QString name;                             // the list's, for error texts
  QString table, key;                       // where rows are written, and how one is found
  QStringList fields;                       // the row's columns, in order
  QHash<QString, QVariant> newRowDefaults;  // upper-case field -> value
};

[[noreturn]] void fail(const Target& t, const QString& what);

// Writes an edited row (insert false: its changed cells, to the row whose key is storedKey) or
// a new one (every typed cell, and a default for a cell nobody typed or typed away). buffer
// gets the defaults it used and, for a new row, the values as the database stored them (its
// key read back, so that a later edit or delete finds it).
void post(const QSqlDatabase& db, const Target& t, bool insert, std::vector<QVariant>& buffer,
          const std::vector<char>& changed, const QVariant& storedKey);

// Deletes the row whose key is keyValue (the current row's, as stored).
void remove(const QSqlDatabase& db, const Target& t, const QVariant& keyValue);

}  // namespace rowwrite
