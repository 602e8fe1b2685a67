#pragma once
#include <QHeaderView>
#include <QMap>
#include <QPair>
#include <QStringList>
#include <QTableView>
#include <QTimer>
#include <QVector>
#include <functional>

#include "data/PageQuery.h"

class QLineEdit;
class QMenu;

using pagequery::foldForFilter;

// Column widths as the settings file keeps them: "NAME=width" pairs separated by ",".
// Malformed pairs are skipped.
QMap<QString, int> parseColumnWidths(const QString& text);
QString formatColumnWidths(const QMap<QString, int>& widths);

// A header with one filter box under each column label, shown on demand. The boxes are made
// the first time the row shows and then kept, whatever the list's reopening does to the
// columns; they follow section resizes and horizontal scrolling; typing is debounced (200 ms)
// before filtersChanged.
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
  // Width the column's label needs.
  int labelWidth(int column) const;
  // Whether the operator is pressing the mouse on the header (a section resize is theirs).
  bool operatorResizing() const { return m_pressed; }
  // Whether a column can be filtered; a box of a column that cannot is shown, disabled.
  std::function<bool(int column)> filterable;

 Q_SIGNALS:
  void filtersChanged(const QStringList& texts);

 protected:
  void updateGeometries() override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void makeEditors();
  QVector<QLineEdit*> m_editors;
  bool m_visible = false;
  bool m_pressed = false;
  mutable int m_labelHeight = -1;
  QTimer m_debounce;
};

// The message list. The columns are those of the first model that had any and stay so for
// the run; "Kayıt Yok" is painted over an empty list; the header's context menu chooses the
// shown columns.
// Widths: a column the operator has dragged keeps that width; the others are fitted to their
// label and content (at most kMaxFitted pixels; the tooltip shows the rest) whenever rows are
// read; the message column takes the remaining room, at least three fifths of the list's
// width. A click on a column's header orders the list by it, through the model (a paged list
// orders in its statement; a third click brings back the list's own order); a column the
// list cannot order by (one worked out on screen) keeps the order as it was. The filter row's
// texts go to the list the same way (filtersChanged). The rows on screen are told
// (shownRowsChanged), so that a paged list reads those first.
class QueueGrid final : public QTableView {
  Q_OBJECT
 public:
  explicit QueueGrid(QWidget* parent = nullptr);
  void setSourceModel(QAbstractItemModel* model);
  FilterHeader* filterHeader() const { return m_header; }
  QStringList keptColumns() const { return m_kept; }
  // Makes row current and shows it.
  void showSourceRow(int row);
  // Makes row current where it is, the scroll position kept (a row that moved on a refresh).
  void selectSourceRow(int row);
  // Whether the list can be ordered and filtered by the named column.
  std::function<bool(const QString& column)> orderable;

  // Writes a cell being typed into its row, as leaving the cell does.
  void commitOpenEditor();
  // Whether a cell is being typed into now.
  bool typing() const { return state() == QAbstractItemView::EditingState; }

  // The header's column chooser: one checkable entry per column; owned by the caller.
  QMenu* columnChooser();

  // The column that takes the remaining room.
  void setMessageColumn(const QString& name);
  // The widths the operator dragged, by column name; setting them (a tab's stored widths)
  // also fits the other columns anew at the next rows.
  QMap<QString, int> operatorWidths() const { return m_operator; }
  void setOperatorWidths(const QMap<QString, int>& widths);
  static constexpr int kMaxFitted = 220;

  // Columns the window hides whatever the chooser says (e.g. a column meaningless on a tab).
  void setForcedHidden(const QStringList& names);
  // Shows the named column at visual position pos (where it is seen without scrolling).
  void placeColumn(const QString& name, int pos);
  // The order rows are shown in: by the named column (empty: as read).
  void sortBy(const QString& name, Qt::SortOrder order);
  // Painted over a list without rows ("Kayıt Yok"); asked at each paint, so that a scan
  // that changes nothing repaints nothing.
  std::function<QString()> emptyText = [] { return QStringLiteral("Kayıt Yok"); };

  // Called with the current row after a confirmed Delete, and on Insert.
  std::function<void(int row)> deleteRow;
  std::function<void()> insertRow;

 Q_SIGNALS:
  // After the operator dragged a column's width.
  void operatorWidthsChanged();
  // The filter row's texts changed (after the debounce): the non-empty ones, by column name.
  void filtersChanged(const QList<QPair<QString, QString>>& filters);
  // The rows on screen now, first to last (-1, -1 for none).
  void shownRowsChanged(int first, int last);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void applyColumns();
  void applyWidths();
  void fitColumns();
  void layoutMessageColumn();
  void sectionResized(int column, int oldSize, int newSize);
  QString columnName(int column) const;
  void chooseColumns(const QPoint& pos);
  void sortIndicatorMoved(int column, Qt::SortOrder order);
  void filterTextsChanged(const QStringList& texts);
  void tellShownRows();
  FilterHeader* m_header;
  QStringList m_kept;
  QStringList m_hiddenByUser;
  QStringList m_forcedHidden;
  QMap<QString, int> m_placed;  // column name -> visual position
  int m_fitRows = -1;  // rows at the last fit (-1: not fitted)
  QString m_message;
  QMap<QString, int> m_operator;  // by upper-case column name
  QMap<QString, int> m_fitted;
  bool m_applying = false;
  int m_sortColumn = -1;
  Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
  QTimer m_shownLater;
  QPair<int, int> m_shown{-1, -1};
};
