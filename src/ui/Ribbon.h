#pragma once
#include <QFrame>
#include <QString>
#include <QTabBar>
#include <functional>

class QAction;
class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

// A tab row that asks before it changes: a click on another tab goes to request, which
// switches the tab itself when allowed, so a refused tab never shows as selected.
class AskingTabBar final : public QTabBar {
  Q_OBJECT
 public:
  explicit AskingTabBar(QWidget* parent);
  std::function<void(int index)> request;
  // Every tab this wide (0: as wide as its caption).
  int tabWidth = 0;

 protected:
  QSize tabSizeHint(int index) const override;
  void mousePressEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
};

// One group of a ribbon page: items side by side, the caption under them.
class RibbonGroup final : public QFrame {
  Q_OBJECT
 public:
  RibbonGroup(const QString& caption, QWidget* parent);
  QString caption() const;
  // A 32-pixel image with the caption under it.
  QToolButton* addLargeButton(QAction* action, int width = 0);
  // A 16-pixel image with the caption beside it; stacked three to a column.
  QToolButton* addSmallButton(QAction* action);
  // Any widget (static text, combo box), stacked with the small items.
  void addSmallWidget(QWidget* w);
  // Pushes what follows to the right end of the group.
  void addStretch();

 private:
  QVBoxLayout* smallColumn();
  QHBoxLayout* m_items;
  QVBoxLayout* m_column = nullptr;
  int m_inColumn = 0;
  QLabel* m_caption;
};

// The command surface: a tab row over pages of groups. A tab change (a click or
// setCurrentIndex) is offered first to tabChanging; when that refuses (returns false or raises,
// which the error guard shows), the ribbon stays on its current tab.
class Ribbon final : public QFrame {
  Q_OBJECT
 public:
  explicit Ribbon(QWidget* parent = nullptr);

  int addTab(const QString& caption, const QString& objectName);
  RibbonGroup* addGroup(int tab, const QString& caption, const QString& objectName);

  int count() const;
  QString tabText(int index) const;
  int currentIndex() const { return m_current; }
  // Goes through tabChanging like a click on the tab.
  void setCurrentIndex(int index);
  QTabBar* tabBar() const { return m_bar; }

  // The colour scheme: a skin name; an unknown name draws in "Blue".
  void setColorSchemeName(const QString& name);
  QString colorSchemeName() const { return m_scheme; }

  std::function<bool(int newIndex)> tabChanging;

 Q_SIGNALS:
  void currentChanged(int index);

 private:
  void onBarChanged(int index);
  QTabBar* m_bar;
  QStackedWidget* m_pages;
  int m_current = -1;
  QString m_scheme;
};

// The thin bar under the ribbon: a click in its hot zone (the middle 47 % of its length)
// hides the ribbon, the next click shows it again.
class SplitterBar final : public QWidget {
  Q_OBJECT
 public:
  SplitterBar(QWidget* target, QWidget* parent);
  QRect hotZone() const;
  void toggle();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;

 private:
  QWidget* m_target;
};
