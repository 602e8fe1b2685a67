#include "ui/DeliveryColumn.h"

#include <QApplication>
#include <QDateTime>
#include <QFontMetrics>
#include <QSize>

#include "platform/Clock.h"
#include "sending/DeliveryState.h"

DeliveryStateProxy::DeliveryStateProxy(QObject* parent) : QIdentityProxyModel(parent) {}

QString DeliveryStateProxy::columnTitle() { return QStringLiteral("İLETİM"); }

void DeliveryStateProxy::setQueue(const QString& firma, const QString& flagColumn, const QString& dateColumn) {
  m_firma = firma;
  m_flag = flagColumn;
  m_date = dateColumn;
}

void DeliveryStateProxy::setSourceModel(QAbstractItemModel* source) {
  if (sourceModel())
    disconnect(sourceModel(), nullptr, this, nullptr);
  QIdentityProxyModel::setSourceModel(source);
  if (source)
    connect(source, &QAbstractItemModel::dataChanged, this, &DeliveryStateProxy::sourceDataChanged);
}

int DeliveryStateProxy::extraColumn() const {
  return sourceModel() ? sourceModel()->columnCount() : 0;
}

int DeliveryStateProxy::sourceColumn(const QString& name) const {
  const QAbstractItemModel* m = sourceModel();
  for (int c = 0; m && c < m->columnCount(); ++c)
    if (m->headerData(c, Qt::Horizontal).toString().compare(name, Qt::CaseInsensitive) == 0)
      return c;
  return -1;
}

int DeliveryStateProxy::columnCount(const QModelIndex& parent) const {
  if (parent.isValid() || !sourceModel())
    return 0;
  // A list without columns yet (never opened) gets none of its own either.
  const int n = sourceModel()->columnCount();
  return n > 0 ? n + 1 : 0;
}

QModelIndex DeliveryStateProxy::index(int row, int column, const QModelIndex& parent) const {
  if (parent.isValid() || !sourceModel())
    return QModelIndex();
  if (column == extraColumn() && row >= 0 && row < sourceModel()->rowCount() && column > 0)
    return createIndex(row, column);
  return QIdentityProxyModel::index(row, column, parent);
}

QModelIndex DeliveryStateProxy::sibling(int row, int column, const QModelIndex& idx) const {
  return index(row, column, idx.parent());
}

QModelIndex DeliveryStateProxy::mapToSource(const QModelIndex& proxyIndex) const {
  if (proxyIndex.isValid() && proxyIndex.column() == extraColumn())
    return QModelIndex();
  return QIdentityProxyModel::mapToSource(proxyIndex);
}

QVariant DeliveryStateProxy::data(const QModelIndex& idx, int role) const {
  if (!idx.isValid() || idx.column() != extraColumn())
    return QIdentityProxyModel::data(idx, role);
  if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole && role != Qt::SizeHintRole)
    return QVariant();
  const auto cell = [&](const QString& name) {
    const int c = name.isEmpty() ? -1 : sourceColumn(name);
    return c < 0 ? QVariant() : sourceModel()->index(idx.row(), c).data();
  };
  StoredDelivery row;
  row.sent = cell(m_flag).toInt() == 1;
  row.operatorId = cell(QStringLiteral("OPERATORSMSID")).toString();
  row.operatorResult = cell(QStringLiteral("OPERATORSMSRESULT")).toString();
  row.recent = deliveryCheckStillAsks(cell(m_date).toDateTime(), Clock::now());
  const QString word = deliveryStateText(deliveryState(row, m_firma));
  if (role == Qt::SizeHintRole)  // the whole word with the cell's margins, whatever the style
    return QSize(QFontMetrics(QApplication::font()).horizontalAdvance(word) + 16, 0);
  return word;
}

QVariant DeliveryStateProxy::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && section == extraColumn() && section > 0)
    return role == Qt::DisplayRole ? QVariant(columnTitle()) : QVariant();
  return QIdentityProxyModel::headerData(section, orientation, role);
}

Qt::ItemFlags DeliveryStateProxy::flags(const QModelIndex& idx) const {
  if (idx.isValid() && idx.column() == extraColumn())
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  return QIdentityProxyModel::flags(idx);
}

void DeliveryStateProxy::sourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight) {
  // The provider's answer of a row changed: its word may have too.
  const int c = extraColumn();
  if (c > 0)
    Q_EMIT dataChanged(index(topLeft.row(), c), index(bottomRight.row(), c));
}
