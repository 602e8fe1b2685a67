/*
 * Keeps the cursor and edit rules shared by RowSet's subclasses. The subclass holds the rows
 * through core(), recordCount(), storedValueAt() and hooks such as rowAdded, rowStored,
 * rowTakenOut and cursorMoved. This code keeps the current row, the eof flag and an edit buffer
 * with a changed flag per column. Every cursor move first passes through leaveRow, which saves a
 * pending edit or drops an untouched new row, so a move can raise a write's error. Signals follow
 * Qt's model order: the about-to signal before the subclass changes its rows, the done signal
 * after.
 */
#include "data/RowSet.h"

#include <algorithm>

#include "data/EException.h"

// Reports through rowwrite::fail with a target that carries only the list's name.
void RowSet::Core::fail(const QString& what) const { rowwrite::fail({name, {}, {}, {}, {}}, what); }

void RowSet::Core::checkActive() const {
  if (state == State::Inactive)
    fail(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void RowSet::Core::checkWritable() const {
  if (updTable.isEmpty() || key.isEmpty())
    fail(QStringLiteral("Cannot modify a read-only dataset"));
}

int RowSet::Core::column(const QString& field) const {
  // Index keys are upper-case, so "durum" finds "DURUM"; an unknown field fails here, while
  // fieldIndex gives -1.
  const int i = index.value(field.toUpper(), -1);
  if (i < 0)
    fail(QStringLiteral("Field '") + field + QStringLiteral("' not found"));
  return i;
}

QSqlDatabase RowSet::Core::db() const {
  if (!connection)
    fail(QStringLiteral("No connection"));
  return connection();
}

rowwrite::Target RowSet::Core::target() const { return {name, updTable, key, fields, newRowDefaults}; }

void RowSet::setConnection(std::function<QSqlDatabase()> connection) { core().connection = std::move(connection); }
void RowSet::setUpdateTable(const QString& table, const QString& keyField) {
  core().updTable = table;
  core().key = keyField;
}
void RowSet::setNewRowDefault(const QString& field, const QVariant& value) {
  core().newRowDefaults.insert(field.toUpper(), value);
}
QString RowSet::updateTable() const { return core().updTable; }
QString RowSet::keyField() const { return core().key; }

void RowSet::reopen() {
  saveBeforeReopen();
  close();
  open();
}

bool RowSet::active() const { return core().state != State::Inactive; }
RowSet::State RowSet::state() const { return core().state; }
bool RowSet::isEmpty() const { return recordCount() == 0; }
QStringList RowSet::fieldNames() const { return core().fields; }
int RowSet::fieldIndex(const QString& name) const { return core().index.value(name.toUpper(), -1); }

int RowSet::fieldLength(const QString& name) const {
  const int i = fieldIndex(name);
  // -1 both for an unknown field and for a column whose length is not in lengths.
  return i < 0 ? -1 : core().lengths.value(i, -1);
}

int RowSet::recNo() const { return core().rec; }

// Sets the row without checking its range and without signalling; callers emit currentChanged
// themselves.
void RowSet::moveTo(int row) {
  Core& c = core();
  c.rec = row;
  c.eof = recordCount() == 0;
  cursorMoved();
}

void RowSet::setRecNo(int row) {
  core().checkActive();
  leaveRow();
  const int rows = recordCount();
  if (rows == 0)
    return;
  // With 10 rows, 15 becomes 9 and -3 becomes 0; an empty list leaves the cursor and emits
  // nothing.
  moveTo(std::clamp(row, 0, rows - 1));
  Q_EMIT currentChanged(core().rec);
}

void RowSet::first() {
  core().checkActive();
  leaveRow();
  moveTo(recordCount() > 0 ? 0 : -1);
  Q_EMIT currentChanged(core().rec);
}

void RowSet::next() {
  Core& c = core();
  c.checkActive();
  leaveRow();
  // On the last row nothing moves or is signalled; only eof is set, which ends a loop of the form
  // while (!eof()) next().
  if (c.rec < recordCount() - 1) {
    moveTo(c.rec + 1);
    Q_EMIT currentChanged(c.rec);
  } else {
    c.eof = true;
  }
}

void RowSet::last() {
  core().checkActive();
  leaveRow();
  moveTo(recordCount() - 1);
  Q_EMIT currentChanged(core().rec);
}

bool RowSet::eof() const { return core().state == State::Inactive || core().eof; }

QVariant RowSet::value(const QString& field) const {
  const Core& c = core();
  c.checkActive();
  const int column = c.column(field);
  // While editing, the buffer answers, including for a new row that has no stored values.
  if (c.editing())
    return c.buffer[size_t(column)];
  if (c.rec < 0)
    return QVariant();
  holdCurrent();
  return storedValueAt(c.rec, column);
}

QString RowSet::text(const QString& field) const {
  const QVariant v = value(field);
  return v.isNull() ? QString() : v.toString();
}

bool RowSet::modified() const {
  const Core& c = core();
  return c.editing() && std::any_of(c.changed.begin(), c.changed.end(), [](char ch) { return ch != 0; });
}

void RowSet::edit() {
  Core& c = core();
  c.checkActive();
  if (c.editing())
    return;
  // Editing with no current row starts a new row instead.
  if (c.rec < 0) {
    append();
    return;
  }
  if (!holdCurrent())
    c.fail(QStringLiteral("Row cannot be located for editing: it was not read"));
  // Every stored column is copied, so reads see the whole row while post writes only the columns
  // marked in changed.
  std::vector<QVariant> buffer(size_t(c.fields.size()));
  for (int column = 0; column < int(buffer.size()); ++column)
    buffer[size_t(column)] = storedValueAt(c.rec, column);
  c.buffer = std::move(buffer);
  c.changed.assign(size_t(c.fields.size()), 0);
  c.state = State::Edit;
  Q_EMIT stateChanged();
}

void RowSet::setValue(const QString& field, const QVariant& value) {
  Core& c = core();
  c.checkActive();
  const int column = c.column(field);
  if (!c.editing())
    edit();
  c.buffer[size_t(column)] = value;
  // Marks the column even when the value is unchanged.
  c.changed[size_t(column)] = 1;
  Q_EMIT rowChanged(c.rec);
}

// Only resets the buffer and state; emits nothing, so each caller signals afterwards.
void RowSet::endEdit() {
  Core& c = core();
  c.buffer.clear();
  c.changed.clear();
  c.state = State::Browse;
}

void RowSet::post() {
  Core& c = core();
  c.checkActive();
  if (!c.editing())
    return;
  c.checkWritable();
  const bool inserting = c.state == State::Insert;
  const int keyCol = c.index.value(c.key.toUpper(), -1);
  // The key is taken as stored, not from the buffer, so a row whose key column was edited is still
  // found.
  const QVariant storedKey = keyCol >= 0 && !inserting ? storedValueAt(c.rec, keyCol) : QVariant();
  rowwrite::post(c.db(), c.target(), inserting, c.buffer, c.changed, storedKey);
  // When the write raises, nothing below runs: the buffer and state stay, and the row can be
  // corrected and posted again.
  rowStored(inserting, c.buffer);
  endEdit();
  Q_EMIT rowChanged(c.rec);
  Q_EMIT stateChanged();
  editEnded();
}

void RowSet::dropRow(int row) {
  Q_EMIT rowAboutToBeRemoved(row);
  // A new row that only its state counts stops being added only now, so that views told of
  // its going still count it.
  if (core().state == State::Insert)
    endEdit();
  rowTakenOut(row);
  // The next row slides into the same place: dropping row 4 of 5 leaves 4 rows and puts the cursor
  // on 3; an empty list gives -1.
  moveTo(std::min(row, recordCount() - 1));
  Q_EMIT rowRemoved(row);
  Q_EMIT currentChanged(core().rec);
}

void RowSet::cancel() {
  Core& c = core();
  if (!c.editing())
    return;
  if (c.state == State::Insert) {
    // Nothing typed is pending now: a view that moves the cursor on hearing of the row's
    // going must not save it. Where the new row has cells of its own it is browsed already
    // then, not left a second time.
    c.changed.clear();
    // Where the state counts the new row, dropRow ends the edit only after rowAboutToBeRemoved.
    if (!newRowCountedByState())
      endEdit();
    dropRow(c.rec);
  } else {
    endEdit();
    Q_EMIT rowChanged(c.rec);
  }
  Q_EMIT stateChanged();
  editEnded();
}

void RowSet::append() {
  Core& c = core();
  c.checkActive();
  leaveRow();
  const int row = recordCount();
  Q_EMIT rowAboutToBeInserted(row);
  rowAdded(row);
  c.buffer.assign(size_t(c.fields.size()), QVariant());
  for (int column = 0; column < c.fields.size(); ++column)
    c.buffer[size_t(column)] = c.newRowDefaults.value(c.fields[column].toUpper());
  c.changed.assign(size_t(c.fields.size()), 0);
  c.state = State::Insert;
  c.rec = row;
  c.eof = false;
  Q_EMIT rowInserted(row);
  Q_EMIT currentChanged(row);
  Q_EMIT stateChanged();
}

void RowSet::remove() {
  Core& c = core();
  c.checkActive();
  if (c.state == State::Insert) {
    cancel();
    return;
  }
  if (c.rec < 0)
    c.fail(QStringLiteral("Cannot perform this operation on an empty dataset"));
  c.checkWritable();
  const int keyCol = c.column(c.key);
  holdCurrent();
  const QVariant keyValue = storedValueAt(c.rec, keyCol);
  // A row with a null key cannot be located in the table, so nothing is deleted.
  if (keyValue.isNull())
    c.fail(QStringLiteral("Row cannot be located for deleting: its field '") + c.key +
           QStringLiteral("' is empty"));
  // A pending edit is dropped, not saved, before its row is deleted.
  if (c.state == State::Edit)
    cancel();
  rowwrite::remove(c.db(), c.target(), keyValue);
  dropRow(c.rec);
}

void RowSet::saveBeforeReopen() {
  Q_EMIT aboutToReopen();
  // An untouched new row is discarded rather than saved empty.
  if (state() == State::Insert && !modified()) {
    cancel();
    return;
  }
  if (state() != State::Edit && state() != State::Insert)
    return;
  try {
    post();
  } catch (const std::exception& e) {
    // The error leaves reopen before close(), so the list and its unsaved row stay as they were.
    throw EDatabaseError(QStringLiteral("Listede kaydedilmemiş satır kaydedilemedi, liste yenilenmedi: ") +
                         exceptionText(e));
  }
}

void RowSet::leaveRow() {
  if (state() == State::Insert && !modified())
    cancel();
  else if (state() == State::Edit || state() == State::Insert)
    post();
}
