#pragma once
#include <QIdentityProxyModel>
#include <QString>

// A list's rows with one more column at the end whose cells are worked out from the row's
// other cells as they are shown: never stored, never edited; sorting and filtering treat it
// like the others. Source columns are found by their header (the field name). A list without
// columns yet (never opened) gets none of its own either.
class ComputedColumnProxy : public QIdentityProxyModel {
  Q_OBJECT
 public:
  explicit ComputedColumnProxy(QObject* parent = nullptr);

  void setSourceModel(QAbstractItemModel* source) override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex sibling(int row, int column, const QModelIndex& idx) const override;
  QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

 protected:
  virtual QString title() const = 0;
  // The computed cell of a source row for a role; an invalid value for roles it has nothing for.
  virtual QVariant value(int row, int role) const = 0;
  // A source cell of the row by its column's name; invalid when there is no such column.
  QVariant cell(int row, const QString& column, int role = Qt::DisplayRole) const;
  int computedColumn() const;
};
