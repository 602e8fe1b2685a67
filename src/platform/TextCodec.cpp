/*
 * Decodes and encodes the single-byte Turkish code pages from tables of its own and maps charset
 * names onto decoders. decode normalises the name and tries the names handled here before asking
 * QStringDecoder; charsetOf pulls the name out of a Content-Type value for decode. Both
 * single-byte decoders share decodeSingleByte, which gives one UTF-16 unit per byte.
 */
#include "platform/TextCodec.h"

#include <QList>
#include <QStringDecoder>
#include <array>

namespace textcodec {
namespace {

// Indexed by byte minus 0x80; encodeCp1254 searches it the other way and takes the first index
// holding a character.
constexpr std::array<char16_t, 128> kCp1254High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x008E, 0x008F,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x009E, 0x0178,  // 98
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,  // A8
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,  // B8
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,  // C0
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,  // C8
    0x011E, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,  // D0
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x0130, 0x015E, 0x00DF,  // D8
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,  // E0
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,  // E8
    0x011F, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,  // F0
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x0131, 0x015F, 0x00FF,  // F8
};

char16_t latin5(unsigned char b) {
  switch (b) {
    case 0xD0: return 0x011E;  // Ğ
    case 0xDD: return 0x0130;  // İ
    case 0xDE: return 0x015E;  // Ş
    case 0xF0: return 0x011F;  // ğ
    case 0xFD: return 0x0131;  // ı
    case 0xFE: return 0x015F;  // ş
    default: return b;
  }
}

template <typename Map>
QString decodeSingleByte(QByteArrayView bytes, Map map) {
  // Exactly one character per byte, so the uninitialised buffer is filled completely.
  QString out(bytes.size(), Qt::Uninitialized);
  QChar* d = out.data();
  for (char c : bytes)
    *d++ = QChar(map(static_cast<unsigned char>(c)));
  return out;
}

QByteArray normalName(QByteArrayView charset) {
  QByteArray n = charset.trimmed().toByteArray().toLower();
  // "'ISO_8859-9'" becomes "iso-8859-9": matching quotes go, underscores become hyphens.
  if (n.size() >= 2 && (n.front() == '"' || n.front() == '\'') && n.back() == n.front())
    n = n.mid(1, n.size() - 2).trimmed();
  n.replace('_', '-');
  return n;
}

}  // namespace

QString decodeCp1254(QByteArrayView bytes) {
  return decodeSingleByte(bytes, [](unsigned char b) {
    return b < 0x80 ? char16_t(b) : kCp1254High[b - 0x80];
  });
}

std::optional<QByteArray> encodeCp1254(const QString& text) {
  QByteArray out;
  out.reserve(text.size());
  for (QChar ch : text) {
    const char16_t u = ch.unicode();
    if (u < 0x80) {
      out.append(char(u));
      continue;
    }
    // A linear search of the 128 entries; one character missing from them makes the whole result
    // empty.
    int b = -1;
    for (int i = 0; i < 128; ++i) {
      if (kCp1254High[i] == u) {
        b = 0x80 + i;
        break;
      }
    }
    if (b < 0)
      return std::nullopt;
    out.append(char(b));
  }
  return out;
}

QString decodeLatin5(QByteArrayView bytes) { return decodeSingleByte(bytes, latin5); }

bool isUtf8(QByteArrayView bytes) {
  // Stateless also makes a text cut inside a multibyte sequence count as invalid.
  QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // decode() only converts when its result is taken.
  const QString text = dec.decode(bytes);
  return !dec.hasError();
}

std::optional<QString> decode(QByteArrayView charset, QByteArrayView bytes) {
  const QByteArray n = normalName(charset);
  // These names never give an empty result: malformed UTF-8 becomes replacement characters, and
  // ASCII is read as Latin-1 so bytes above 0x7F survive.
  if (n == "utf-8" || n == "utf8")
    return QString::fromUtf8(bytes);
  if (n == "windows-1254" || n == "cp1254" || n == "x-cp1254")
    return decodeCp1254(bytes);
  if (n == "iso-8859-9" || n == "iso8859-9" || n == "latin5" || n == "l5" || n == "iso-ir-148")
    return decodeLatin5(bytes);
  if (n == "iso-8859-1" || n == "iso8859-1" || n == "latin1" || n == "l1")
    return QString::fromLatin1(bytes);
  if (n == "us-ascii" || n == "ascii")
    return QString::fromLatin1(bytes);
  if (n == "utf-16le")
    return QStringDecoder(QStringDecoder::Utf16LE).decode(bytes);
  if (n == "utf-16be")
    return QStringDecoder(QStringDecoder::Utf16BE).decode(bytes);
  if (n == "utf-16")
    return QStringDecoder(QStringDecoder::Utf16).decode(bytes);
  // Anything else as far as this Qt knows it (with ICU, a great many).
  QStringDecoder other(n.constData());
  if (other.isValid())
    return other.decode(bytes);
  return std::nullopt;
}

QByteArray charsetOf(QByteArrayView contentType) {
  // Splits on every semicolon, even inside quotes; the first charset parameter wins, matched in
  // any case but returned in its own: "text/html; Charset=\"UTF-8\"" gives "UTF-8".
  for (const QByteArray& part : contentType.toByteArray().split(';')) {
    const QByteArray p = part.trimmed();
    if (p.toLower().startsWith("charset=")) {
      // 8 is the length of "charset=".
      QByteArray v = p.mid(8).trimmed();
      if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
      return v;
    }
  }
  return QByteArray();
}

}  // namespace textcodec
