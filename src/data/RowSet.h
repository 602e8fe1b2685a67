#pragma once
#include <QObject>
#include <QStringList>
#include <QVariant>

// Editable rows as a grid sees them: a current row, an edit buffer for it, and signals for
// every change. Two kinds: Dataset (every row of its query in memory; small tables) and
// PagedDataset (the message lists: a row count and the pages on screen). DatasetModel
// presents either to a view. Row and column indices are 0-based.
class RowSet : public QObject {
  Q_OBJECT
 public:
  enum class State { Inactive, Browse, Edit, Insert };

  using QObject::QObject;

  virtual bool active() const = 0;
  virtual State state() const = 0;
  virtual int recordCount() const = 0;
  virtual QStringList fieldNames() const = 0;  // result order
  virtual int fieldIndex(const QString& name) const = 0;  // case-insensitive, -1 when absent
  // Writes go to this table; empty: read-only.
  virtual QString updateTable() const = 0;

  virtual int recNo() const = 0;  // -1 when there is no current row
  // Makes row current; a pending edit is posted first (an untouched new row is dropped).
  virtual void setRecNo(int row) = 0;
  // Any row; the current row's edit buffer while editing or inserting. A row not read yet
  // (a page still on its way) gives an invalid value.
  virtual QVariant valueAt(int row, int column) const = 0;
  virtual void setValue(const QString& field, const QVariant& value) = 0;  // starts an edit
  virtual void post() = 0;    // writes the edit back; raises EDatabaseError and stays in the state
  virtual void cancel() = 0;  // drops the edit buffer
  virtual void remove() = 0;  // deletes the current row
  // True while the current row holds changes not yet posted.
  virtual bool modified() const = 0;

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
  // Before the cursor moves, as a grid does when the operator leaves the row: a pending edit
  // is posted, a new row nobody typed into is dropped.
  void leaveRow();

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
