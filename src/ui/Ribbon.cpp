/*
 * Builds a tabbed command bar: a tab bar over a stack of pages, each page a row of captioned
 * groups holding large buttons and columns of up to three small items. Tab switches go through
 * setCurrentIndex, so a tabChanging callback can refuse them before the bar moves and onBarChanged
 * swaps the page. A colour scheme is applied as a style sheet and, on dark schemes, by lightening
 * the button icons. A thin bar can show or hide a target widget.
 */
#include "ui/Ribbon.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "ui/Guard.h"
#include "ui/Icons.h"
#include "ui/Skins.h"

// Items go into a horizontal row that takes the stretch, with the caption below it.
RibbonGroup::RibbonGroup(const QString& caption, QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::StyledPanel);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(3, 2, 3, 1);
  outer->setSpacing(0);
  m_items = new QHBoxLayout;
  m_items->setSpacing(2);
  outer->addLayout(m_items, 1);
  m_caption = new QLabel(caption, this);
  m_caption->setAlignment(Qt::AlignCenter);
  m_caption->setObjectName(QStringLiteral("groupCaption"));
  outer->addWidget(m_caption);
}

QString RibbonGroup::caption() const { return m_caption->text(); }

namespace {
// A large ribbon button draws its caption itself, centred under the icon and broken at line
// ends: the style would elide a two-line caption on a narrow fixed-width button.
class LargeButton final : public QToolButton {
 public:
  using QToolButton::QToolButton;

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter p(this);
    QStyleOptionToolButton opt;
    initStyleOption(&opt);
    const QString caption = opt.text;
    opt.text.clear();
    p.drawComplexControl(QStyle::CC_ToolButton, opt);
    // The caption area starts 6 pixels below the icon, so a 32-pixel icon puts the text from y =
    // 38. Line breaks in the caption give a second line.
    const QRect textRect = rect().adjusted(1, opt.iconSize.height() + 6, -1, -1);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                             QPalette::ButtonText));
    p.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextShowMnemonic, caption);
  }
};
}  // namespace

// A large button ends the current small column, so small items added after it start a new column
// to its right. A positive width fixes the button's width.
QToolButton* RibbonGroup::addLargeButton(QAction* action, int width) {
  auto* b = new LargeButton(this);
  b->setObjectName(action->objectName());
  b->setDefaultAction(action);
  b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  b->setIconSize(QSize(32, 32));
  b->setAutoRaise(true);
  b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  if (width > 0) b->setFixedWidth(width);
  m_items->addWidget(b);
  m_column = nullptr;
  return b;
}

// Reuses the open column until it holds three items, then opens a new one. m_inColumn counts
// calls, so each caller must add exactly one item. The stretch added first stays last because
// items are inserted before it, so items stack from the top.
QVBoxLayout* RibbonGroup::smallColumn() {
  if (!m_column || m_inColumn == 3) {
    m_column = new QVBoxLayout;
    m_column->setSpacing(1);
    m_column->addStretch();
    m_items->addLayout(m_column);
    m_inColumn = 0;
  }
  ++m_inColumn;
  return m_column;
}

QToolButton* RibbonGroup::addSmallButton(QAction* action) {
  auto* b = new QToolButton(this);
  b->setObjectName(action->objectName());
  b->setDefaultAction(action);
  b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  b->setIconSize(QSize(16, 16));
  b->setAutoRaise(true);
  QVBoxLayout* col = smallColumn();
  col->insertWidget(col->count() - 1, b);
  return b;
}

// The widget is reparented to the group and takes a slot in the current small column, like a small
// button.
void RibbonGroup::addSmallWidget(QWidget* w) {
  w->setParent(this);
  QVBoxLayout* col = smallColumn();
  col->insertWidget(col->count() - 1, w);
}

// Also ends the current small column.
void RibbonGroup::addStretch() {
  m_items->addStretch();
  m_column = nullptr;
}

AskingTabBar::AskingTabBar(QWidget* parent) : QTabBar(parent) { setFocusPolicy(Qt::NoFocus); }

// A left click on another tab is handed to request instead of the base class, so the tab changes
// only if the callback switches it. Clicks on the current tab or outside any tab fall through to
// the base class.
void AskingTabBar::mousePressEvent(QMouseEvent* e) {
  const int i = tabAt(e->position().toPoint());
  if (request && e->button() == Qt::LeftButton && i >= 0 && i != currentIndex()) {
    request(i);
    return;
  }
  QTabBar::mousePressEvent(e);
}

// A positive tabWidth gives every tab the same width; zero or less keeps the base size.
QSize AskingTabBar::tabSizeHint(int index) const {
  QSize s = QTabBar::tabSizeHint(index);
  if (tabWidth > 0) s.setWidth(tabWidth);
  return s;
}

// Ignoring the wheel keeps scrolling from switching tabs around the request path, and passes the
// event on to the parent.
void AskingTabBar::wheelEvent(QWheelEvent* e) { e->ignore(); }

Ribbon::Ribbon(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("NarvistaRibbon"));
  setFixedHeight(126);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  auto* bar = new AskingTabBar(this);
  // Clicks on the bar go through setCurrentIndex, so they meet the same refusal check as switches
  // made from code.
  bar->request = [this](int index) { setCurrentIndex(index); };
  m_bar = bar;
  m_bar->setDrawBase(false);
  m_bar->setExpanding(false);
  v->addWidget(m_bar);
  m_pages = new QStackedWidget(this);
  v->addWidget(m_pages, 1);
  connect(m_bar, &QTabBar::currentChanged, this, &Ribbon::onBarChanged);
  setColorSchemeName(QStringLiteral("Blue"));
}

// The page layout starts with a stretch, and addGroup inserts before it, so groups pack to the
// left. Signals are blocked while the tab is added, so for the first tab m_current and the bar are
// set here directly.
int Ribbon::addTab(const QString& caption, const QString& objectName) {
  auto* page = new QWidget(m_pages);
  page->setObjectName(objectName);
  auto* h = new QHBoxLayout(page);
  h->setContentsMargins(4, 3, 4, 3);
  h->setSpacing(4);
  h->addStretch();
  m_pages->addWidget(page);
  QSignalBlocker block(m_bar);
  const int index = m_bar->addTab(caption);
  if (m_current < 0) {
    m_current = 0;
    m_bar->setCurrentIndex(0);
  }
  return index;
}

// tab must be an existing index. The group goes before the page's trailing stretch.
RibbonGroup* Ribbon::addGroup(int tab, const QString& caption, const QString& objectName) {
  QWidget* page = m_pages->widget(tab);
  auto* group = new RibbonGroup(caption, page);
  group->setObjectName(objectName);
  auto* h = static_cast<QHBoxLayout*>(page->layout());
  h->insertWidget(h->count() - 1, group);
  return group;
}

int Ribbon::count() const { return m_bar->count(); }
QString Ribbon::tabText(int index) const { return m_bar->tabText(index); }

// Indexes out of range or equal to the current one are ignored. allow is cleared before the
// callback runs, so the switch goes ahead only when the callback returns true.
void Ribbon::setCurrentIndex(int index) {
  if (index == m_current || index < 0 || index >= count()) return;
  bool allow = true;
  if (tabChanging) guarded([&] {
      allow = false;
      allow = tabChanging(index);
    });
  if (!allow) return;
  m_bar->setCurrentIndex(index);  // onBarChanged switches the page
}

// m_current changes only here, after the bar has moved; the page follows, and then currentChanged
// is emitted.
void Ribbon::onBarChanged(int index) {
  if (index == m_current || index < 0) return;
  m_current = index;
  m_pages->setCurrentIndex(index);
  emit currentChanged(index);
}

// Unknown names use the Blue colours, while m_scheme keeps the name that was asked for. Each
// action's first icon is stored on the action as a property, so every scheme change starts from
// that picture rather than lightening one already lightened. Only buttons existing at the time are
// updated.
void Ribbon::setColorSchemeName(const QString& name) {
  m_scheme = name;
  const SkinColors c = Skins::colors(Skins::exists(name) ? name : QStringLiteral("Blue"));
  setStyleSheet(QStringLiteral(
                    "Ribbon { background: %1; }"
                    "QStackedWidget { background: %2; }"
                    "RibbonGroup { background: %2; border: 1px solid %1; border-radius: 3px; }"
                    "RibbonGroup QLabel#groupCaption { color: %3; }"
                    "QTabBar::tab { background: %1; color: %3; padding: 3px 14px; }"
                    "QTabBar::tab:selected { background: %2; }")
                    .arg(c.ribbon.name(), c.ribbonTab.name(), c.ribbonText.name()));
  // Pale captions mean a dark ribbon: the pictures' black parts are turned light there.
  const bool dark = c.ribbonText.lightness() > 128;
  for (QToolButton* b : findChildren<QToolButton*>()) {
    QAction* a = b->defaultAction();
    if (!a) continue;
    QVariant base = a->property("ulakhanBaseIcon");
    if (!base.isValid()) {
      base = QVariant::fromValue(a->icon());
      a->setProperty("ulakhanBaseIcon", base);
    }
    const QIcon icon = base.value<QIcon>();
    a->setIcon(dark && !icon.isNull() ? Icons::forDarkBackground(icon) : icon);
  }
}

SplitterBar::SplitterBar(QWidget* target, QWidget* parent) : QWidget(parent), m_target(target) {
  setObjectName(QStringLiteral("cxSplitter1"));
  setFixedHeight(8);
  setMouseTracking(true);
}

// The hot zone is the middle 47% of the width; a 100-pixel bar gives 47 pixels starting at 26.
QRect SplitterBar::hotZone() const {
  const int w = width() * 47 / 100;
  return QRect((width() - w) / 2, 0, w, height());
}

void SplitterBar::toggle() { m_target->setVisible(!m_target->isVisible()); }

void SplitterBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  const QRect hz = hotZone().adjusted(0, 1, 0, -1);
  p.fillRect(hz, palette().button());
  p.setPen(palette().buttonText().color());
  const int mid = hz.center().x();
  const int y = hz.center().y();
  // A small arrow: up while the ribbon shows (a click hides it), down while hidden.
  const bool up = m_target->isVisible();
  // Three lines widening from 1 to 5 pixels form the arrow. They step down the screen for an
  // upward arrow and up the screen for a downward one.
  for (int i = 0; i < 3; ++i)
    p.drawLine(mid - i, up ? y - 1 + i : y + 1 - i, mid + i, up ? y - 1 + i : y + 1 - i);
}

// Toggles only on a left release inside the hot zone; the repaint flips the arrow.
void SplitterBar::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && hotZone().contains(e->position().toPoint())) {
    toggle();
    update();
  }
}

// Mouse tracking, turned on in the constructor, makes this run without a button pressed, so the
// hand cursor appears only over the hot zone.
void SplitterBar::mouseMoveEvent(QMouseEvent* e) {
  setCursor(hotZone().contains(e->position().toPoint()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}
