#include "ui/PartsColumnModel.h"

#include "data/SmsParts.h"

PartsColumnModel::PartsColumnModel(const QString& messageField, QObject* parent)
    : QIdentityProxyModel(parent), m_field(messageField) {}

QString PartsColumnModel::columnLabel() { return QStringLiteral("PARÇA"); }

void PartsColumnModel::setSourceModel(QAbstractItemModel* source) {
  if (sourceModel())
    disconnect(sourceModel(), nullptr, this, nullptr);
  QIdentityProxyModel::setSourceModel(source);
  if (!source)
    return;
  // A changed message changes its count.
  connect(source, &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex& tl, const QModelIndex& br) {
            const int m = messageColumn();
            if (m >= tl.column() && m <= br.column())
              Q_EMIT dataChanged(index(tl.row(), partsColumn()), index(br.row(), partsColumn()));
          });
}

int PartsColumnModel::partsColumn() const { return sourceModel() ? sourceModel()->columnCount() : 0; }

int PartsColumnModel::messageColumn() const {
  if (!sourceModel())
    return -1;
  for (int c = 0; c < sourceModel()->columnCount(); ++c)
    if (sourceModel()->headerData(c, Qt::Horizontal).toString().compare(m_field, Qt::CaseInsensitive) == 0)
      return c;
  return -1;
}

int PartsColumnModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid() || !sourceModel())
    return 0;
  // No parts column over a list without columns (a closed dataset before its first open).
  const int n = sourceModel()->columnCount();
  return n == 0 ? 0 : n + 1;
}

QModelIndex PartsColumnModel::index(int row, int column, const QModelIndex& parent) const {
  if (!parent.isValid() && column == partsColumn() && row >= 0 && row < rowCount())
    return createIndex(row, column);
  return QIdentityProxyModel::index(row, column, parent);
}

QModelIndex PartsColumnModel::sibling(int row, int column, const QModelIndex& idx) const {
  return index(row, column, idx.parent());
}

QModelIndex PartsColumnModel::mapToSource(const QModelIndex& proxyIndex) const {
  if (proxyIndex.isValid() && proxyIndex.model() == this && proxyIndex.column() == partsColumn())
    return QModelIndex();
  return QIdentityProxyModel::mapToSource(proxyIndex);
}

QVariant PartsColumnModel::data(const QModelIndex& idx, int role) const {
  if (idx.isValid() && idx.column() == partsColumn()) {
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole &&
        role != Qt::TextAlignmentRole)
      return {};
    if (role == Qt::TextAlignmentRole)
      return int(Qt::AlignRight | Qt::AlignVCenter);
    const int m = messageColumn();
    if (m < 0)
      return {};
    const QString text = sourceModel()->index(idx.row(), m).data(Qt::EditRole).toString();
    const smsparts::Size s = smsparts::measure(text);
    if (role == Qt::ToolTipRole)
      return QStringLiteral("%1 SMS, %2 karakter (%3)")
          .arg(s.parts)
          .arg(s.units)
          .arg(s.encoding == smsparts::Encoding::Gsm7 ? QStringLiteral("7 bit") : QStringLiteral("UCS-2"));
    return s.parts;
  }
  return QIdentityProxyModel::data(idx, role);
}

QVariant PartsColumnModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && section == partsColumn() && sourceModel()) {
    if (role == Qt::DisplayRole || role == Qt::EditRole)
      return columnLabel();
    return {};
  }
  return QIdentityProxyModel::headerData(section, orientation, role);
}

Qt::ItemFlags PartsColumnModel::flags(const QModelIndex& idx) const {
  if (idx.isValid() && idx.column() == partsColumn())
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  return QIdentityProxyModel::flags(idx);
}

bool PartsColumnModel::setData(const QModelIndex& idx, const QVariant& value, int role) {
  if (idx.isValid() && idx.column() == partsColumn())
    return false;
  return QIdentityProxyModel::setData(idx, value, role);
}
