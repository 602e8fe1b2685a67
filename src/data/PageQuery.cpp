#include "data/PageQuery.h"

#include <QSet>
#include <QStringList>

namespace pagequery {

QString foldForFilter(const QString& text) {
  QString out = text;
  for (QChar& c : out)
    if (c == u'\u0130' || c == u'\u0131') c = u'i';  // İ and ı; I and i fold below
  return out.toCaseFolded();
}

QString containsPattern(SqlDialect::Kind kind, const QString& folded) {
  QString out = QStringLiteral("%");
  out.reserve(folded.size() * 3 + 2);
  for (const QChar c : folded) {
    if (kind == SqlDialect::Kind::SqlServer) {
      if (c == u'%' || c == u'_' || c == u'[') {
        out += u'[';
        out += c;
        out += u']';
        continue;
      }
    } else if (c == u'\\' || c == u'%' || c == u'_') {
      out += u'\\';
    }
    out += c;
  }
  out += u'%';
  return out;
}

QString quoted(SqlDialect::Kind kind, const QString& name) {
  if (kind == SqlDialect::Kind::SQLite)
    return SqlDialect::sqliteQuoted(name);
  QString inner = name;
  inner.replace(QLatin1Char(']'), QLatin1String("]]"));
  return QLatin1Char('[') + inner + QLatin1Char(']');
}

namespace {

bool sqlServer(const Spec& s) { return s.kind == SqlDialect::Kind::SqlServer; }

ColumnKind kindOf(const Spec& s, const QString& column) {
  return s.kinds.value(column.toUpper(), ColumnKind::Other);
}

QString orderTerms(const Spec& s, bool reversed) {
  QStringList terms;
  const bool desc = s.descending != reversed;
  const QString dir = desc ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
  if (!s.sortColumn.isEmpty()) {
    QString e = quoted(s.kind, s.sortColumn);
    // ntext and text cannot be ordered by as they are.
    if (sqlServer(s) && kindOf(s, s.sortColumn) == ColumnKind::LongText)
      e = QStringLiteral("CAST(") + e + QStringLiteral(" AS nvarchar(max))");
    terms << e + dir;
  }
  // Without a column of the operator's the list is in the key's order, oldest first.
  const QString tieDir = s.sortColumn.isEmpty() ? (reversed ? QStringLiteral(" DESC") : QStringLiteral(" ASC")) : dir;
  if (!s.key.isEmpty() && s.key.compare(s.sortColumn, Qt::CaseInsensitive) != 0)
    terms << s.key + tieDir;
  if (!sqlServer(s) && s.rowid)
    terms << QStringLiteral("rowid") + tieDir;
  return terms.join(QStringLiteral(", "));
}

// A column as the text the filter looks in, with the letters the filter holds folded as
// foldForFilter folds them.
QString foldedColumn(const Spec& s, const QString& column, const QString& folded, QVariantList& values) {
  QString e = quoted(s.kind, column);
  if (sqlServer(s)) {
    switch (kindOf(s, column)) {
      case ColumnKind::Number: e = QStringLiteral("CAST(") + e + QStringLiteral(" AS nvarchar(60))"); break;
      // yyyy-mm-dd hh:mi:ss.mmm, as SQLite stores dates
      case ColumnKind::Date: e = QStringLiteral("CONVERT(nvarchar(23), ") + e + QStringLiteral(", 121)"); break;
      default: e = QStringLiteral("CAST(") + e + QStringLiteral(" AS nvarchar(max))"); break;
    }
  }
  QSet<QChar> seen;
  for (const QChar c : folded) {
    if (!c.isLetter() || seen.contains(c))
      continue;
    seen.insert(c);
    QList<QChar> from;
    if (c == u'i') {
      from = {QChar(u'\u0130'), QChar(u'\u0131')};
      // SQLite's LIKE folds ASCII case itself; SQL Server's LOWER would turn I into ı under a
      // Turkish collation.
      if (sqlServer(s))
        from << QChar(u'I');
    } else if (c.unicode() > 0x7f && c.toUpper() != c) {
      from = {c.toUpper()};
    }
    for (const QChar f : from) {
      e = QStringLiteral("REPLACE(") + e + QStringLiteral(", ?, ?)");
      values << QString(f) << QString(c);
    }
  }
  // Case of the other letters: SQLite's LIKE ignores it for ASCII; a case-sensitive
  // collation on SQL Server would not.
  if (sqlServer(s))
    e = QStringLiteral("LOWER(") + e + QLatin1Char(')');
  return e;
}

QString where(const Spec& s, QVariantList& values) {
  QString w = QStringLiteral(" WHERE (") + s.condition + QLatin1Char(')');
  for (const Filter& f : s.filters) {
    const QString folded = foldForFilter(f.text);
    if (folded.isEmpty() || f.column.isEmpty())
      continue;
    if (sqlServer(s) && kindOf(s, f.column) == ColumnKind::Binary)
      continue;
    w += QStringLiteral(" AND ") + foldedColumn(s, f.column, folded, values) +
         (sqlServer(s) ? QStringLiteral(" LIKE ?") : QStringLiteral(" LIKE ? ESCAPE '\\'"));
    values << containsPattern(s.kind, folded);
  }
  return w;
}

}  // namespace

Statement count(const Spec& s) {
  Statement st;
  st.sql = QStringLiteral("SELECT COUNT(*) FROM ") + s.table + where(s, st.values);
  return st;
}

Statement page(const Spec& s, qint64 offset, int limit, bool reversed) {
  Statement st;
  const QString order = orderTerms(s, reversed);
  if (sqlServer(s)) {
    // ROW_NUMBER rather than OFFSET/FETCH: SQL Server 2005 to 2008 R2 run it too.
    st.sql = QStringLiteral("SELECT * FROM (SELECT *, ROW_NUMBER() OVER (ORDER BY ") +
             (order.isEmpty() ? QStringLiteral("(SELECT NULL)") : order) + QStringLiteral(") AS ") +
             QLatin1String(kRowNumberColumn) + QStringLiteral(" FROM ") + s.table + where(s, st.values) +
             QStringLiteral(") AS ULAKHAN_SAYFA WHERE ") + QLatin1String(kRowNumberColumn) + QStringLiteral(" > ? AND ") +
             QLatin1String(kRowNumberColumn) + QStringLiteral(" <= ? ORDER BY ") + QLatin1String(kRowNumberColumn);
    st.values << offset << offset + limit;
    return st;
  }
  const QString orderBy = order.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + order;
  if (s.rowid) {
    // The page's row ids first, ordered on what the order needs alone, then those rows whole:
    // sorting whole rows of a large table costs several times more.
    st.sql = QStringLiteral("SELECT * FROM ") + s.table + QStringLiteral(" WHERE rowid IN (SELECT rowid FROM ") +
             s.table + where(s, st.values) + orderBy + QStringLiteral(" LIMIT ? OFFSET ?)") + orderBy;
  } else {
    st.sql = QStringLiteral("SELECT * FROM ") + s.table + where(s, st.values) + orderBy + QStringLiteral(" LIMIT ? OFFSET ?");
  }
  st.values << limit << offset;
  return st;
}

}  // namespace pagequery
