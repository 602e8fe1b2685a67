// Writes the program's picture as a Windows icon file (PNG-compressed images of 16 to 256
// pixels) for the installer's Start-menu shortcut and its Programs and Features entry.
//   ulakhan-windows-icon OUT.ico
// Built and run on the build machine by scripts/build-windows, on Qt's offscreen platform.
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QtEndian>
#include <cstdio>

#include "ui/Icons.h"

namespace {
void put16(QByteArray& out, quint16 v) {
  v = qToLittleEndian(v);
  out.append(reinterpret_cast<const char*>(&v), 2);
}
void put32(QByteArray& out, quint32 v) {
  v = qToLittleEndian(v);
  out.append(reinterpret_cast<const char*>(&v), 4);
}
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: ulakhan-windows-icon OUT.ico\n");
    return 64;
  }
  const int sizes[] = {16, 24, 32, 48, 64, 256};
  QList<QByteArray> images;
  for (int s : sizes) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!Icons::applicationImage(s).convertToFormat(QImage::Format_ARGB32).save(&buffer, "PNG")) return 1;
    images << png;
  }
  // ICONDIR, then one ICONDIRENTRY per image, then the images; a width or height of 256 is
  // written as 0.
  QByteArray ico;
  put16(ico, 0);
  put16(ico, 1);
  put16(ico, static_cast<quint16>(images.size()));
  quint32 offset = 6 + 16 * static_cast<quint32>(images.size());
  for (qsizetype i = 0; i < images.size(); ++i) {
    const int s = sizes[i];
    ico.append(char(s >= 256 ? 0 : s));
    ico.append(char(s >= 256 ? 0 : s));
    ico.append(char(0));  // no palette
    ico.append(char(0));
    put16(ico, 1);   // colour planes
    put16(ico, 32);  // bits per pixel
    put32(ico, static_cast<quint32>(images[i].size()));
    put32(ico, offset);
    offset += static_cast<quint32>(images[i].size());
  }
  for (const QByteArray& png : images) ico += png;
  QFile out(QString::fromLocal8Bit(argv[1]));
  if (!out.open(QIODevice::WriteOnly) || out.write(ico) != ico.size() || !out.flush()) {
    std::fprintf(stderr, "ulakhan-windows-icon: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
