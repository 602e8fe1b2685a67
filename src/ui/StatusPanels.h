#pragma once
#include <QBasicTimer>
#include <QProgressBar>
#include <QStaticText>
#include <QWidget>

// The status bar's progress bar: its text over a green-to-blue bar, solid or as a marquee.
// It paints itself instead of asking the style, whose busy animation repaints the bar dozens
// of times a second for as long as sending is active (each repaint costs a round trip to the
// display). The marquee here moves one step every two seconds, only while the bar is on screen;
// a step taken with another change of the window (step(), at each scan) is painted with it.
class MarqueeBar final : public QProgressBar {
  Q_OBJECT
 public:
  explicit MarqueeBar(QWidget* parent = nullptr);
  void setCaption(const QString& text);
  QString caption() const { return m_caption.text(); }
  // Marquee (range 0..0) or a full solid bar.
  void setMarquee(bool on);
  bool marquee() const { return minimum() == 0 && maximum() == 0; }
  // Moves the marquee one step now; the next step by itself is a full period later.
  void step();
  // Milliseconds between two marquee steps.
  static constexpr int kStepMs = 2000;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void timerEvent(QTimerEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void syncTimer();
  QStaticText m_caption;
  QBasicTimer m_step;
  int m_pos = 0;
};

// The panels of the status bar side by side: a text, the progress bar, a text. The room is
// shared out rather than fixed: the third panel is as wide as its text (nothing when empty),
// the progress bar takes a fixed share, and the first panel, which carries the texts that
// matter, all the rest. A text too long for its panel ends in "…" and its whole text is the
// panel's tooltip. Texts are painted here; a new text repaints only its own panel (the whole
// bar when the third panel's width changes).
class StatusPanels final : public QWidget {
  Q_OBJECT
 public:
  explicit StatusPanels(QWidget* parent = nullptr);
  // The widths the panels would like (the third: at most).
  static constexpr int kWidths[3] = {400, 200, 300};

  void setText(int panel, const QString& text);
  QString text(int panel) const;
  MarqueeBar* progress() const { return m_bar; }
  QRect panelRect(int panel) const;
  // Whether the panel's text is cut (shown with "…"); its tooltip is then the whole text.
  bool isCut(int panel) const;
  // The tooltip at a point of the bar: the whole text of a cut panel, else nothing.
  QString toolTipAt(const QPoint& pos) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 Q_SIGNALS:
  void panelClicked(int panel);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool event(QEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  int textWidth(int panel) const;
  QString m_text[3];
  MarqueeBar* m_bar;
};
