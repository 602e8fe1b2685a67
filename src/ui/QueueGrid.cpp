#include "ui/QueueGrid.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <memory>

#include "platform/Prompts.h"
#include "ui/Guard.h"

namespace {
constexpr int kEditorHeight = 22;

// Horizontal grid lines only: each cell draws its bottom edge (cheaper than a style sheet on
// a list of many rows).
class HorizontalLineDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyledItemDelegate::paint(p, option, index);
    p->save();
    p->setPen(option.palette.color(QPalette::Mid));
    p->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    p->restore();
  }
};
}  // namespace

void FilterProxy::setFilters(const QStringList& perColumn) {
  if (perColumn == m_filters) return;
  m_filters = perColumn;
  invalidateRowsFilter();
}

bool FilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex& parent) const {
  const QAbstractItemModel* m = sourceModel();
  const int columns = m->columnCount(parent);
  for (int c = 0; c < m_filters.size() && c < columns; ++c) {
    if (m_filters[c].isEmpty()) continue;
    const QString text = m->data(m->index(sourceRow, c, parent), Qt::DisplayRole).toString();
    if (!text.contains(m_filters[c], Qt::CaseInsensitive)) return false;
  }
  return true;
}

FilterHeader::FilterHeader(QTableView* parent) : QHeaderView(Qt::Horizontal, parent) {
  setSectionsClickable(true);
  setHighlightSections(true);
  m_debounce.setSingleShot(true);
  m_debounce.setInterval(200);
  connect(&m_debounce, &QTimer::timeout, this, [this] { emit filtersChanged(filterTexts()); });
  connect(this, &QHeaderView::sectionResized, this, &FilterHeader::adjustPositions);
  connect(this, &QHeaderView::sectionCountChanged, this, &FilterHeader::makeEditors);
  connect(parent->horizontalScrollBar(), &QScrollBar::valueChanged, this,
          &FilterHeader::adjustPositions);
}

void FilterHeader::makeEditors() {
  // Texts survive a reopen of the list (the same columns come back).
  const QStringList old = filterTexts();
  qDeleteAll(m_editors);
  m_editors.clear();
  for (int i = 0; i < count(); ++i) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QStringLiteral("filter%1").arg(i));
    e->setPlaceholderText(QStringLiteral("Filtre"));
    e->setClearButtonEnabled(true);
    if (i < old.size()) e->setText(old[i]);
    connect(e, &QLineEdit::textChanged, this, [this] { m_debounce.start(); });
    m_editors << e;
  }
  adjustPositions();
}

QLineEdit* FilterHeader::filterEditor(int column) const {
  return column >= 0 && column < m_editors.size() ? m_editors[column] : nullptr;
}

QStringList FilterHeader::filterTexts() const {
  QStringList out;
  for (QLineEdit* e : m_editors) out << (m_visible ? e->text() : QString());
  return out;
}

void FilterHeader::setFiltersVisible(bool visible) {
  if (visible == m_visible) return;
  m_visible = visible;
  updateGeometry();
  updateGeometries();
  if (auto* view = qobject_cast<QTableView*>(parent())) view->updateGeometry();
  // Hidden filters filter nothing; shown again, their texts apply again.
  emit filtersChanged(filterTexts());
}

QSize FilterHeader::sizeHint() const {
  QSize s = QHeaderView::sizeHint();
  if (m_visible) s.setHeight(s.height() + kEditorHeight);
  return s;
}

void FilterHeader::updateGeometries() {
  setViewportMargins(0, 0, 0, m_visible ? kEditorHeight : 0);
  QHeaderView::updateGeometries();
  adjustPositions();
}

void FilterHeader::adjustPositions() {
  const int top = height() - kEditorHeight;
  for (int i = 0; i < m_editors.size(); ++i) {
    QLineEdit* e = m_editors[i];
    e->setGeometry(sectionViewportPosition(i), top, sectionSize(i), kEditorHeight);
    e->setVisible(m_visible && !isSectionHidden(i));
  }
}

QueueGrid::QueueGrid(QWidget* parent) : QTableView(parent) {
  setObjectName(QStringLiteral("dbg"));
  m_proxy = new FilterProxy(this);
  m_header = new FilterHeader(this);
  setHorizontalHeader(m_header);
  m_header->setSectionResizeMode(QHeaderView::Stretch);
  m_header->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(m_header, &QWidget::customContextMenuRequested, this, &QueueGrid::chooseColumns);
  connect(m_header, &FilterHeader::filtersChanged, m_proxy, &FilterProxy::setFilters);
  setShowGrid(false);
  setItemDelegate(new HorizontalLineDelegate(this));
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->hide();
  setWordWrap(false);
  setModel(m_proxy);
}

void QueueGrid::setSourceModel(QAbstractItemModel* model) {
  m_proxy->setSourceModel(model);
  connect(model, &QAbstractItemModel::modelReset, this, &QueueGrid::applyColumns);
  connect(model, &QAbstractItemModel::columnsInserted, this, &QueueGrid::applyColumns);
  connect(model, &QAbstractItemModel::columnsRemoved, this, &QueueGrid::applyColumns);
  applyColumns();
}

void QueueGrid::commitOpenEditor() {
  if (state() != QAbstractItemView::EditingState)
    return;
  // Cell editors are the viewport's own children; commitData ignores any other widget.
  for (QWidget* w : viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    commitData(w);
}

void QueueGrid::applyColumns() {
  QAbstractItemModel* m = m_proxy->sourceModel();
  if (!m) return;
  const int n = m->columnCount();
  if (m_kept.isEmpty())
    for (int c = 0; c < n; ++c) m_kept << m->headerData(c, Qt::Horizontal).toString();
  for (int c = 0; c < n; ++c) {
    const QString name = m->headerData(c, Qt::Horizontal).toString();
    setColumnHidden(c, !m_kept.contains(name, Qt::CaseInsensitive) ||
                           m_hiddenByUser.contains(name, Qt::CaseInsensitive));
  }
  m_header->adjustPositions();
}

void QueueGrid::chooseColumns(const QPoint& pos) {
  std::unique_ptr<QMenu> menu(columnChooser());
  menu->exec(m_header->mapToGlobal(pos));
}

QMenu* QueueGrid::columnChooser() {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("columnChooser"));
  QAbstractItemModel* m = m_proxy->sourceModel();
  if (!m) return menu;
  for (int c = 0; c < m->columnCount(); ++c) {
    const QString name = m->headerData(c, Qt::Horizontal).toString();
    if (!m_kept.contains(name, Qt::CaseInsensitive)) continue;
    QAction* a = menu->addAction(name);
    a->setCheckable(true);
    a->setChecked(!isColumnHidden(c));
    connect(a, &QAction::toggled, this, [this, name](bool on) {
      if (on)
        m_hiddenByUser.removeAll(name);
      else
        m_hiddenByUser << name;
      applyColumns();
    });
  }
  return menu;
}

int QueueGrid::sourceRow(int viewRow) const {
  return m_proxy->mapToSource(m_proxy->index(viewRow, 0)).row();
}

void QueueGrid::showSourceRow(int row) {
  QAbstractItemModel* m = m_proxy->sourceModel();
  if (!m || row < 0 || row >= m->rowCount()) return;
  const QModelIndex idx = m_proxy->mapFromSource(m->index(row, 0));
  if (!idx.isValid()) return;
  selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  scrollTo(idx);
}

void QueueGrid::paintEvent(QPaintEvent* e) {
  QTableView::paintEvent(e);
  if (model() && model()->rowCount() > 0) return;
  QPainter p(viewport());
  p.setPen(palette().color(QPalette::Disabled, QPalette::Text));
  p.drawText(viewport()->rect().adjusted(0, 8, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
             QStringLiteral("Kayıt Yok"));
}

void QueueGrid::keyPressEvent(QKeyEvent* e) {
  if (state() != QAbstractItemView::EditingState && e->modifiers() == Qt::NoModifier) {
    if (e->key() == Qt::Key_Delete && currentIndex().isValid() && deleteRow) {
      const int row = sourceRow(currentIndex().row());
      if (prompts::current().askYesNo(QStringLiteral("Kayıt silinsin mi?")))
        guarded([&] { deleteRow(row); });
      return;
    }
    if (e->key() == Qt::Key_Insert && insertRow) {
      guarded([&] { insertRow(); });
      return;
    }
    if (e->key() == Qt::Key_Escape && model()) {
      // Drops a row edit the database refused.
      guarded([&] { model()->revert(); });
      return;
    }
  }
  QTableView::keyPressEvent(e);
}
