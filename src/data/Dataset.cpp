#include "data/Dataset.h"

#include <QHash>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <vector>

#include "data/EException.h"
#include "data/PinnedSchema.h"
#include "data/RowWrite.h"
#include "data/SqlDialect.h"
#include "data/SqlError.h"
#include "data/SqlStatement.h"

struct Dataset::Impl {
  QString name;
  std::function<QSqlDatabase()> connection;
  QString sql, table, key;
  QHash<QString, QVariant> newRowDefaults;  // upper-case field -> value
  State state = State::Inactive;

  QStringList fields;
  QHash<QString, int> index;  // upper-case name -> column
  std::vector<int> lengths;
  int cols = 0;
  // Rows one after another, cols cells each: one allocation for the whole set keeps a
  // large queue cheap to hold and to read.
  std::vector<QVariant> cells;
  int rows = 0;

  int rec = -1;
  bool eof = true;
  std::vector<QVariant> buffer;  // the current row while editing or inserting
  std::vector<char> changed;

  QVariant& cell(int r, int c) { return cells[size_t(r) * cols + c]; }
  const QVariant& cell(int r, int c) const { return cells[size_t(r) * cols + c]; }

  [[noreturn]] void fail(const QString& what) const { rowwrite::fail({name, {}, {}, {}, {}}, what); }
  void checkActive() const {
    if (state == State::Inactive)
      fail(QStringLiteral("Cannot perform this operation on a closed dataset"));
  }
  int column(const QString& field) const {
    const int i = index.value(field.toUpper(), -1);
    if (i < 0)
      fail(QStringLiteral("Field '") + field + QStringLiteral("' not found"));
    return i;
  }
  bool editing() const { return state == State::Edit || state == State::Insert; }
  QSqlDatabase db() const {
    if (!connection)
      fail(QStringLiteral("No connection"));
    return connection();
  }
  void checkWritable() const {
    if (table.isEmpty() || key.isEmpty())
      fail(QStringLiteral("Cannot modify a read-only dataset"));
  }
  bool isSqlServer(const QSqlDatabase& db) const {
    return db.driverName() == QLatin1String("QODBC");
  }
};

Dataset::Dataset(const QString& name, QObject* parent)
    : RowSet(parent), d(std::make_shared<Impl>()) {
  d->name = name;
  setObjectName(name);
}

void Dataset::setConnection(std::function<QSqlDatabase()> connection) {
  d->connection = std::move(connection);
}
void Dataset::setSql(const QString& sql) { d->sql = sql; }
QString Dataset::sql() const { return d->sql; }
void Dataset::setUpdateTable(const QString& table, const QString& keyField) {
  d->table = table;
  d->key = keyField;
}
void Dataset::setNewRowDefault(const QString& field, const QVariant& value) {
  d->newRowDefaults.insert(field.toUpper(), value);
}
QString Dataset::updateTable() const { return d->table; }
QString Dataset::keyField() const { return d->key; }

void Dataset::open() {
  if (d->state != State::Inactive)
    return;
  if (beforeOpen)
    beforeOpen();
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
  std::vector<QVariant> above;
  const sqlstatement::Result read = sqlstatement::run(db, d->sql, {}, [&](QVariantList& row) {
    if (above.empty())
      above.resize(size_t(row.size()));
    for (qsizetype i = 0; i < row.size(); ++i) {
      QVariant& v = row[i];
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
  std::vector<int> lengths(read.lengths.begin(), read.lengths.end());
  const int cols = int(fields.size());
  for (int i = 0; i < cols; ++i)
    index.insert(fields[i].toUpper(), i);

  if (!d->isSqlServer(db)) {
    // SQLite reports no lengths: read the declared types of the table the rows come from.
    std::fill(lengths.begin(), lengths.end(), -1);
    QString table = d->table;
    if (table.isEmpty() && cols > 0)
      table = read.table;
    if (!table.isEmpty()) {
      QSqlQuery info(db);
      if (info.exec(QStringLiteral("PRAGMA table_info(") + table + QLatin1Char(')')))
        while (info.next()) {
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

  Q_EMIT aboutToReset();
  d->fields = fields;
  d->index = std::move(index);
  d->lengths = std::move(lengths);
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

void Dataset::reopen() {
  saveBeforeReopen();
  close();
  open();
}

bool Dataset::active() const { return d->state != State::Inactive; }
Dataset::State Dataset::state() const { return d->state; }
int Dataset::recordCount() const { return d->rows; }
bool Dataset::isEmpty() const { return d->rows == 0; }
QStringList Dataset::fieldNames() const { return d->fields; }
int Dataset::fieldIndex(const QString& name) const { return d->index.value(name.toUpper(), -1); }

int Dataset::fieldLength(const QString& name) const {
  const int i = fieldIndex(name);
  return i < 0 ? -1 : d->lengths[size_t(i)];
}

int Dataset::recNo() const { return d->rec; }

void Dataset::setRecNo(int row) {
  d->checkActive();
  leaveRow();
  if (d->rows == 0)
    return;
  d->rec = std::clamp(row, 0, d->rows - 1);
  d->eof = false;
  Q_EMIT currentChanged(d->rec);
}

void Dataset::first() {
  d->checkActive();
  leaveRow();
  d->rec = d->rows > 0 ? 0 : -1;
  d->eof = d->rows == 0;
  Q_EMIT currentChanged(d->rec);
}

void Dataset::next() {
  d->checkActive();
  leaveRow();
  if (d->rec < d->rows - 1) {
    ++d->rec;
    Q_EMIT currentChanged(d->rec);
  } else {
    d->eof = true;
  }
}

void Dataset::last() {
  d->checkActive();
  leaveRow();
  d->rec = d->rows - 1;
  d->eof = d->rows == 0;
  Q_EMIT currentChanged(d->rec);
}

bool Dataset::eof() const { return d->state == State::Inactive || d->eof; }

QVariant Dataset::value(const QString& field) const {
  d->checkActive();
  const int c = d->column(field);
  if (d->editing())
    return d->buffer[size_t(c)];
  if (d->rec < 0)
    return QVariant();
  return d->cell(d->rec, c);
}

QString Dataset::text(const QString& field) const {
  const QVariant v = value(field);
  return v.isNull() ? QString() : v.toString();
}

QVariant Dataset::valueAt(int row, int column) const {
  if (row == d->rec && d->editing())
    return d->buffer[size_t(column)];
  return d->cell(row, column);
}

QVariant Dataset::storedValueAt(int row, int column) const { return d->cell(row, column); }

bool Dataset::modified() const {
  if (!d->editing())
    return false;
  for (char c : d->changed)
    if (c)
      return true;
  return false;
}

void Dataset::edit() {
  d->checkActive();
  if (d->editing())
    return;
  if (d->rec < 0) {
    append();
    return;
  }
  d->buffer.assign(d->cells.begin() + qsizetype(d->rec) * d->cols,
                   d->cells.begin() + qsizetype(d->rec + 1) * d->cols);
  d->changed.assign(size_t(d->cols), 0);
  d->state = State::Edit;
  Q_EMIT stateChanged();
}

void Dataset::setValue(const QString& field, const QVariant& value) {
  d->checkActive();
  const int c = d->column(field);
  if (!d->editing())
    edit();
  d->buffer[size_t(c)] = value;
  d->changed[size_t(c)] = 1;
  Q_EMIT rowChanged(d->rec);
}

void Dataset::post() {
  d->checkActive();
  if (!d->editing())
    return;
  d->checkWritable();
  rowwrite::Target target{d->name, d->table, d->key, d->fields, d->newRowDefaults};
  const int keyCol = d->index.value(d->key.toUpper(), -1);
  const QVariant storedKey = keyCol >= 0 && d->state == State::Edit ? d->cell(d->rec, keyCol) : QVariant();
  rowwrite::post(d->db(), target, d->state == State::Insert, d->buffer, d->changed, storedKey);
  std::copy(d->buffer.begin(), d->buffer.end(), d->cells.begin() + qsizetype(d->rec) * d->cols);
  d->buffer.clear();
  d->changed.clear();
  d->state = State::Browse;
  Q_EMIT rowChanged(d->rec);
  Q_EMIT stateChanged();
}

// Takes the current row out of the set (after a delete, or a cancelled insert); the next row
// becomes current, or the new last one.
void Dataset::dropCurrentRow() {
  const int row = d->rec;
  Q_EMIT rowAboutToBeRemoved(row);
  d->cells.erase(d->cells.begin() + qsizetype(row) * d->cols,
                 d->cells.begin() + qsizetype(row + 1) * d->cols);
  --d->rows;
  d->rec = std::min(row, d->rows - 1);
  d->eof = d->rows == 0;
  Q_EMIT rowRemoved(row);
  Q_EMIT currentChanged(d->rec);
}

void Dataset::cancel() {
  if (!d->editing())
    return;
  const bool inserting = d->state == State::Insert;
  d->buffer.clear();
  d->changed.clear();
  d->state = State::Browse;
  if (inserting) {
    dropCurrentRow();
  } else {
    Q_EMIT rowChanged(d->rec);
  }
  Q_EMIT stateChanged();
}

void Dataset::append() {
  d->checkActive();
  leaveRow();
  const int row = d->rows;
  Q_EMIT rowAboutToBeInserted(row);
  d->cells.resize(d->cells.size() + size_t(d->cols));
  ++d->rows;
  d->rec = row;
  d->eof = false;
  d->buffer.assign(size_t(d->cols), QVariant());
  for (int c = 0; c < d->cols; ++c)
    d->buffer[size_t(c)] = d->newRowDefaults.value(d->fields[c].toUpper());
  d->changed.assign(size_t(d->cols), 0);
  d->state = State::Insert;
  Q_EMIT rowInserted(row);
  Q_EMIT currentChanged(row);
  Q_EMIT stateChanged();
}

void Dataset::remove() {
  d->checkActive();
  if (d->state == State::Insert) {
    cancel();
    return;
  }
  if (d->rec < 0)
    d->fail(QStringLiteral("Cannot perform this operation on an empty dataset"));
  d->checkWritable();
  const int keyCol = d->column(d->key);
  if (d->cell(d->rec, keyCol).isNull())
    d->fail(QStringLiteral("Row cannot be located for deleting: its field '") + d->key +
            QStringLiteral("' is empty"));
  if (d->state == State::Edit)
    cancel();
  rowwrite::remove(d->db(), {d->name, d->table, d->key, d->fields, {}}, d->cell(d->rec, keyCol));
  dropCurrentRow();
}

void Dataset::refresh() {
  d->checkActive();
  leaveRow();
  const int keyCol = d->index.value(d->key.toUpper(), -1);
  if (d->table.isEmpty() || keyCol < 0) {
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
      QStringLiteral("SELECT * FROM ") + d->table + QStringLiteral(" WHERE ") + d->key + QStringLiteral("=?");
  std::vector<QVariant> cells;
  cells.reserve(d->cells.size());
  std::vector<int> map;
  int rows = 0, rec = d->rec;
  for (int r = 0; r < d->rows; ++r) {
    const sqlstatement::Result row = sqlstatement::run(db, sql, {d->cell(r, keyCol)});
    if (row.rows.isEmpty()) {
      if (r < d->rec)
        --rec;
      continue;  // deleted meanwhile
    }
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
  d->rec = rows == 0 ? -1 : std::clamp(rec, 0, rows - 1);
  d->eof = rows == 0;
  Q_EMIT reset();
  Q_EMIT currentChanged(d->rec);
}
