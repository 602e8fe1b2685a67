#pragma once
#include <QIdentityProxyModel>

// The queue's columns and one more, "PARÇA": how many SMS the row's message costs
// (smsparts), worked out as the row is shown, never stored. The message column is found by
// its field name among the source's column headers; edits of it update the count.
class PartsColumnModel final : public QIdentityProxyModel {
  Q_OBJECT
 public:
  explicit PartsColumnModel(const QString& messageField, QObject* parent = nullptr);
  void setSourceModel(QAbstractItemModel* source) override;

  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex sibling(int row, int column, const QModelIndex& idx) const override;
  QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  static QString columnLabel();

 private:
  int partsColumn() const;
  int messageColumn() const;
  QString m_field;
};
