#include "data/RowWrite.h"

#include "data/EException.h"
#include "data/PinnedSchema.h"
#include "data/SqlDialect.h"
#include "data/SqlStatement.h"

namespace rowwrite {

void fail(const Target& t, const QString& what) { throw EDatabaseError(t.name + QStringLiteral(": ") + what); }

namespace {
int column(const Target& t, const QString& field) {
  for (int i = 0; i < t.fields.size(); ++i)
    if (t.fields[i].compare(field, Qt::CaseInsensitive) == 0)
      return i;
  return -1;
}
bool isSqlServer(const QSqlDatabase& db) { return db.driverName() == QLatin1String("QODBC"); }
}  // namespace

void post(const QSqlDatabase& db, const Target& t, bool insert, std::vector<QVariant>& buffer,
          const std::vector<char>& changed, const QVariant& storedKey) {
  if (t.table.isEmpty() || t.key.isEmpty())
    fail(t, QStringLiteral("Cannot modify a read-only dataset"));
  const int keyCol = column(t, t.key);
  QStringList cols;
  QVariantList vals;
  for (int c = 0; c < int(t.fields.size()); ++c) {
    // A default stands in for a value nobody typed, or one typed away (an emptied cell).
    const auto def = t.newRowDefaults.constFind(t.fields[c].toUpper());
    const bool useDefault = insert && def != t.newRowDefaults.cend() &&
                            (!changed[size_t(c)] || buffer[size_t(c)].isNull());
    if (useDefault)
      buffer[size_t(c)] = *def;
    if (changed[size_t(c)] || useDefault) {
      cols << t.fields[c];
      vals << buffer[size_t(c)];
    }
  }

  if (!insert) {
    if (cols.isEmpty())
      return;
    if (keyCol < 0)
      fail(t, QStringLiteral("Field '") + t.key + QStringLiteral("' not found"));
    QString sql = QStringLiteral("UPDATE ") + t.table + QStringLiteral(" SET ");
    for (int i = 0; i < cols.size(); ++i)
      sql += (i ? QStringLiteral(", ") : QString()) + cols[i] + QStringLiteral("=?");
    sql += QStringLiteral(" WHERE ") + t.key + QStringLiteral("=?");
    const sqlstatement::Result r = sqlstatement::run(db, sql, vals + QVariantList{storedKey});
    if (r.rowsAffected == 0)
      fail(t, QStringLiteral(
                  "Row cannot be located for updating. Some values may have been changed since it "
                  "was last read"));
    return;
  }

  const bool server = isSqlServer(db);
  const QString keyName = keyCol >= 0 ? t.fields[keyCol] : QString();
  QVariantList binds = vals;
  if (server && keyCol >= 0)
    binds << t.table << keyName;
  const sqlstatement::Result inserted = sqlstatement::run(
      db,
      SqlDialect::insertRow(server ? SqlDialect::Kind::SqlServer : SqlDialect::Kind::SQLite, t.table, cols,
                            keyName),
      binds);
  // Only the key column's own value: the row id or another column's identity would make
  // the new row stand for an older one, and a later edit or delete would hit that one.
  const QVariant id = keyCol >= 0 && !inserted.rows.isEmpty() ? inserted.rows.first().value(0) : QVariant();
  if (!id.isNull())
    buffer[size_t(keyCol)] = id;
  // Read the stored row back, so that defaults and triggers show as the database made them.
  if (keyCol >= 0 && !buffer[size_t(keyCol)].isNull()) {
    PinnedSchema pinned(db);
    try {
      const sqlstatement::Result stored = sqlstatement::run(
          db, QStringLiteral("SELECT * FROM ") + t.table + QStringLiteral(" WHERE ") + t.key + QStringLiteral("=?"),
          {buffer[size_t(keyCol)]});
      if (!stored.rows.isEmpty())
        for (qsizetype i = 0; i < stored.names.size(); ++i) {
          const int c = column(t, stored.names[i]);
          if (c >= 0)
            buffer[size_t(c)] = stored.rows.first().value(i);
        }
    } catch (const EDatabaseError&) {
      // The row is saved; it shows as typed until the list is read again.
    }
  }
}

void remove(const QSqlDatabase& db, const Target& t, const QVariant& keyValue) {
  if (t.table.isEmpty() || t.key.isEmpty())
    fail(t, QStringLiteral("Cannot modify a read-only dataset"));
  if (keyValue.isNull())
    fail(t, QStringLiteral("Row cannot be located for deleting: its field '") + t.key +
                QStringLiteral("' is empty"));
  sqlstatement::run(db, QStringLiteral("DELETE FROM ") + t.table + QStringLiteral(" WHERE ") + t.key +
                            QStringLiteral("=?"),
                    {keyValue});
}

}  // namespace rowwrite
