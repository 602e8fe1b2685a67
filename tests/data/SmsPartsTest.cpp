#include <gtest/gtest.h>

#include "data/SmsParts.h"

using smsparts::Encoding;

namespace {
QString times(const QString& s, int n) { return s.repeated(n); }
}  // namespace

TEST(SmsParts, countsPlacesAndPartsByAlphabet) {
  const QString a = QStringLiteral("a"), sh = QStringLiteral("ş"), euro = QStringLiteral("€");
  const QString smile = QString::fromUtf8("😀");
  struct Case {
    QString text;
    Encoding enc;
    int units;
    int parts;
  } cases[] = {
      {QString(), Encoding::Gsm7, 0, 1},
      {times(a, 160), Encoding::Gsm7, 160, 1},
      {times(a, 161), Encoding::Gsm7, 161, 2},
      {times(a, 306), Encoding::Gsm7, 306, 2},
      {times(a, 307), Encoding::Gsm7, 307, 3},
      // Extension characters take two places.
      {times(euro, 80), Encoding::Gsm7, 160, 1},
      {times(a, 159) + euro, Encoding::Gsm7, 161, 2},
      {QStringLiteral("^{}\\[~]|\f"), Encoding::Gsm7, 18, 1},
      // An escape pair is never split: the € moves to the second SMS, the last 'a' to a third.
      {times(a, 152) + euro + times(a, 152), Encoding::Gsm7, 306, 3},
      // Turkish letters: Ç ü Ü ö Ö are in the default alphabet; ç ş ğ ı İ Ş Ğ are not.
      {QStringLiteral("ÇüÜöÖ Ücret 100 TL"), Encoding::Gsm7, 18, 1},
      {QStringLiteral("ç"), Encoding::Ucs2, 1, 1},
      {QStringLiteral("Ş"), Encoding::Ucs2, 1, 1},
      {QStringLiteral("Ğ"), Encoding::Ucs2, 1, 1},
      {QStringLiteral("ı"), Encoding::Ucs2, 1, 1},
      {QStringLiteral("İ"), Encoding::Ucs2, 1, 1},
      {QStringLiteral("a\tb"), Encoding::Ucs2, 3, 1},
      {QStringLiteral("`"), Encoding::Ucs2, 1, 1},
      {times(sh, 70), Encoding::Ucs2, 70, 1},
      {times(sh, 71), Encoding::Ucs2, 71, 2},
      {times(sh, 134), Encoding::Ucs2, 134, 2},
      {times(sh, 135), Encoding::Ucs2, 135, 3},
      // One UCS-2 letter turns the whole text: 100 places of 7-bit text become 2 SMS.
      {times(a, 99) + sh, Encoding::Ucs2, 100, 2},
      // A surrogate pair is never split either.
      {times(sh, 66) + smile + times(sh, 66), Encoding::Ucs2, 134, 3},
  };
  for (const auto& c : cases) {
    const smsparts::Size s = smsparts::measure(c.text);
    EXPECT_EQ(s.encoding, c.enc) << c.text.left(20).toStdString() << " (" << c.text.size() << ")";
    EXPECT_EQ(s.units, c.units) << c.text.left(20).toStdString() << " (" << c.text.size() << ")";
    EXPECT_EQ(s.parts, c.parts) << c.text.left(20).toStdString() << " (" << c.text.size() << ")";
  }
}
