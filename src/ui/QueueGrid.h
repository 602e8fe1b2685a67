#pragma once
#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <QTableView>
#include <QTimer>
#include <QVector>

class QLineEdit;
class QMenu;

// Column filters over rows already in memory: a row stays when every non-empty filter text
// occurs (case-insensitively) in its column's display text.
class FilterProxy final : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;
  void setFilters(const QStringList& perColumn);
  QStringList filters() const { return m_filters; }

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

 private:
  QStringList m_filters;
};

// A header with one filter box under each column label, shown on demand. The boxes follow
// section resizes and horizontal scrolling; typing is debounced (200 ms) before filtersChanged.
class FilterHeader final : public QHeaderView {
  Q_OBJECT
 public:
  explicit FilterHeader(QTableView* parent);
  void setFiltersVisible(bool visible);
  bool filtersVisible() const { return m_visible; }
  QLineEdit* filterEditor(int column) const;
  QStringList filterTexts() const;
  QSize sizeHint() const override;
  void adjustPositions();

 Q_SIGNALS:
  void filtersChanged(const QStringList& texts);

 protected:
  void updateGeometries() override;

 private:
  void makeEditors();
  QVector<QLineEdit*> m_editors;
  bool m_visible = false;
  QTimer m_debounce;
};

// The message list: rows of the queue through a filter proxy. The columns are those of the
// first model that had any and stay so for the run; "Kayıt Yok" is painted over an empty list;
// the header's context menu chooses the shown columns.
class QueueGrid final : public QTableView {
  Q_OBJECT
 public:
  explicit QueueGrid(QWidget* parent = nullptr);
  void setSourceModel(QAbstractItemModel* model);
  FilterProxy* proxy() const { return m_proxy; }
  FilterHeader* filterHeader() const { return m_header; }
  QStringList keptColumns() const { return m_kept; }
  // The source row shown at view row r, and back.
  int sourceRow(int viewRow) const;
  void showSourceRow(int sourceRow);

  // Writes a cell being typed into its row, as leaving the cell does.
  void commitOpenEditor();

  // The header's column chooser: one checkable entry per column; owned by the caller.
  QMenu* columnChooser();

  // Called with the current source row after a confirmed Delete, and on Insert.
  std::function<void(int sourceRow)> deleteRow;
  std::function<void()> insertRow;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void applyColumns();
  void chooseColumns(const QPoint& pos);
  FilterProxy* m_proxy;
  FilterHeader* m_header;
  QStringList m_kept;
  QStringList m_hiddenByUser;
};
