/*
 * Paints a stacked bar per report day, with a colour legend and a numeric scale, using QPainter
 * alone. setReport keeps the days and schedules a repaint. paintEvent takes the scale from the
 * tallest day's summed parts, fits a plot area below the legend, and stacks each day's parts from
 * the bottom in the order parts() gives.
 */
#include "ui/ReportChart.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

ReportChart::ReportChart(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("chartRapor"));
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

// notSent is the queued count minus sent and held, clamped at zero: queued 100, sent 80 and held 5
// give 15, and sent above queued gives 0. The list's order is both the stacking order and the
// legend order.
QList<ReportChart::Part> ReportChart::parts(const report::Counts& c) {
  // Queued but not sent, held back or not: what the queue still holds of the day.
  const qint64 notSent = std::max<qint64>(0, c.queued - c.sent - c.held);
  return {{QStringLiteral("İletildi"), deliveredColor(), c.delivered},
          {QStringLiteral("Ret"), refusedColor(), c.refused},
          {QStringLiteral("İletilemedi"), undeliveredColor(), c.undelivered},
          {QStringLiteral("Belirsiz"), unknownColor(), c.unknown},
          {QStringLiteral("Bekliyor"), awaitingColor(), c.awaiting},
          {QStringLiteral("Bekletilen"), heldColor(), c.held},
          {QStringLiteral("Gönderilmedi"), notSentColor(), notSent}};
}

void ReportChart::setReport(const report::Report& r) {
  m_days = r.days;
  update();
}

namespace {
// A step of 1, 2 or 5 times a power of ten giving about four lines up to top.
qint64 niceStep(qint64 top) {
  // Tops up to 4 use step 1, which also keeps log10 away from zero.
  if (top <= 4)
    return 1;
  // For top 37: raw 9.25, mag 1, step 10. For top 130: raw 32.5, mag 10, step 50.
  const double raw = double(top) / 4.0;
  const double mag = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * mag >= raw)
      return qint64(m * mag);
  return qint64(10 * mag);
}
}  // namespace

void ReportChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, false);
  const QPalette pal = palette();
  p.fillRect(rect(), pal.color(QPalette::Base));
  const QColor text = pal.color(QPalette::Text);
  QColor grid = text;
  grid.setAlpha(50);
  const QFontMetrics fm(font());

  // Legend across the top.
  int x = 12;
  const int legendY = 8;
  // The legend is built from zero counts only to get the labels and colours in stacking order.
  for (const Part& l : parts(report::Counts())) {
    p.fillRect(QRect(x, legendY + 2, 12, 12), l.color);
    p.setPen(text);
    p.drawText(QPoint(x + 17, legendY + fm.ascent()), l.label);
    x += 17 + fm.horizontalAdvance(l.label) + 18;
  }

  qint64 top = 0;
  for (const report::Line& d : m_days) {
    qint64 sum = 0;
    for (const Part& part : parts(d.counts))
      sum += part.count;
    top = std::max(top, sum);
  }
  const qint64 step = niceStep(top);
  // Rounds the top up to a whole step, and to at least one step: top 37 with step 10 gives 40, and
  // an empty report gets a 0..1 scale.
  const qint64 scaleTop = std::max<qint64>(step, ((top + step - 1) / step) * step);

  const int labelW = fm.horizontalAdvance(QString::number(scaleTop)) + 10;
  const QRect plot(labelW + 6, legendY + fm.height() + 12, width() - labelW - 18,
                   height() - (legendY + fm.height() + 12) - fm.height() - 10);
  if (plot.width() < 20 || plot.height() < 20)
    return;

  // Scale lines.
  p.setPen(grid);
  for (qint64 v = 0; v <= scaleTop; v += step) {
    const int y = plot.bottom() - int(double(v) / double(scaleTop) * plot.height());
    p.setPen(grid);
    p.drawLine(plot.left(), y, plot.right(), y);
    p.setPen(text);
    p.drawText(QRect(0, y - fm.height() / 2, labelW, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
               QString::number(v));
  }

  if (m_days.isEmpty())
    return;
  // Each day gets an equal slot, and its bar takes 70% of it, at least 2 pixels. every is how many
  // slots one date label needs; a 40-pixel label over 15-pixel slots labels every third day.
  const double slot = double(plot.width()) / m_days.size();
  const int barW = std::max(2, int(slot * 0.7));
  // Date labels where they fit: every day, or every n-th.
  const int labelWidth = fm.horizontalAdvance(QStringLiteral("00.00")) + 8;
  const int every = std::max(1, int(std::ceil(labelWidth / slot)));
  for (int i = 0; i < m_days.size(); ++i) {
    const report::Counts& c = m_days[i].counts;
    const int cx = plot.left() + int(slot * i + slot / 2);
    int y = plot.bottom() + 1;
    for (const Part& part : parts(c)) {
      if (part.count <= 0)
        continue;
      // Each non-zero part is at least one pixel tall, so small counts stay visible.
      const int h = std::max(1, int(std::round(double(part.count) / double(scaleTop) * plot.height())));
      p.fillRect(QRect(cx - barW / 2, y - h, barW, h), part.color);
      y -= h;
    }
    // Counting from the last day means the latest date is always labelled. A single day shows the
    // full year.
    if ((m_days.size() - 1 - i) % every == 0) {
      p.setPen(text);
      p.drawText(QRect(cx - labelWidth / 2, plot.bottom() + 4, labelWidth, fm.height()), Qt::AlignCenter,
                 m_days[i].day.toString(m_days.size() == 1 ? QStringLiteral("dd.MM.yyyy") : QStringLiteral("dd.MM")));
    }
  }
  p.setPen(text);
  p.drawLine(plot.left(), plot.bottom() + 1, plot.right(), plot.bottom() + 1);
}
