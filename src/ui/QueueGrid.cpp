/*
 * Builds the message list: a horizontal header with a row of filter boxes that wait for a pause in
 * typing, and a table view that decides which columns show, where they sit and how wide they are.
 * The view reports sorting, filter texts and the rows on screen back to its owner. Column
 * visibility, placement and widths all go through applyColumns, which runs after every model reset
 * or column change and then calls fitColumns, applyWidths and layoutMessageColumn in that order. A
 * drag by the operator is told apart from a resize made by the code through the header's press
 * flag and the view's m_applying flag. parseColumnWidths and formatColumnWidths turn the stored
 * widths into settings text and back.
 */
#include "ui/QueueGrid.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <algorithm>
#include <memory>

#include "platform/Prompts.h"
#include "ui/Guard.h"

namespace {
// Height in pixels of the filter row. sizeHint adds it to the header's height and updateGeometries
// reserves it as the bottom viewport margin, so the two must agree.
constexpr int kEditorHeight = 22;

// Horizontal grid lines only: each cell draws its bottom edge (cheaper than a style sheet on
// a list of many rows).
class HorizontalLineDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyledItemDelegate::paint(p, option, index);
    // Saving and restoring the painter keeps the pen change out of the next cell's painting.
    p->save();
    p->setPen(option.palette.color(QPalette::Mid));
    p->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    p->restore();
  }
};
}  // namespace

// Splits on commas and splits each pair on its last '=', so "Msg = 300, a=b=40" gives MSG→300 and
// A=B→40. A pair is dropped when '=' is missing or first, the width is not a number or lies
// outside 1..10000, or the name is empty. A repeated name keeps its last width.
QMap<QString, int> parseColumnWidths(const QString& text) {
  QMap<QString, int> out;
  for (const QString& pair : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const int eq = pair.lastIndexOf(QLatin1Char('='));
    bool ok = false;
    const int w = eq > 0 ? pair.mid(eq + 1).trimmed().toInt(&ok) : 0;
    const QString name = pair.left(eq).trimmed().toUpper();
    if (ok && w > 0 && w <= 10000 && !name.isEmpty()) out.insert(name, w);
  }
  return out;
}

// QMap iterates in key order, so the text lists names alphabetically whatever order they were
// inserted in. An empty map gives an empty string.
QString formatColumnWidths(const QMap<QString, int>& widths) {
  QStringList pairs;
  for (auto it = widths.begin(); it != widths.end(); ++it)
    pairs << it.key() + QLatin1Char('=') + QString::number(it.value());
  return pairs.join(QLatin1Char(','));
}

// The single-shot 200 ms timer restarts on every keystroke, so filtersChanged fires only once
// typing pauses. The boxes are plain child widgets, so they must be moved on every section resize
// and every horizontal scroll.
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
  // Every reopen of the list takes the columns away and brings them back: the boxes (and
  // their texts) stay, and a box is made only for a column that never had one. Making them
  // anew each time cost an icon look-up per box on every scan.
  if (!m_visible) return;
  // Starts at the current editor count, so a column set that shrinks and grows again reuses its
  // old boxes. Boxes past count() are kept and hidden by adjustPositions. Because of the early
  // return above, boxes are made only once the filters are shown.
  for (int i = m_editors.size(); i < count(); ++i) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QStringLiteral("filter%1").arg(i));
    e->setPlaceholderText(QStringLiteral("Filtre"));
    e->setClearButtonEnabled(true);
    // A text change only restarts the timer; the texts are collected when it fires.
    connect(e, &QLineEdit::textChanged, this, [this] { m_debounce.start(); });
    m_editors << e;
  }
  adjustPositions();
}

int FilterHeader::labelWidth(int column) const { return sectionSizeFromContents(column).width(); }

// m_pressed marks a resize that happens during a mouse gesture as the operator's;
// QueueGrid::sectionResized stores widths only while it is set.
void FilterHeader::mousePressEvent(QMouseEvent* e) {
  m_pressed = true;
  QHeaderView::mousePressEvent(e);
}

// The flag is cleared after the base handler, so a resize caused by the release itself still
// counts as the operator's.
void FilterHeader::mouseReleaseEvent(QMouseEvent* e) {
  QHeaderView::mouseReleaseEvent(e);
  m_pressed = false;
}

// The flag is raised around the base handler, so any resize it makes on a double-click counts as
// the operator's.
void FilterHeader::mouseDoubleClickEvent(QMouseEvent* e) {
  m_pressed = true;
  QHeaderView::mouseDoubleClickEvent(e);
  m_pressed = false;
}

QLineEdit* FilterHeader::filterEditor(int column) const {
  return column >= 0 && column < m_editors.size() ? m_editors[column] : nullptr;
}

// Gives one entry per editor, in column order. While the filters are hidden every entry is empty,
// so listeners see no active filter and the typed texts are not lost.
QStringList FilterHeader::filterTexts() const {
  QStringList out;
  for (QLineEdit* e : m_editors) out << (m_visible ? e->text() : QString());
  return out;
}

void FilterHeader::setFiltersVisible(bool visible) {
  if (visible == m_visible) return;
  m_visible = visible;
  // makeEditors does nothing while the filters are hidden, so this call is what creates the boxes
  // on their first show.
  makeEditors();
  // The header's height changes with the filter row, so the header, its viewport margin and the
  // table's layout are all worked out again.
  updateGeometry();
  updateGeometries();
  if (auto* view = qobject_cast<QTableView*>(parent())) view->updateGeometry();
  // Hidden filters filter nothing; shown again, their texts apply again.
  emit filtersChanged(filterTexts());
}

QSize FilterHeader::sizeHint() const {
  // The labels' height is measured once per font and style: the base class measures every
  // label again after each reset of the list.
  if (m_labelHeight < 0 && count() > 0) m_labelHeight = QHeaderView::sizeHint().height();
  // Before any sections exist, the base measurement is used without caching it, so an empty header
  // does not fix a height measured with no labels.
  QSize s(length(), m_labelHeight >= 0 ? m_labelHeight : QHeaderView::sizeHint().height());
  if (m_visible) s.setHeight(s.height() + kEditorHeight);
  return s;
}

void FilterHeader::changeEvent(QEvent* e) {
  // Setting -1 makes the next sizeHint measure again with the new font or style.
  if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) m_labelHeight = -1;
  QHeaderView::changeEvent(e);
}

void FilterHeader::updateGeometries() {
  // The bottom margin keeps the base class from drawing labels where the filter row goes;
  // adjustPositions then places the boxes in that strip.
  setViewportMargins(0, 0, 0, m_visible ? kEditorHeight : 0);
  QHeaderView::updateGeometries();
  adjustPositions();
}

void FilterHeader::adjustPositions() {
  // Boxes sit in the bottom kEditorHeight pixels of the header; a 46-pixel header, for example,
  // puts them at y = 24.
  const int top = height() - kEditorHeight;
  for (int i = 0; i < m_editors.size(); ++i) {
    QLineEdit* e = m_editors[i];
    // Boxes past count() or under hidden sections are hidden but kept. sectionViewportPosition
    // already accounts for horizontal scrolling and moved sections.
    const bool shown = m_visible && i < count() && !isSectionHidden(i);
    if (shown) {
      e->setGeometry(sectionViewportPosition(i), top, sectionSize(i), kEditorHeight);
      // A column worked out on screen is in no statement: the list cannot be filtered by it.
      const bool can = !filterable || filterable(i);
      // The enabled state and tooltip are touched only when they change, because this runs on
      // every resize and scroll.
      if (e->isEnabled() != can) {
        e->setEnabled(can);
        e->setToolTip(can ? QString() : QStringLiteral("Bu sütun ekranda hesaplanır; süzülemez, sıralanamaz."));
      }
    }
    e->setVisible(shown);
  }
}

// Row height is fixed at the font height plus 6 pixels. The sort indicator starts cleared (-1) and
// can be cleared again.
QueueGrid::QueueGrid(QWidget* parent) : QTableView(parent) {
  setObjectName(QStringLiteral("dbg"));
  m_header = new FilterHeader(this);
  // Filterability comes from the same orderable predicate, looked up by the upper-case column
  // name. With no predicate set, every column can be filtered.
  m_header->filterable = [this](int column) { return !orderable || orderable(columnName(column)); };
  setHorizontalHeader(m_header);
  m_header->setSectionResizeMode(QHeaderView::Interactive);
  m_header->setResizeContentsPrecision(100);
  m_header->setTextElideMode(Qt::ElideNone);
  connect(m_header, &QHeaderView::sectionResized, this, &QueueGrid::sectionResized);
  m_header->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(m_header, &QWidget::customContextMenuRequested, this, &QueueGrid::chooseColumns);
  connect(m_header, &FilterHeader::filtersChanged, this, &QueueGrid::filterTextsChanged);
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
  m_header->setSortIndicatorShown(true);
  m_header->setSortIndicatorClearable(true);
  m_header->setSortIndicator(-1, Qt::AscendingOrder);
  // The view hands a header click to the model, which orders the list.
  setSortingEnabled(true);
  connect(m_header, &QHeaderView::sortIndicatorChanged, this, &QueueGrid::sortIndicatorMoved);
  // The rows on screen, told once the view has settled after a scroll, a resize or new rows.
  m_shownLater.setSingleShot(true);
  m_shownLater.setInterval(0);
  connect(&m_shownLater, &QTimer::timeout, this, &QueueGrid::tellShownRows);
  // A zero-interval single-shot timer merges bursts of scroll and range changes into one
  // tellShownRows once the event loop is idle again.
  connect(verticalScrollBar(), &QScrollBar::valueChanged, &m_shownLater, qOverload<>(&QTimer::start));
  connect(verticalScrollBar(), &QScrollBar::rangeChanged, &m_shownLater, qOverload<>(&QTimer::start));
}

// The name is matched by upper-casing it. If several columns match, the last one wins. An empty or
// unknown name gives -1, which clears the indicator. When the indicator already matches, nothing
// is set; for -1 only the section is compared.
void QueueGrid::sortBy(const QString& name, Qt::SortOrder order) {
  int column = -1;
  for (int c = 0; c < m_header->count() && !name.isEmpty(); ++c)
    if (columnName(c) == name.toUpper()) column = c;
  if (column == m_header->sortIndicatorSection() && (column < 0 || order == m_header->sortIndicatorOrder())) return;
  m_header->setSortIndicator(column, order);
}

void QueueGrid::sortIndicatorMoved(int column, Qt::SortOrder order) {
  // A refused column restores m_sortColumn and m_sortOrder, which hold the last accepted indicator
  // and change only below, after a permitted move.
  if (column >= 0 && orderable && !orderable(columnName(column))) {
    // Nothing was reordered: the indicator goes back to the order the list has.
    QSignalBlocker block(m_header);
    // The header's signals are blocked while the indicator is put back, so neither this slot nor
    // the view's sorting reacts to it.
    m_header->setSortIndicator(m_sortColumn, m_sortOrder);
    m_header->viewport()->update();
    return;
  }
  m_sortColumn = column;
  m_sortOrder = order;
}

// Texts are matched to columns by position and keyed by the model's raw header label, not by the
// upper-cased columnName. Empty texts, columns the predicate refuses, and texts beyond the model's
// column count are left out. For example, texts {"", "ali"} over two filterable columns give one
// pair, the second label with "ali".
void QueueGrid::filterTextsChanged(const QStringList& texts) {
  QList<QPair<QString, QString>> filters;
  QAbstractItemModel* m = model();
  for (int c = 0; m && c < texts.size() && c < m->columnCount(); ++c) {
    if (texts[c].isEmpty()) continue;
    const QString name = m->headerData(c, Qt::Horizontal).toString();
    if (orderable && !orderable(name)) continue;
    filters.append({name, texts[c]});
  }
  emit filtersChanged(filters);
}

// rowAt returns -1 for a point below the last row, so a list shorter than the viewport reports its
// last row; for example, 5 rows in a taller viewport give (0, 4). The signal is emitted only when
// the pair changes.
void QueueGrid::tellShownRows() {
  QAbstractItemModel* m = model();
  QPair<int, int> shown{-1, -1};
  if (m && m->rowCount() > 0) {
    const int first = std::max(0, rowAt(0));
    int last = rowAt(viewport()->height() - 1);
    if (last < 0) last = m->rowCount() - 1;
    shown = {first, last};
  }
  if (shown == m_shown) return;
  m_shown = shown;
  emit shownRowsChanged(shown.first, shown.second);
}

void QueueGrid::setForcedHidden(const QStringList& names) {
  m_forcedHidden = names;
  applyColumns();
}

// Positions are stored by upper-case name and applied again by each applyColumns, so they survive
// model resets. A later call for the same name replaces the earlier position.
void QueueGrid::placeColumn(const QString& name, int pos) {
  m_placed.insert(name.toUpper(), pos);
  applyColumns();
}


void QueueGrid::setSourceModel(QAbstractItemModel* model) {
  setModel(model);
  // Rows read anew are read from the first: they are shown from there, and fitted to those.
  connect(model, &QAbstractItemModel::modelReset, this, [this] {
    verticalScrollBar()->setValue(0);
    applyColumns();
  });
  connect(model, &QAbstractItemModel::columnsInserted, this, &QueueGrid::applyColumns);
  connect(model, &QAbstractItemModel::columnsRemoved, this, &QueueGrid::applyColumns);
  // Rows read anew are told anew (a reset forgets which were shown).
  connect(model, &QAbstractItemModel::modelReset, this, [this] {
    m_shown = {-1, -1};
    m_shownLater.start();
  });
  // Row insertions and removals only restart the timer, so the range is worked out once.
  connect(model, &QAbstractItemModel::rowsInserted, &m_shownLater, qOverload<>(&QTimer::start));
  connect(model, &QAbstractItemModel::rowsRemoved, &m_shownLater, qOverload<>(&QTimer::start));
  applyColumns();
}

// Does nothing unless an editor is open. commitData has the delegate write the editor's value into
// the model.
void QueueGrid::commitOpenEditor() {
  if (state() != QAbstractItemView::EditingState)
    return;
  // Cell editors are the viewport's own children; commitData ignores any other widget.
  for (QWidget* w : viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    commitData(w);
}

// m_kept is filled once, from the first model that has columns. A column is hidden if its label is
// not kept, or the chooser or the window hid it; all three lists are compared case-insensitively.
void QueueGrid::applyColumns() {
  QAbstractItemModel* m = model();
  if (!m) return;
  const int n = m->columnCount();
  if (m_kept.isEmpty())
    for (int c = 0; c < n; ++c) m_kept << m->headerData(c, Qt::Horizontal).toString();
  for (int c = 0; c < n; ++c) {
    const QString name = m->headerData(c, Qt::Horizontal).toString();
    setColumnHidden(c, !m_kept.contains(name, Qt::CaseInsensitive) ||
                           m_hiddenByUser.contains(name, Qt::CaseInsensitive) ||
                           m_forcedHidden.contains(name, Qt::CaseInsensitive));
  }
  // Placements run in the map's alphabetical key order, each moving the column from its current
  // visual slot, so a later move can shift a column placed earlier. A position past the end is
  // clamped to the last; placing at 12 in a 9-column model moves the column to 8.
  for (auto it = m_placed.begin(); it != m_placed.end(); ++it) {
    for (int c = 0; c < n; ++c) {
      if (columnName(c) != it.key()) continue;
      const int to = std::min(it.value(), n - 1);
      if (m_header->visualIndex(c) != to) m_header->moveSection(m_header->visualIndex(c), to);
    }
  }
  if (n > 0) {
    // Fitted anew at every read: the rows read now may need more room than the last ones. An
    // empty list read again needs no new fit (its labels have not changed).
    const int rows = m->rowCount();
    // A fit runs when nothing has been fitted yet, when rows exist, or when the last fit saw rows
    // (or was reset to -1). Only an empty list following an empty fit is skipped.
    if (m_fitted.isEmpty() || rows > 0 || m_fitRows != 0) fitColumns();
    applyWidths();
  }
  m_header->adjustPositions();
}

// The upper-cased label is the key used by m_operator, m_fitted, m_placed and m_message. It needs
// a model, so callers check model() first.
QString QueueGrid::columnName(int column) const {
  return model()->headerData(column, Qt::Horizontal).toString().toUpper();
}

void QueueGrid::setMessageColumn(const QString& name) {
  m_message = name.toUpper();
  applyWidths();
}

// Non-positive widths are dropped and names are upper-cased. Clearing m_fitted and setting
// m_fitRows to -1 makes the fit in the following applyColumns run whatever the row count.
void QueueGrid::setOperatorWidths(const QMap<QString, int>& widths) {
  m_operator.clear();
  for (auto it = widths.begin(); it != widths.end(); ++it)
    if (it.value() > 0) m_operator.insert(it.key().toUpper(), it.value());
  m_fitted.clear();
  m_fitRows = -1;
  applyColumns();
}

// Each column except the message column gets the larger of its label width and, when rows exist,
// the view's content hint, capped at kMaxFitted; label 60 and content 300, for example, give 220.
// Fitted widths build up by name across models.
void QueueGrid::fitColumns() {
  const bool hasRows = model()->rowCount() > 0;
  for (int c = 0; c < m_header->count(); ++c) {
    const QString name = columnName(c);
    if (name == m_message) continue;
    int w = m_header->labelWidth(c);
    if (hasRows) w = std::max(w, sizeHintForColumn(c));
    m_fitted.insert(name, std::min(w, kMaxFitted));
  }
  m_fitRows = model()->rowCount();
}

// An operator width wins over a fitted one, and a column with neither keeps its size. m_applying
// marks these resizes as the code's, so sectionResized does not store them. The message column is
// skipped here and sized last from the room that is left.
void QueueGrid::applyWidths() {
  if (!model() || m_header->count() == 0) return;
  m_applying = true;
  for (int c = 0; c < m_header->count(); ++c) {
    const QString name = columnName(c);
    if (name == m_message) continue;
    const int w = m_operator.value(name, m_fitted.value(name, 0));
    if (w > 0 && m_header->sectionSize(c) != w) m_header->resizeSection(c, w);
  }
  m_applying = false;
  layoutMessageColumn();
}

// Hidden columns are left out of the sum. A 1000-pixel viewport with 700 pixels of other columns
// gives max(300, 600, 120) = 600; with 200 pixels of others it gives 800. An operator width for
// the message column overrides both.
void QueueGrid::layoutMessageColumn() {
  int message = -1;
  int others = 0;
  for (int c = 0; c < m_header->count(); ++c) {
    if (m_header->isSectionHidden(c)) continue;
    if (columnName(c) == m_message)
      message = c;
    else
      others += m_header->sectionSize(c);
  }
  if (message < 0) return;
  const int room = viewport()->width();
  const int w = m_operator.value(m_message, std::max({room - others, room * 3 / 5, 120}));
  if (m_header->sectionSize(message) == w) return;
  m_applying = true;
  m_header->resizeSection(message, w);
  m_applying = false;
}

// Only resizes during a header mouse gesture that the code did not make are stored. Resizing
// another column reflows the message column into the new remaining room; dragging the message
// column itself only records the width.
void QueueGrid::sectionResized(int column, int, int newSize) {
  if (m_applying || !m_header->operatorResizing() || newSize <= 0) return;
  m_operator.insert(columnName(column), newSize);
  if (columnName(column) != m_message) layoutMessageColumn();
  emit operatorWidthsChanged();
}

// A new width changes the message column's share, and a new height can change which rows are on
// screen.
void QueueGrid::resizeEvent(QResizeEvent* e) {
  QTableView::resizeEvent(e);
  layoutMessageColumn();
  m_shownLater.start();
}

// The unique_ptr deletes the menu and its actions once exec returns.
void QueueGrid::chooseColumns(const QPoint& pos) {
  std::unique_ptr<QMenu> menu(columnChooser());
  menu->exec(m_header->mapToGlobal(pos));
}

// Only kept columns are offered. An entry is checked when its column is not hidden for any reason.
// Toggling an entry edits m_hiddenByUser by the raw label and then reapplies all three hiding
// lists.
QMenu* QueueGrid::columnChooser() {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("columnChooser"));
  QAbstractItemModel* m = model();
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

// Out-of-range rows are ignored. The row becomes current and selected at column 0 and is scrolled
// into view.
void QueueGrid::showSourceRow(int row) {
  QAbstractItemModel* m = model();
  if (!m || row < 0 || row >= m->rowCount()) return;
  const QModelIndex idx = m->index(row, 0);
  selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  scrollTo(idx);
}

void QueueGrid::selectSourceRow(int row) {
  QAbstractItemModel* m = model();
  if (!m || row < 0 || row >= m->rowCount()) return;
  // A current index that changes scrolls to it: the position is put back.
  const int top = verticalScrollBar()->value(), left = horizontalScrollBar()->value();
  // Keeps the current column when there is one, so selecting a moved row does not move the cursor
  // sideways.
  selectionModel()->setCurrentIndex(m->index(row, currentIndex().isValid() ? currentIndex().column() : 0),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  verticalScrollBar()->setValue(top);
  horizontalScrollBar()->setValue(left);
}

// The base paint runs first. The placeholder is drawn only when there is no model or no rows:
// centred, 8 pixels below the top, in the disabled text colour, and empty when no emptyText
// callback is set.
void QueueGrid::paintEvent(QPaintEvent* e) {
  QTableView::paintEvent(e);
  if (model() && model()->rowCount() > 0) return;
  QPainter p(viewport());
  p.setPen(palette().color(QPalette::Disabled, QPalette::Text));
  p.drawText(viewport()->rect().adjusted(0, 8, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
             emptyText ? emptyText() : QString());
}

// Delete, Insert and Escape are handled only without modifiers and while no cell is being edited,
// so an open editor still gets these keys. Each callback runs inside guarded. A declined Delete
// prompt still consumes the key. Other keys, or these keys when their callback or model is
// missing, go to the base view.
void QueueGrid::keyPressEvent(QKeyEvent* e) {
  if (state() != QAbstractItemView::EditingState && e->modifiers() == Qt::NoModifier) {
    if (e->key() == Qt::Key_Delete && currentIndex().isValid() && deleteRow) {
      const int row = currentIndex().row();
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
