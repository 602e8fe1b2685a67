#pragma once
#include <QIdentityProxyModel>
#include <QString>

// The list's rows with one more column at the end: the delivery state in words, read from the
// row's sent flag, OPERATORSMSID, OPERATORSMSRESULT and date the way the reports read them
// (deliveryState). The column is computed, never stored nor edited; sorting and filtering
// treat it like the others.
class DeliveryStateProxy final : public QIdentityProxyModel {
  Q_OBJECT
 public:
  explicit DeliveryStateProxy(QObject* parent = nullptr);
  static QString columnTitle();  // "İLETİM"
  // The provider setting and the queue's flag and date columns, as held for the run.
  void setQueue(const QString& firma, const QString& flagColumn, const QString& dateColumn);

  void setSourceModel(QAbstractItemModel* source) override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex sibling(int row, int column, const QModelIndex& idx) const override;
  QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  int extraColumn() const;
  int sourceColumn(const QString& name) const;
  QString m_firma, m_flag, m_date;
  void sourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);
};
