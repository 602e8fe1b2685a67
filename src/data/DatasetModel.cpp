#include "data/DatasetModel.h"

#include <QSet>
#include <algorithm>

#include "data/EException.h"
#include "platform/Prompts.h"

DatasetModel::DatasetModel(RowSet* dataset, QObject* parent)
    : QAbstractTableModel(parent), m_ds(dataset) {
  m_columns = m_ds && m_ds->active() ? m_ds->fieldNames().size() : 0;
  m_names = m_ds && m_ds->active() ? m_ds->fieldNames() : QStringList();
  // A reset of a model without rows is announced only once the new shape is known: there
  // is no old row a view could still need. When the shape stays (no rows, the same
  // columns: an empty queue reopened by every scan), views hear nothing and repaint nothing.
  connect(m_ds, &RowSet::aboutToReset, this, [this] {
    m_resetFromEmpty = rowCount() == 0;
    if (!m_resetFromEmpty)
      beginResetModel();
  });
  connect(m_ds, &RowSet::reset, this, [this] {
    // A closed dataset keeps its columns, so that a reopen does not take them from the grid.
    const QStringList names = m_ds->active() ? m_ds->fieldNames() : m_names;
    if (m_resetFromEmpty) {
      if (names == m_names && rowCount() == 0)
        return;
      beginResetModel();
    }
    m_names = names;
    m_columns = names.size();
    endResetModel();
  });
  // Once the row is posted, cancelled or left, a later edit of it starts afresh.
  connect(m_ds, &RowSet::stateChanged, this, [this] {
    if (m_ds->state() != RowSet::State::Edit)
      m_refusedRow = -1;
  });
  connect(m_ds, &RowSet::rowChanged, this, [this](int row) {
    if (row >= 0 && row < rowCount() && m_columns > 0)
      Q_EMIT dataChanged(index(row, 0), index(row, m_columns - 1));
  });
  connect(m_ds, &RowSet::rowAboutToBeInserted, this,
          [this](int row) { beginInsertRows(QModelIndex(), row, row); });
  connect(m_ds, &RowSet::rowInserted, this, [this] { endInsertRows(); });
  connect(m_ds, &RowSet::rowAboutToBeRemoved, this,
          [this](int row) { beginRemoveRows(QModelIndex(), row, row); });
  connect(m_ds, &RowSet::rowRemoved, this, [this] { endRemoveRows(); });
  connect(m_ds, &RowSet::rowsChanged, this, [this](int first, int last) {
    last = std::min(last, rowCount() - 1);
    if (first >= 0 && first <= last && m_columns > 0)
      Q_EMIT dataChanged(index(first, 0), index(last, m_columns - 1));
  });
  connect(m_ds, &RowSet::rowsAboutToBeAppended, this,
          [this](int first, int last) { beginInsertRows(QModelIndex(), first, last); });
  connect(m_ds, &RowSet::rowsAppended, this, [this] { endInsertRows(); });
  connect(m_ds, &RowSet::rowsAboutToBeDropped, this,
          [this](int first, int last) { beginRemoveRows(QModelIndex(), first, last); });
  connect(m_ds, &RowSet::rowsDropped, this, [this] { endRemoveRows(); });
}

int DatasetModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() || !m_ds || !m_ds->active())
    return 0;
  return m_ds->recordCount();
}

int DatasetModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : m_columns;
}

QVariant DatasetModel::data(const QModelIndex& idx, int role) const {
  if (!idx.isValid() || !m_ds ||
      (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole))
    return QVariant();
  if (idx.row() >= m_ds->recordCount() || idx.column() >= m_columns)
    return QVariant();
  const QVariant v = m_ds->valueAt(idx.row(), idx.column());
  if (role == Qt::ToolTipRole) {
    // The whole text of a cell cut by its column's width.
    const QString text = v.toString();
    return text.isEmpty() ? QVariant() : QVariant(text);
  }
  return v;
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole)
    return QVariant();
  if (orientation == Qt::Vertical)
    return section + 1;
  if (!m_ds || section < 0 || section >= m_columns)
    return QVariant();
  const QString name = m_ds->fieldNames().value(section);
  return m_labels.value(name.toUpper(), name);
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& idx) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(idx);
  if (!idx.isValid() || !m_ds || m_ds->updateTable().isEmpty())
    return f;
  if (!m_readOnly.contains(m_ds->fieldNames().value(idx.column()).toUpper()))
    f |= Qt::ItemIsEditable;
  return f;
}

bool DatasetModel::setData(const QModelIndex& idx, const QVariant& value, int role) {
  if (!idx.isValid() || role != Qt::EditRole || !m_ds || !m_ds->active())
    return false;
  const QString field = m_ds->fieldNames().value(idx.column());
  try {
    if (m_ds->recNo() != idx.row())
      m_ds->setRecNo(idx.row());
    // A cell typed into a browsed row is written at once; so is a correction typed into a
    // row whose in-place write was refused.
    const bool inPlace = m_ds->state() == RowSet::State::Browse ||
                         (m_ds->state() == RowSet::State::Edit && m_refusedRow == idx.row());
    // An emptied cell stores NULL, as the grid does.
    const bool empty = value.typeId() == QMetaType::QString && value.toString().isEmpty();
    m_ds->setValue(field, empty ? QVariant() : value);
    if (inPlace) {
      m_refusedRow = idx.row();
      m_ds->post();
    }
    return true;
  } catch (const std::exception& e) {
    // The refused value stays in the row, still being edited, for the operator to correct
    // or to drop (revert(), Escape in the grid).
    prompts::current().showError(exceptionText(e));
    return false;
  }
}

void DatasetModel::revert() {
  if (m_ds && m_refusedRow >= 0 && m_ds->state() == RowSet::State::Edit && m_ds->recNo() == m_refusedRow)
    m_ds->cancel();
}

bool DatasetModel::removeRows(int row, int count, const QModelIndex& parent) {
  if (parent.isValid() || !m_ds || !m_ds->active() || row < 0 || count <= 0 ||
      row + count > m_ds->recordCount())
    return false;
  try {
    for (int i = 0; i < count; ++i) {
      // The row being inserted is dropped, not first saved or dropped by a move.
      if (m_ds->recNo() != row)
        m_ds->setRecNo(row);
      m_ds->remove();
    }
    return true;
  } catch (const std::exception& e) {
    prompts::current().showError(exceptionText(e));
    return false;
  }
}

void DatasetModel::sort(int column, Qt::SortOrder order) {
  if (!m_ds || column >= m_columns)
    return;
  const QString field = column >= 0 ? m_names.value(column) : QString();
  if (!field.isEmpty() && !m_ds->orderable(field))
    return;
  try {
    m_ds->orderBy(field, order);
  } catch (const std::exception& e) {
    prompts::current().showError(exceptionText(e));
  }
}

void DatasetModel::setHeaderLabel(const QString& field, const QString& label) {
  m_labels.insert(field.toUpper(), label);
  if (m_columns > 0)
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, m_columns - 1);
}

void DatasetModel::setReadOnlyField(const QString& field, bool readOnly) {
  if (readOnly)
    m_readOnly.insert(field.toUpper());
  else
    m_readOnly.remove(field.toUpper());
}
