#pragma once
#include <QWidget>

#include "report/Report.h"

// Stacked bars per day of a report, one part per state of the day's queued messages, bottom
// to top: delivered, refused, undelivered, unknown, awaiting, held back, not sent; so a bar is
// as tall as the day's queue. A legend and a scale. Painted with QPainter: the Windows build
// carries no chart library. The states' colours are fixed; text and grid lines follow the
// skin's palette.
class ReportChart final : public QWidget {
  Q_OBJECT
 public:
  explicit ReportChart(QWidget* parent = nullptr);
  void setReport(const report::Report& r);
  QSize sizeHint() const override { return {900, 240}; }
  QSize minimumSizeHint() const override { return {300, 160}; }

  static QColor deliveredColor() { return QColor(46, 160, 67); }
  static QColor refusedColor() { return QColor(214, 48, 49); }
  static QColor awaitingColor() { return QColor(240, 173, 40); }
  static QColor undeliveredColor() { return QColor(142, 68, 173); }
  static QColor unknownColor() { return QColor(127, 140, 141); }
  static QColor heldColor() { return QColor(41, 128, 185); }
  static QColor notSentColor() { return QColor(189, 195, 199); }

  // A day's parts in stacking order: the state's word, its colour, its count.
  struct Part {
    QString label;
    QColor color;
    qint64 count;
  };
  static QList<Part> parts(const report::Counts& c);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QList<report::Line> m_days;
};
