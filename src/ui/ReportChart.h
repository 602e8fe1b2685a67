#pragma once
#include <QWidget>

#include "report/Report.h"

// Stacked bars per day of a report: delivered, refused, awaiting, bottom to top, with a
// legend and a scale. Painted with QPainter: the Windows build carries no chart library.
// Colours of the three states are fixed; text and grid lines follow the skin's palette.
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

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QList<report::Line> m_days;
};
