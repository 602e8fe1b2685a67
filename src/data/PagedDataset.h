#pragma once
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

#include "data/RowSet.h"

// A message list as large as the hotel's queue table: the database counts the rows it lists,
// and only the pages on screen (with a margin) are read and kept, a page at a time, as the
// view scrolls. Order and filters go into the statements (pagequery), so they cover every row.
// Pages are read away from the window's thread (PageReader): open() waits for the count and
// the first page with the window's events going on, as the database thread does; every
// other read (a page scrolled to, a new order, a filter, the refresh at each scan) is not
// waited for, and tells what it changed through RowSet's signals when it arrives.
//
// Editing is RowSet's: one current row, an edit buffer, writes by the row's key. The row
// being edited or added keeps its values whatever is read meanwhile; a refresh that would
// move rows waits until it is saved or dropped. A new row goes at the end and stays there,
// saved, until the count is read again.
//
// Reads that fail while nothing waits for them say so once through readFailed (the same
// failure again says nothing until a read has succeeded). A column that goes from the table
// while the list is open ends the order or filter on it; the list is read again with the
// columns it has now, and readFailed says so.
class PagedDataset final : public RowSet {
  Q_OBJECT
 public:
  explicit PagedDataset(const QString& name, QObject* parent = nullptr);
  ~PagedDataset() override;

  // What the list shows: the rows of table meeting condition (SQL as written, e.g. "DURUM=0").
  void setSource(const QString& table, const QString& condition);
  // The rows, without order or filter: "select * from <table> where <condition>".
  QString sql() const;
  // setUpdateTable's key field also breaks ties in the order.

  // Called at every open, before the count is read / after the first page came.
  std::function<void()> beforeOpen;
  std::function<void()> afterOpen;

  // Rows a page holds (200).
  void setPageSize(int rows);
  int pageSize() const;

  // The order: by a column of the list, or (empty) by the key, oldest first. Kept across
  // openings. Read again at once when the list is open.
  bool orderable(const QString& field) const override;
  void orderBy(const QString& field, Qt::SortOrder order) override;
  QString orderField() const;
  Qt::SortOrder orderDirection() const;
  // Filters by column name: a row is listed when every non-empty text occurs in its column,
  // both folded by pagequery::foldForFilter. Kept across openings.
  void setFilters(const QList<QPair<QString, QString>>& filters);
  QList<QPair<QString, QString>> filters() const;
  // The rows the view shows now: their pages are read first and kept, with a margin; the
  // refresh reads them again.
  void setShownRows(int first, int last);

  // Counts the rows and reads the first page, waiting for them (the window's events go on).
  // Raises EDatabaseError and stays closed on failure; an open list is left as it is.
  void open() override;
  void close() override;  // drops rows (and any pending edit)
  // Reads the count and the pages on screen again, not waited for; the current row and the
  // scroll position stay (the current row follows its key when it moved). While a row is
  // edited or added it waits until that row is saved or dropped. On SQLite nothing is read
  // when nothing was written to the file since the last read.
  void refresh();

  int recordCount() const override;
  // A row not held gives an invalid value and its page is read; the current row's edit
  // buffer while editing or adding. (The cursor's moves, value() and edit() read a current
  // row not held first, waited for.)
  QVariant valueAt(int row, int column) const override;
  // The row as last read or posted, ignoring any edit buffer (invalid when not held).
  QVariant storedValueAt(int row, int column) const override;
  // Whether the row's values are in memory now, and how many rows are.
  bool rowHeld(int row) const;
  int heldRows() const;

  // Whether a read is under way or waiting.
  bool reading() const;
  // Until no read is under way or waiting (tests and benchmarks); false when timeoutMs passed.
  bool waitForReads(int timeoutMs = 60000);

 Q_SIGNALS:
  // A read nobody waited for failed; the text is the database's, or the list's own Turkish
  // sentence (a column gone). unreachable: the database server is out of reach (the text
  // says when it is tried again), which is a state rather than news.
  void readFailed(const QString& text, bool unreachable);
  // The order changed without the view asking: a failed order was taken back, or its column
  // is gone.
  void orderChanged();

 protected:
  Core& core() const override;
  bool holdCurrent() const override;
  void rowAdded(int row) override;
  void rowStored(bool inserted, const std::vector<QVariant>& values) override;
  void rowTakenOut(int row) override;
  void cursorMoved() override;
  void editEnded() override;
  bool newRowCountedByState() const override { return true; }

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};
