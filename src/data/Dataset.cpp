/*
 * Holds a query's result in memory as one flat vector of cells and serves it to RowSet. RowSet
 * drives the cursor and editing through the core() it gets from here, and through the rowAdded,
 * rowStored and rowTakenOut hooks that keep the cells in step with its row edits. open() reads
 * every row through sqlstatement::run and fills in the column lengths from the database. It then
 * swaps everything into Impl at once, between aboutToReset and reset. refresh() re-reads each
 * listed row by the update table's key, or reopens the whole query when there is no key to use.
 */
#include "data/Dataset.h"

#include <QHash>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <vector>

#include "data/EException.h"
#include "data/PinnedSchema.h"
#include "data/SqlDialect.h"
#include "data/SqlError.h"
#include "data/SqlStatement.h"

// Adds the query text and the cell storage to RowSet's core state; core() hands this object out as
// that core.
struct Dataset::Impl : RowSet::Core {
  QString sql;
  int cols = 0;
  // Rows one after another, cols cells each: one allocation for the whole set keeps a
  // large queue cheap to hold and to read.
  std::vector<QVariant> cells;
  int rows = 0;

  // Cell (r, c) sits at r * cols + c: with 3 columns, cell(2, 1) is cells[7]. The size_t cast
  // keeps the product from overflowing int on a large set; there is no range check.
  QVariant& cell(int r, int c) { return cells[size_t(r) * cols + c]; }
  const QVariant& cell(int r, int c) const { return cells[size_t(r) * cols + c]; }
  // Only the QODBC driver is taken for SQL Server; every other driver gets the SQLite handling of
  // column lengths in open().
  bool isSqlServer(const QSqlDatabase& db) const {
    return db.driverName() == QLatin1String("QODBC");
  }
};

Dataset::Dataset(const QString& name, QObject* parent)
    : RowSet(parent), d(std::make_shared<Impl>()) {
  d->name = name;
  setObjectName(name);
}

RowSet::Core& Dataset::core() const { return *d; }

void Dataset::setSql(const QString& sql) { d->sql = sql; }
QString Dataset::sql() const { return d->sql; }

void Dataset::open() {
  // A second open() of an active dataset does nothing, so a caller must close() first to read
  // again.
  if (d->state != State::Inactive)
    return;
  if (beforeOpen)
    beforeOpen();
  // Nothing in d is written until every row has been read, so a query that throws leaves the
  // dataset inactive with its earlier field names.
  QSqlDatabase db = d->db();
  PinnedSchema pinned(db);
  std::vector<QVariant> cells;
  int rows = 0;
  // A text equal to the one above it shares that one's storage: queue columns such as the
  // source table, message type or user repeat row after row.
  const auto sameText = [](const QVariant& a, const QVariant& b) {
    return a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString &&
           *static_cast<const QString*>(a.constData()) == *static_cast<const QString*>(b.constData());
  };
  // The last distinct value seen in each column, sized on the first row; copying a QVariant that
  // holds a QString shares the string's data instead of duplicating it.
  std::vector<QVariant> above;
  const sqlstatement::Result read = sqlstatement::run(db, d->sql, {}, [&](QVariantList& row) {
    if (above.empty())
      above.resize(size_t(row.size()));
    for (qsizetype i = 0; i < row.size(); ++i) {
      QVariant& v = row[i];
      // Only an equal text reuses the copy above; other types are stored as read, and a new text
      // becomes the value that the next rows compare with.
      if (sameText(v, above[size_t(i)])) {
        cells.push_back(above[size_t(i)]);
      } else {
        above[size_t(i)] = v;
        cells.push_back(std::move(v));
      }
    }
    ++rows;
  });
  const QStringList fields = read.names;
  QHash<QString, int> index;
  QList<int> lengths = read.lengths;
  const int cols = int(fields.size());
  for (int i = 0; i < cols; ++i)
    index.insert(fields[i].toUpper(), i);

  if (!d->isSqlServer(db)) {
    // SQLite reports no lengths: read the declared types of the table the rows come from.
    std::fill(lengths.begin(), lengths.end(), -1);
    QString table = d->updTable;
    // Without an update table, the table that the read reports is used; with no columns there is
    // nothing to look up.
    if (table.isEmpty() && cols > 0)
      table = read.table;
    if (!table.isEmpty()) {
      QSqlQuery info(db);
      if (info.exec(QStringLiteral("PRAGMA table_info(") + table + QLatin1Char(')')))
        while (info.next()) {
          // table_info gives one row per table column, with its name at index 1 and its declared
          // type at index 2; table columns missing from the result are ignored, and result columns
          // not in the table keep -1.
          const int c = index.value(info.value(1).toString().toUpper(), -1);
          if (c >= 0)
            lengths[c] = SqlDialect::declaredLength(info.value(2).toString());
        }
    }
  } else {
    // ntext and nvarchar(max) report 0 or about 2^30: unlimited.
    for (int& l : lengths)
      if (l <= 0 || l > 8000)
        l = -1;
  }
  pinned.release();

  // The new rows go in between aboutToReset and reset, so an attached model rebuilds once; the
  // cursor starts on the first row, or at -1 with eof set when the query returned none.
  Q_EMIT aboutToReset();
  d->fields = fields;
  d->index = std::move(index);
  d->lengths = lengths;
  d->cols = cols;
  d->cells = std::move(cells);
  d->rows = rows;
  d->rec = rows > 0 ? 0 : -1;
  d->eof = rows == 0;
  d->buffer.clear();
  d->changed.clear();
  d->state = State::Browse;
  Q_EMIT reset();
  Q_EMIT stateChanged();
  Q_EMIT currentChanged(d->rec);
  if (afterOpen)
    afterOpen();
}

void Dataset::close() {
  if (d->state == State::Inactive)
    return;
  // Sends the same reset pair as open(); field names, index and lengths stay, and shrink_to_fit
  // gives back the cells' memory.
  Q_EMIT aboutToReset();
  d->cells.clear();
  d->cells.shrink_to_fit();
  d->rows = 0;
  d->rec = -1;
  d->eof = true;
  d->buffer.clear();
  d->changed.clear();
  d->state = State::Inactive;
  Q_EMIT reset();
  Q_EMIT stateChanged();
}

int Dataset::recordCount() const { return d->rows; }

QVariant Dataset::valueAt(int row, int column) const {
  // The current row shows its edit buffer while it is being edited, so views see typed values
  // before they are posted; storedValueAt always reads the cells.
  if (row == d->rec && d->editing())
    return d->buffer[size_t(column)];
  return d->cell(row, column);
}

QVariant Dataset::storedValueAt(int row, int column) const { return d->cell(row, column); }

bool Dataset::holdCurrent() const { return d->rec >= 0; }

void Dataset::rowAdded(int row) {
  Q_UNUSED(row);
  // A new row's cells are appended at the end as empty values, whatever row is passed.
  d->cells.resize(d->cells.size() + size_t(d->cols));
  ++d->rows;
}

void Dataset::rowStored(bool inserted, const std::vector<QVariant>& values) {
  Q_UNUSED(inserted);  // a new row got its cells when it was added
  // Overwrites the current row's cells with values, which must hold cols entries; an inserted row
  // already got its slot from rowAdded.
  std::copy(values.begin(), values.end(), d->cells.begin() + qsizetype(d->rec) * d->cols);
}

void Dataset::rowTakenOut(int row) {
  // Removes the row's cols cells, shifting every later row up by one.
  d->cells.erase(d->cells.begin() + qsizetype(row) * d->cols, d->cells.begin() + qsizetype(row + 1) * d->cols);
  --d->rows;
}

void Dataset::refresh() {
  d->checkActive();
  leaveRow();
  const int keyCol = d->index.value(d->key.toUpper(), -1);
  if (d->updTable.isEmpty() || keyCol < 0) {
    // Nothing to address rows by: read the query again, keeping the cursor where it was.
    const int rec = d->rec;
    close();
    open();
    if (d->rows > 0)
      setRecNo(rec);
    return;
  }
  QSqlDatabase db = d->db();
  PinnedSchema pinned(db);
  const QString sql =
      QStringLiteral("SELECT * FROM ") + d->updTable + QStringLiteral(" WHERE ") + d->key + QStringLiteral("=?");
  std::vector<QVariant> cells;
  cells.reserve(d->cells.size());
  std::vector<int> map;
  int rows = 0, rec = d->rec;
  for (int r = 0; r < d->rows; ++r) {
    // One statement per listed row, by its key value as read, so a set of N rows costs N round
    // trips.
    const sqlstatement::Result row = sqlstatement::run(db, sql, {d->cell(r, keyCol)});
    if (row.rows.isEmpty()) {
      // A row gone before the cursor moves the cursor up: with 5 rows, rec 3, and rows 1 and 4
      // deleted, rec becomes 2 and 3 rows remain.
      if (r < d->rec)
        --rec;
      continue;  // deleted meanwhile
    }
    // The result-to-dataset column map is built once, from the first row found; a dataset column
    // the table lacks keeps its old value.
    if (map.empty()) {
      map.assign(size_t(d->cols), -1);
      for (qsizetype i = 0; i < row.names.size(); ++i) {
        const int c = d->index.value(row.names[i].toUpper(), -1);
        if (c >= 0)
          map[size_t(c)] = int(i);
      }
    }
    for (int c = 0; c < d->cols; ++c)
      cells.push_back(map[size_t(c)] >= 0 ? row.rows.first().value(map[size_t(c)]) : d->cell(r, c));
    ++rows;
  }
  pinned.release();
  Q_EMIT aboutToReset();
  d->cells = std::move(cells);
  d->rows = rows;
  // The clamp keeps the cursor on a row when the rows at and after it were dropped; no row left
  // gives -1 and eof.
  d->rec = rows == 0 ? -1 : std::clamp(rec, 0, rows - 1);
  d->eof = rows == 0;
  Q_EMIT reset();
  Q_EMIT currentChanged(d->rec);
}
