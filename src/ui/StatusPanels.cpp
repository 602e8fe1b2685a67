/*
 * Draws the status bar's progress bar and lays out its three panels. MarqueeBar paints either a
 * full green-to-blue bar or, in marquee mode, a quarter-wide block that moves one of kSteps
 * positions per step; its timer runs only while the bar is a marquee and visible, and step()
 * restarts that timer. StatusPanels recomputes the panel rectangles from its width and the third
 * panel's text at every call rather than caching them, keeps the bar over the middle panel, paints
 * the two text panels, and turns a cut text into the tooltip.
 */
#include "ui/StatusPanels.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPaintEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <algorithm>

namespace {
constexpr int kSteps = 10;  // marquee positions across the bar
const QColor kGreen(40, 211, 0);
const QColor kBlue(0, 84, 214);

// The caption on a plate of the panel's own colour, so that it stays legible over the bar's
// green and blue in every skin.
void drawCaption(QPainter& p, const QRect& r, const QStaticText& t, const QPalette& pal) {
  // An empty caption draws no plate either.
  if (t.text().isEmpty()) return;
  const QSizeF size = t.size();
  const QPointF at(r.left() + (r.width() - size.width()) / 2, r.top() + (r.height() - size.height()) / 2);
  QColor plate = pal.color(QPalette::Base);
  plate.setAlpha(210);
  // The plate reaches 4 pixels past the text on each side so the text's edges never sit directly
  // on the gradient.
  p.fillRect(QRectF(at, size).adjusted(-4, 0, 4, 0), plate);
  p.setPen(pal.color(QPalette::Text));
  p.drawStaticText(at, t);
}
}  // namespace

// Range 0..100 at value 100 is the solid full bar; marquee() tests for range 0..0. The opaque flag
// holds because paintEvent fills the whole rectangle.
MarqueeBar::MarqueeBar(QWidget* parent) : QProgressBar(parent) {
  setTextVisible(false);
  setRange(0, 100);
  setValue(100);
  setAttribute(Qt::WA_OpaquePaintEvent);
  m_caption.setTextFormat(Qt::PlainText);
  m_caption.setPerformanceHint(QStaticText::AggressiveCaching);
}

void MarqueeBar::setCaption(const QString& text) {
  if (text == m_caption.text()) return;
  m_caption.setText(text);
  update();
}

void MarqueeBar::setMarquee(bool on) {
  if (on == marquee()) return;
  if (on) {
    // Starting at position 0 makes the block enter from the left.
    setRange(0, 0);
    m_pos = 0;
  } else {
    setRange(0, 100);
    setValue(100);
  }
  syncTimer();
  update();
}

void MarqueeBar::syncTimer() {
  // QBasicTimer::start on a running timer restarts it, so an explicit step() pushes the next
  // automatic step a full kStepMs away.
  if (marquee() && isVisible())
    m_step.start(kStepMs, Qt::CoarseTimer, this);
  else
    m_step.stop();
}

void MarqueeBar::showEvent(QShowEvent* e) {
  QProgressBar::showEvent(e);
  syncTimer();
}

void MarqueeBar::hideEvent(QHideEvent* e) {
  QProgressBar::hideEvent(e);
  syncTimer();
}

void MarqueeBar::timerEvent(QTimerEvent* e) {
  // Timers other than the marquee's go to the base class.
  if (e->timerId() != m_step.timerId()) {
    QProgressBar::timerEvent(e);
    return;
  }
  step();
}

void MarqueeBar::step() {
  if (!marquee()) return;
  m_pos = (m_pos + 1) % kSteps;
  syncTimer();
  update();
}

void MarqueeBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette& pal = palette();
  const QRect r = rect();
  p.fillRect(r, pal.color(QPalette::Base));
  p.setPen(pal.color(QPalette::Mid));
  p.drawRect(r.adjusted(0, 0, -1, -1));
  QRect bar = r.adjusted(2, 2, -2, -2);
  if (marquee()) {
    // A block a quarter of the bar wide, sliding in from the left and out at the right.
    const int block = bar.width() / 4;
    // Example with a bar 200 wide: the block is 50; position 0 gives x = left - 50, which lies
    // fully outside, and position 9 gives left + 200, also outside, so the first and last
    // positions draw no block and positions 1 to 8 slide it across.
    const int x = bar.left() - block + (bar.width() + block) * m_pos / (kSteps - 1);
    bar = QRect(x, bar.top(), block, bar.height()).intersected(r.adjusted(2, 2, -2, -2));
  }
  if (!bar.isEmpty()) {
    QLinearGradient g(bar.topLeft(), bar.topRight());
    g.setColorAt(0, kGreen);
    g.setColorAt(1, kBlue);
    p.fillRect(bar, g);
  }
  drawCaption(p, r, m_caption, pal);
}

// Its paintEvent fills every exposed rectangle, which is what makes the opaque flag valid.
StatusPanels::StatusPanels(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("statusPanels"));
  // Paints its whole area itself: a new text repaints no widget under it.
  setAttribute(Qt::WA_OpaquePaintEvent);
  m_bar = new MarqueeBar(this);
  m_bar->setObjectName(QStringLiteral("progBar"));
  m_bar->setGeometry(panelRect(1).adjusted(1, 2, -1, -2));
}

void StatusPanels::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  m_bar->setGeometry(panelRect(1).adjusted(1, 2, -1, -2));
}

int StatusPanels::textWidth(int panel) const {
  // Example: a text 150 pixels wide asks for 162; the 12 leave 4 pixels more than the 8 that isCut
  // and the painted inner area subtract, so a panel at its fitted width is not cut.
  return m_text[panel].isEmpty() ? 0 : fontMetrics().horizontalAdvance(m_text[panel]) + 12;
}

QRect StatusPanels::panelRect(int panel) const {
  const int total = width();
  // The third panel fits its text, up to its width and a quarter of the bar.
  const int w2 = std::min({textWidth(2), kWidths[2], total / 4});
  // The bar keeps its width (its caption whole) down to a quarter of the room.
  const int w1 = std::min(kWidths[1], std::max(total / 4, 0));
  const int w0 = std::max(total - w1 - w2, 0);
  const int widths[3] = {w0, w1, w2};
  int x = 0;
  // Panels are laid end to end with no gaps or overlap, so a point lies in at most one panel.
  for (int i = 0; i < panel; ++i) x += widths[i];
  return QRect(x, 0, widths[panel], height());
}

bool StatusPanels::isCut(int panel) const {
  // The middle panel is the bar, which has its own caption and never shows a cut text.
  if (panel == 1 || m_text[panel].isEmpty()) return false;
  return fontMetrics().horizontalAdvance(m_text[panel]) > panelRect(panel).width() - 8;
}

QString StatusPanels::toolTipAt(const QPoint& pos) const {
  for (int i : {0, 2})
    if (panelRect(i).contains(pos) && isCut(i)) return m_text[i];
  return QString();
}

bool StatusPanels::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(e);
    const QString tip = toolTipAt(help->pos());
    if (tip.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(help->globalPos(), tip, this);
    // The event is always consumed, so no widget-wide tooltip appears; a point without a cut text
    // hides any tooltip still open.
    return true;
  }
  return QWidget::event(e);
}

void StatusPanels::mouseReleaseEvent(QMouseEvent* e) {
  QWidget::mouseReleaseEvent(e);
  for (int i = 0; i < 3; ++i)
    if (panelRect(i).contains(e->position().toPoint())) Q_EMIT panelClicked(i);
}

QSize StatusPanels::sizeHint() const { return QSize(kWidths[0] + kWidths[1] + kWidths[2], fontMetrics().height() + 8); }
QSize StatusPanels::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

void StatusPanels::setText(int panel, const QString& text) {
  // The middle panel's text is ignored; its caption is set through progress().
  if (panel == 1 || m_text[panel] == text) return;
  const int before = panel == 2 ? panelRect(2).width() : -1;
  m_text[panel] = text;
  // A new width for the third panel also moves the bar and the first panel, hence the full repaint
  // instead of one panel's.
  if (panel == 2 && panelRect(2).width() != before) {
    // The room is shared out anew.
    m_bar->setGeometry(panelRect(1).adjusted(1, 2, -1, -2));
    update();
    return;
  }
  update(panelRect(panel));
}

QString StatusPanels::text(int panel) const { return m_text[panel]; }

void StatusPanels::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  const QPalette& pal = palette();
  p.fillRect(e->rect(), pal.color(QPalette::Window));
  for (int i : {0, 2}) {
    const QRect r = panelRect(i);
    // The middle panel is skipped: the bar widget covers it.
    if (r.isEmpty() || !e->rect().intersects(r)) continue;
    p.setPen(pal.color(QPalette::Mid));
    if (i == 0) p.drawLine(r.topRight(), r.bottomRight());
    p.setPen(pal.color(QPalette::WindowText));
    const QRect inner = r.adjusted(4, 0, -4, 0);
    const QString shown = fontMetrics().elidedText(m_text[i], Qt::ElideRight, inner.width());
    p.drawText(inner, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
  }
}
