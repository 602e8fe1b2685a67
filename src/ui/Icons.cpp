/*
 * Draws the program's icons with QPainter on a 32-unit grid scaled to each pixel size, and makes a
 * dark-background version of a given icon. The database picture is drawn at kSizes (16 and 32),
 * the application picture at six sizes from 16 to 256. forDarkBackground() renders the given icon
 * at the same kSizes and inverts the lightness of its grey pixels only when more than half of its
 * opaque pixels are dark grey; other pictures pass unchanged.
 */
#include "ui/Icons.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {
constexpr int kSizes[] = {16, 32};

QPixmap drawDatabase(int size) {
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // All coordinates below are on a 32 by 32 grid; at size 16 they are halved.
  p.scale(size / 32.0, size / 32.0);
  const QRectF body(4, 5, 20, 22);
  const qreal rim = 6;
  QLinearGradient g(body.topLeft(), body.topRight());
  g.setColorAt(0, QColor(58, 110, 180));
  g.setColorAt(0.5, QColor(120, 170, 230));
  g.setColorAt(1, QColor(40, 86, 150));
  QPainterPath cylinder;
  cylinder.moveTo(body.left(), body.top() + rim / 2);
  cylinder.lineTo(body.left(), body.bottom() - rim / 2);
  // The outline runs down the left side, along the bottom front half-ellipse, up the right side
  // and over the top back half; the top rim is then drawn over it as a full ellipse.
  cylinder.arcTo(QRectF(body.left(), body.bottom() - rim, body.width(), rim), 180, 180);
  cylinder.lineTo(body.right(), body.top() + rim / 2);
  cylinder.arcTo(QRectF(body.left(), body.top(), body.width(), rim), 0, 180);
  p.setPen(QPen(QColor(25, 55, 100), 1.2));
  p.setBrush(g);
  p.drawPath(cylinder);
  p.setBrush(QColor(170, 205, 245));
  p.drawEllipse(QRectF(body.left(), body.top(), body.width(), rim));
  p.setBrush(Qt::NoBrush);
  for (qreal y : {12.0, 19.0})
    p.drawArc(QRectF(body.left(), y, body.width(), rim), 180 * 16, 180 * 16);
  // The plug: a cable from the cylinder to a green connector.
  p.setPen(QPen(QColor(40, 40, 40), 2, Qt::SolidLine, Qt::RoundCap));
  // The cable starts at the body's right edge (x 24) and runs under the connector, which spans x
  // 26 to 31.
  p.drawLine(QPointF(24, 20), QPointF(27, 20));
  p.setPen(QPen(QColor(20, 90, 20), 1));
  p.setBrush(QColor(40, 170, 40));
  p.drawRoundedRect(QRectF(26, 15, 5, 10), 1.5, 1.5);
  return pm;
}

QImage drawApplication(int size) {
  QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 32.0, size / 32.0);
  QLinearGradient tile(0, 0, 0, 32);
  tile.setColorAt(0, QColor(52, 132, 214));
  tile.setColorAt(1, QColor(22, 78, 150));
  p.setPen(Qt::NoPen);
  p.setBrush(tile);
  p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
  // The bubble, its tail at the lower left.
  QPainterPath bubble;
  bubble.addRoundedRect(QRectF(5, 6, 22, 15), 5, 5);
  QPainterPath tail;
  tail.moveTo(9, 19);
  tail.lineTo(8, 27);
  tail.lineTo(16, 20);
  tail.closeSubpath();
  p.setBrush(Qt::white);
  // The bubble and tail are united into one path so they fill as a single white shape.
  p.drawPath(bubble.united(tail));
  p.setBrush(QColor(22, 78, 150));
  for (qreal x : {10.5, 16.0, 21.5}) p.drawEllipse(QPointF(x, 13.5), 2.1, 2.1);
  return img;
}
}  // namespace

namespace Icons {
QIcon database() {
  QIcon icon;
  for (int s : kSizes) icon.addPixmap(drawDatabase(s));
  return icon;
}

QIcon application() {
  QIcon icon;
  for (int s : {16, 24, 32, 48, 64, 256}) icon.addPixmap(QPixmap::fromImage(drawApplication(s)));
  return icon;
}

QImage applicationImage(int size) { return drawApplication(size); }

QIcon forDarkBackground(const QIcon& icon) {
  // Grey means any visible pixel whose HSL saturation is under 60 out of 255.
  const auto grey = [](const QColor& c) { return c.alpha() > 0 && c.hslSaturation() < 60; };
  QIcon out;
  for (int s : kSizes) {
    QImage img = icon.pixmap(s, s).toImage().convertToFormat(QImage::Format_ARGB32);
    // Only a dark symbol (mostly dark grey or black) is turned light; a light or coloured
    // picture already shows on a dark ribbon.
    int opaque = 0, dark = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QColor c = QColor::fromRgba(img.pixel(x, y));
        // Pixels under half opacity are left out of the count.
        if (c.alpha() < 128) continue;
        ++opaque;
        dark += grey(c) && c.lightness() < 100;
      }
    // For example, 200 opaque pixels of which 101 are dark grey (lightness under 100) lead to
    // inversion; 100 of 200 do not.
    if (opaque > 0 && dark * 2 > opaque) {
      for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
          QColor c = QColor::fromRgba(line[x]);
          // Coloured pixels keep their colour; a grey of lightness 40 becomes 215, with hue,
          // saturation and alpha kept.
          if (!grey(c)) continue;
          c.setHsl(c.hslHue(), c.hslSaturation(), 255 - c.lightness(), c.alpha());
          line[x] = c.rgba();
        }
      }
    }
    out.addPixmap(QPixmap::fromImage(img));
  }
  return out;
}
}  // namespace Icons
