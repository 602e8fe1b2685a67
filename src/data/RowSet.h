#pragma once
#include <QHash>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

#include "data/RowWrite.h"

// Editable rows as a grid sees them: a current row, an edit buffer for it, and signals for
// every change. Two kinds: Dataset (every row of its query in memory; small tables) and
// PagedDataset (the message lists: a row count and the pages on screen). DatasetModel
// presents either to a view. Row and column indices are 0-based.
//
// How a row is edited, added, saved, dropped and deleted, and how the cursor moves, is the
// same for both and lives here; each kind keeps its rows its own way (the hooks below). Edits
// are written back row by row, by the row's key, with bound parameters (rowwrite).
class RowSet : public QObject {
  Q_OBJECT
 public:
  enum class State { Inactive, Browse, Edit, Insert };

  using QObject::QObject;

  // How to reach the connection (it is opened on first use by its owner).
  void setConnection(std::function<QSqlDatabase()> connection);
  // Writes go to this table, rows addressed by keyField (e.g. the configured key, or JOBID).
  // Without an update table the rows are read-only.
  void setUpdateTable(const QString& table, const QString& keyField);
  // The value a new row gets in field when it is saved without one typed (shown from the
  // start; an untouched new row is still dropped, not saved).
  void setNewRowDefault(const QString& field, const QVariant& value);
  // Writes go to this table; empty: read-only.
  QString updateTable() const;
  QString keyField() const;

  // Raises EDatabaseError and stays closed on failure; an open set is left as it is.
  virtual void open() = 0;
  virtual void close() = 0;  // drops rows (and any pending edit)
  // saveBeforeReopen(), then close and open: how a list is read again without losing typing.
  void reopen();
  bool active() const;
  State state() const;

  virtual int recordCount() const = 0;
  bool isEmpty() const;
  QStringList fieldNames() const;  // result order
  int fieldIndex(const QString& name) const;  // case-insensitive, -1 when absent
  // Declared character length of a text column (nvarchar(100) gives 100), -1 when unknown
  // or unlimited.
  int fieldLength(const QString& name) const;

  // Cursor. eof() is true past the last row or on an empty set. Moves post a pending edit
  // first (a pending insert with no value is dropped), as a grid does when the operator
  // leaves the row.
  int recNo() const;  // -1 when there is no current row
  void setRecNo(int row);
  void first();
  void next();
  void last();
  bool eof() const;

  // Current row (the edit buffer while editing or inserting). Unknown field raises.
  QVariant value(const QString& field) const;
  // NULL reads as empty text; so does any field when there is no current row (an open
  // empty set), which is how the jobs run reports "no job" to its caller.
  QString text(const QString& field) const;
  // Any row; the current row's edit buffer while editing or inserting. A row not read yet
  // (a page still on its way) gives an invalid value.
  virtual QVariant valueAt(int row, int column) const = 0;
  // The row as last read or posted, ignoring any edit buffer (invalid when not held).
  virtual QVariant storedValueAt(int row, int column) const = 0;

  void edit();  // Browse -> Edit on the current row; with none, a new row
  void setValue(const QString& field, const QVariant& value);  // starts an edit when browsing
  void post();    // writes Edit/Insert back; raises EDatabaseError and stays in the state
  void cancel();  // drops the edit buffer, and a new row with it
  void append();  // new empty row at the end, state Insert
  void remove();  // deletes the current row in the database, then from the set
  // True while the current row holds changes not yet posted.
  bool modified() const;

  // Before the rows are read again: views write an open cell editor into the row
  // (aboutToReopen), then a row being edited or added is saved; a new row nobody typed into
  // is dropped. When the save fails, nothing is read again, the edit stays, and
  // EDatabaseError says so and why.
  void saveBeforeReopen();

  // Order asked for by a view (a click on a header): by field, or as the rows come when
  // field is empty. Whether a field can be ordered by. Rows in memory are not reordered.
  virtual bool orderable(const QString& field) const {
    Q_UNUSED(field);
    return false;
  }
  virtual void orderBy(const QString& field, Qt::SortOrder order) {
    Q_UNUSED(field);
    Q_UNUSED(order);
  }

 protected:
  // What each kind keeps alike: where rows are written, the columns, the cursor and the row
  // being edited. Each kind's own state derives from it.
  struct Core {
    QString name;  // the list's, for error texts
    std::function<QSqlDatabase()> connection;
    QString updTable, key;
    QHash<QString, QVariant> newRowDefaults;  // upper-case field -> value
    State state = State::Inactive;

    QStringList fields;
    QHash<QString, int> index;  // upper-case name -> column
    QList<int> lengths;

    int rec = -1;
    bool eof = true;
    std::vector<QVariant> buffer;  // the current row while editing or inserting
    std::vector<char> changed;

    bool editing() const { return state == State::Edit || state == State::Insert; }
    [[noreturn]] void fail(const QString& what) const;
    void checkActive() const;
    void checkWritable() const;
    int column(const QString& field) const;  // raises when there is none
    QSqlDatabase db() const;
    rowwrite::Target target() const;
  };
  virtual Core& core() const = 0;

  // The current row's stored values at hand, read first where they may not be (waited for);
  // false when they cannot be had.
  virtual bool holdCurrent() const = 0;
  // A new row goes at the end, at row, before it is edited.
  virtual void rowAdded(int row) = 0;
  // The current row was written: values as the database keeps them (inserted: a new row).
  virtual void rowStored(bool inserted, const std::vector<QVariant>& values) = 0;
  // row goes from the rows kept: deleted, or a new row dropped.
  virtual void rowTakenOut(int row) = 0;
  // The cursor stands on another row now.
  virtual void cursorMoved() {}
  // The edit ended (saved or dropped): the rows are browsed again.
  virtual void editEnded() {}
  // Whether recordCount() counts a new row only while the state is Insert (it has no cells
  // of its own until saved). Such a row stays Insert until views have heard of its going.
  virtual bool newRowCountedByState() const { return false; }

  // Makes row current (eof as the count says); no signal.
  void moveTo(int row);
  // Before the cursor moves, as a grid does when the operator leaves the row: a pending edit
  // is posted, a new row nobody typed into is dropped.
  void leaveRow();

 private:
  void endEdit();
  // Takes row out of the set (after a delete, or a dropped new row); the next row becomes
  // current, or the new last one.
  void dropRow(int row);

 Q_SIGNALS:
  void aboutToReopen();
  void aboutToReset();
  void reset();                 // opened, closed or read anew with another shape
  void rowChanged(int row);     // values of one row changed
  void rowAboutToBeInserted(int row);
  void rowInserted(int row);
  void rowAboutToBeRemoved(int row);
  void rowRemoved(int row);
  void currentChanged(int row);
  void stateChanged();
  // Rows read (a page arrived, or read again): their values may have changed.
  void rowsChanged(int first, int last);
  // The count read again grew or shrank: rows appended at the end, or dropped from it.
  void rowsAboutToBeAppended(int first, int last);
  void rowsAppended();
  void rowsAboutToBeDropped(int first, int last);
  void rowsDropped();
  // The current row, read again, now stands at row (rows came or went before it); views move
  // their selection with it and leave the scroll position as it is.
  void currentMoved(int row);
};
