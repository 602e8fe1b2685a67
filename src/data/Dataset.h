#pragma once
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

#include "data/RowSet.h"

// A static, client-side, editable result set: open() reads every row of its query into
// memory, so it is for small tables (the jobs, a few rows of a status check); the message
// lists page (PagedDataset). Edits are written back row by row, by the row's key, with bound
// parameters. Short-lived statements run on the shared connection that the owner hands in;
// the dataset holds no cursor open between calls. Row and column indices are 0-based.
class Dataset final : public RowSet {
  Q_OBJECT
 public:
  explicit Dataset(const QString& name, QObject* parent = nullptr);

  // How to reach the connection (it is opened on first use by its owner).
  void setConnection(std::function<QSqlDatabase()> connection);
  // The query text; set by beforeOpen for the queue.
  void setSql(const QString& sql);
  QString sql() const;
  // Writes go to this table, rows addressed by keyField (e.g. the configured key, or JOBID).
  // Without an update table the dataset is read-only.
  void setUpdateTable(const QString& table, const QString& keyField);
  // The value a new row gets in field when it is saved without one typed (shown from the
  // start; an untouched new row is still dropped, not saved).
  void setNewRowDefault(const QString& field, const QVariant& value);
  QString updateTable() const override;
  QString keyField() const;

  // Called at every open, before the query runs / after it succeeded.
  std::function<void()> beforeOpen;
  std::function<void()> afterOpen;

  // Reads every row. Raises EDatabaseError and stays closed on failure; an open dataset is
  // left as it is (close first to read again).
  void open();
  void close();  // drops rows (and any pending edit)
  // saveBeforeReopen(), then close and open: how a list is read again without losing typing.
  void reopen();
  bool active() const override;
  State state() const override;

  int recordCount() const override;
  bool isEmpty() const;
  QStringList fieldNames() const override;
  int fieldIndex(const QString& name) const override;
  // Declared character length of a text column (nvarchar(100) gives 100), -1 when unknown
  // or unlimited.
  int fieldLength(const QString& name) const;

  // Cursor. eof() is true past the last row or on an empty set. Moves post a pending edit
  // first (a pending insert with no value is dropped), as a grid does when the operator
  // leaves the row.
  int recNo() const override;
  void setRecNo(int row) override;
  void first();
  void next();
  void last();
  bool eof() const;

  // Current row (the edit buffer while editing or inserting). Unknown field raises.
  QVariant value(const QString& field) const;
  // NULL reads as empty text; so does any field when there is no current row (an open
  // empty set), which is how the jobs run reports "no job" to its caller.
  QString text(const QString& field) const;
  // Any row; the current row's edit buffer while editing or inserting. No range check.
  QVariant valueAt(int row, int column) const override;
  // The row as last read or posted, ignoring any edit buffer.
  QVariant storedValueAt(int row, int column) const;

  void edit();  // Browse -> Edit on the current row
  void setValue(const QString& field, const QVariant& value) override;  // starts an edit when browsing
  void post() override;    // writes Edit/Insert back; raises EDatabaseError and stays in the state
  void cancel() override;  // drops the edit buffer
  void append();  // new empty row at the end, state Insert
  void remove() override;  // deletes the current row in the database, then from the set
  void refresh(); // re-reads the listed rows' values by key (rows gone are dropped)
  bool modified() const override;

 private:
  void dropCurrentRow();

  struct Impl;
  std::shared_ptr<Impl> d;
};
