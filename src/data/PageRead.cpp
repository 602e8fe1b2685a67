/*
 * Runs one ReadJob on the connection it is given. On SQLite it first reads the file's data version
 * and stops with unchanged when it equals sinceVersion. It then optionally describes the columns
 * (names, lengths, row ids, column kinds) and puts those into the spec before building any
 * statement. The count comes next, then each range as a page, with SQL Server's row-number column
 * stripped. A page nearer the end is read in reversed order and flipped back. A database error
 * becomes a shapeChanged result when the table's columns no longer match job.expect; otherwise it
 * is raised again.
 */
#include "data/PageRead.h"

#include <QSqlQuery>
#include <algorithm>

#include "data/EException.h"
#include "data/PinnedSchema.h"
#include "data/SqlError.h"
#include "data/SqlStatement.h"

namespace pageread {

bool sameNames(const QStringList& a, const QStringList& b) {
  if (a.size() != b.size())
    return false;
  for (qsizetype i = 0; i < a.size(); ++i)
    if (a[i].compare(b[i], Qt::CaseInsensitive) != 0)
      return false;
  return true;
}

namespace {

// A negative length means the driver reported none (the -1 default below). So such a string column
// counts as LongText, which the SQL Server order casts before sorting on it.
ColumnKind kindOf(QMetaType::Type type, int length) {
  switch (type) {
    case QMetaType::QString: return length < 0 ? ColumnKind::LongText : ColumnKind::Text;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double: return ColumnKind::Number;
    case QMetaType::QDate:
    case QMetaType::QDateTime: return ColumnKind::Date;
    case QMetaType::QByteArray: return ColumnKind::Binary;
    default: return ColumnKind::Other;
  }
}

bool isSqlite(const QSqlDatabase& db) { return db.driverName() == QLatin1String("QSQLITE"); }

// Changes with every commit another connection makes to the file.
qint64 dataVersion(QSqlDatabase& db) {
  QSqlQuery q(db);
  if (!q.exec(QStringLiteral("PRAGMA data_version")) || !q.next())
    raiseSqlError(q.lastError());
  return q.value(0).toLongLong();
}

void describe(QSqlDatabase& db, const QString& table, ReadResult& r) {
  const sqlstatement::Result shape =
      sqlstatement::run(db, QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE 1=0"));
  r.names = shape.names;
  r.lengths = QList<int>(shape.names.size(), -1);
  // Only SQLite fills rowid, and only SQL Server fills kinds: the statements read kinds on SQL
  // Server alone.
  if (isSqlite(db)) {
    QSqlQuery probe(db);
    // A view, or a table WITHOUT ROWID, has none.
    r.rowid = probe.prepare(QStringLiteral("SELECT rowid FROM ") + table + QStringLiteral(" LIMIT 0"));
    probe.finish();
    // SQLite reports no lengths: the declared types say them.
    QSqlQuery info(db);
    if (info.exec(QStringLiteral("PRAGMA table_info(") + table + QLatin1Char(')')))
      while (info.next())
        for (qsizetype i = 0; i < r.names.size(); ++i)
          if (r.names[i].compare(info.value(1).toString(), Qt::CaseInsensitive) == 0)
            r.lengths[i] = SqlDialect::declaredLength(info.value(2).toString());
  } else {
    for (qsizetype i = 0; i < r.names.size(); ++i) {
      r.lengths[i] = shape.lengths.value(i, -1);
      r.kinds.insert(r.names[i].toUpper(), kindOf(shape.types.value(i, QMetaType::UnknownType), r.lengths[i]));
    }
  }
  r.described = true;
}

// The rows of one statement without the row number SQL Server's page adds.
void dropRowNumber(sqlstatement::Result& res) {
  if (res.names.isEmpty() ||
      res.names.last().compare(QLatin1String(pagequery::kRowNumberColumn), Qt::CaseInsensitive) != 0)
    return;
  res.names.removeLast();
  for (Row& row : res.rows)
    row.removeLast();
}

}  // namespace

ReadResult readPages(QSqlDatabase& db, const ReadJob& job) {
  ReadResult r;
  const bool sqlite = isSqlite(db);
  pagequery::Spec spec = job.spec;
  spec.kind = sqlite ? SqlDialect::Kind::SQLite : SqlDialect::Kind::SqlServer;
  if (sqlite) {
    r.version = dataVersion(db);
    // A sinceVersion of -1 never matches, so the read goes on.
    if (job.sinceVersion >= 0 && r.version == job.sinceVersion) {
      r.unchanged = true;
      return r;
    }
  }
  try {
    if (job.describe) {
      describe(db, spec.table, r);
      spec.rowid = r.rowid;
      spec.kinds = r.kinds;
    }
    // The count and the pages from one snapshot of the file.
    PinnedSchema pinned(db);
    if (job.count) {
      const pagequery::Statement st = pagequery::count(spec);
      r.count = sqlstatement::run(db, st.sql, st.values).rows.value(0).value(0).toLongLong();
    }
    // -1 when neither this job's count nor knownCount is known; then pages are read as asked and
    // never reversed.
    const qint64 total = r.count >= 0 ? r.count : job.knownCount;
    for (const Range& range : job.ranges) {
      qint64 offset = range.offset;
      int rows = range.rows;
      bool reversed = false;
      // With total 1000, a range at offset 950 of 200 rows is cut to 50. A range at or past the
      // end is skipped and adds no page. Offset 0 is never cut.
      if (total >= 0 && offset > 0) {
        if (offset >= total)
          continue;
        rows = int(std::min<qint64>(rows, total - offset));
      }
      // A page nearer the end is read from the end: the database then steps over fewer rows.
      if (total > 0 && offset > 0)
        reversed = total - (offset + rows) < offset;
      const pagequery::Statement st =
          pagequery::page(spec, reversed ? total - offset - rows : offset, rows, reversed);
      sqlstatement::Result res = sqlstatement::run(db, st.sql, st.values);
      dropRowNumber(res);
      if (reversed)
        std::reverse(res.rows.begin(), res.rows.end());
      // Ranges skipped past the end bring no names, so names come from the first page actually
      // read.
      if (r.names.isEmpty() || !job.describe)
        r.names = res.names;
      // Keyed by the asked offset, never the reversed one.
      r.pages.append({offset, res.rows});
    }
    pinned.release();
  } catch (const EDatabaseError&) {
    // A column the statement names may have gone: that is told, not failed at every read.
    if (!job.expect.isEmpty()) {
      // Only the shape is read again. If it differs, the result carries only shapeChanged and the
      // new names, and any count or pages read are dropped. With expect empty (an Open), the error
      // always propagates.
      const sqlstatement::Result shape =
          sqlstatement::run(db, QStringLiteral("SELECT * FROM ") + spec.table + QStringLiteral(" WHERE 1=0"));
      if (!sameNames(shape.names, job.expect)) {
        ReadResult changed;
        changed.shapeChanged = true;
        changed.names = shape.names;
        return changed;
      }
    }
    throw;
  }
  return r;
}

}  // namespace pageread
