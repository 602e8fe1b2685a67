#pragma once
#include <QAbstractTableModel>
#include <QHash>
#include <QSet>
#include <QPointer>

#include "data/RowSet.h"

// Presents a Dataset or a PagedDataset to grids. Reads go straight to the set's rows (a paged
// set fetches a page it does not hold and says when it came). A click on a header orders the
// set itself, where it can be (a paged list orders in its statement). Edits go through the dataset: a cell typed into a row
// being browsed is posted at once; cells of a row being inserted ("&Yeni") wait for
// "Kaydet" or for the cursor to leave the row, as in the grid the operator knows. A write the
// database refuses is reported through the error box (Prompts) and stays in the row, which
// is still being edited: a corrected cell is written again, revert() drops the edit. Nothing
// escapes into the event loop. A closed dataset shows no rows under the columns it last
// had. A cell shows its whole text as its tooltip. The set must outlive the model or be
// destroyed with it.
class DatasetModel final : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit DatasetModel(RowSet* dataset, QObject* parent = nullptr);

  RowSet* dataset() const { return m_ds; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
  // Drops an in-place edit that the database refused (views call it on Escape).
  void revert() override;

  // Column headers in place of field names (e.g. the jobs editor's labels).
  void setHeaderLabel(const QString& field, const QString& label);
  // Columns that may not be edited (e.g. JOBID).
  void setReadOnlyField(const QString& field, bool readOnly = true);

 private:
  QPointer<RowSet> m_ds;
  int m_columns = 0;
  QStringList m_names;               // columns as the views know them
  bool m_resetFromEmpty = false;     // a reset that began with no rows
  QHash<QString, QString> m_labels;  // upper-case field -> label
  QSet<QString> m_readOnly;          // upper-case fields
  int m_refusedRow = -1;             // row of an in-place write the database refused
};
