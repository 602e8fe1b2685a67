/*
 * Passes a source model through unchanged and adds one extra column at index columnCount() of the
 * source, whose header comes from the subclass's title() and whose cells come from its value().
 * index(), mapToSource(), data(), headerData(), flags() and setData() each test for that column
 * first and otherwise defer to QIdentityProxyModel. The extra column has no source cell, so writes
 * to it fail and its cells are only enabled and selectable. setSourceModel() forwards the source's
 * dataChanged to the matching rows of the extra column.
 */
#include "ui/ComputedColumnProxy.h"

ComputedColumnProxy::ComputedColumnProxy(QObject* parent) : QIdentityProxyModel(parent) {}

void ComputedColumnProxy::setSourceModel(QAbstractItemModel* source) {
  // Drops the connection made to the previous source, so its dataChanged no longer reaches this
  // proxy.
  if (sourceModel())
    disconnect(sourceModel(), nullptr, this, nullptr);
  QIdentityProxyModel::setSourceModel(source);
  if (!source)
    return;
  // A changed cell may change the computed one of its row.
  connect(source, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& tl, const QModelIndex& br) {
    // With a source of 0 columns, c is 0 and no extra column exists, so nothing is forwarded; for
    // a change over rows 2 to 5 of a 3-column source, rows 2 to 5 of column 3 are announced.
    const int c = computedColumn();
    if (c > 0)
      Q_EMIT dataChanged(index(tl.row(), c), index(br.row(), c));
  });
}

// The extra column's index equals the source's column count: 3 source columns put it at column 3.
int ComputedColumnProxy::computedColumn() const { return sourceModel() ? sourceModel()->columnCount() : 0; }

QVariant ComputedColumnProxy::cell(int row, const QString& column, int role) const {
  const QAbstractItemModel* m = sourceModel();
  if (column.isEmpty())
    return {};
  // Linear search by header text, ignoring case; the first matching column wins.
  for (int c = 0; m && c < m->columnCount(); ++c)
    if (m->headerData(c, Qt::Horizontal).toString().compare(column, Qt::CaseInsensitive) == 0)
      return m->index(row, c).data(role);
  return {};
}

int ComputedColumnProxy::columnCount(const QModelIndex& parent) const {
  if (parent.isValid() || !sourceModel())
    return 0;
  const int n = sourceModel()->columnCount();
  // A source with no columns gets no extra column, so 0 stays 0 rather than becoming 1.
  return n > 0 ? n + 1 : 0;
}

QModelIndex ComputedColumnProxy::index(int row, int column, const QModelIndex& parent) const {
  if (parent.isValid() || !sourceModel())
    return QModelIndex();
  // The extra column has no source cell, so its index is made here, and only for rows that exist
  // in the source.
  if (column == computedColumn() && column > 0 && row >= 0 && row < sourceModel()->rowCount())
    return createIndex(row, column);
  return QIdentityProxyModel::index(row, column, parent);
}

QModelIndex ComputedColumnProxy::sibling(int row, int column, const QModelIndex& idx) const {
  // Routed through index() so that a sibling in the extra column is also made here rather than by
  // the base class.
  return index(row, column, idx.parent());
}

QModelIndex ComputedColumnProxy::mapToSource(const QModelIndex& proxyIndex) const {
  // Cells of the extra column map to an invalid source index; only indexes belonging to this proxy
  // are tested.
  if (proxyIndex.isValid() && proxyIndex.model() == this && proxyIndex.column() == computedColumn())
    return QModelIndex();
  return QIdentityProxyModel::mapToSource(proxyIndex);
}

QVariant ComputedColumnProxy::data(const QModelIndex& idx, int role) const {
  if (idx.isValid() && idx.column() == computedColumn())
    return value(idx.row(), role);
  return QIdentityProxyModel::data(idx, role);
}

QVariant ComputedColumnProxy::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && section == computedColumn() && section > 0)
    return role == Qt::DisplayRole || role == Qt::EditRole ? QVariant(title()) : QVariant();
  return QIdentityProxyModel::headerData(section, orientation, role);
}

Qt::ItemFlags ComputedColumnProxy::flags(const QModelIndex& idx) const {
  if (idx.isValid() && idx.column() == computedColumn())
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  return QIdentityProxyModel::flags(idx);
}

bool ComputedColumnProxy::setData(const QModelIndex& idx, const QVariant& value, int role) {
  if (idx.isValid() && idx.column() == computedColumn())
    return false;
  return QIdentityProxyModel::setData(idx, value, role);
}
