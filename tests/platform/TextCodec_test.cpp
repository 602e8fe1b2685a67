/*
 * Checks textcodec: decoding by charset name, a full cp1254 round trip, reading the charset
 * parameter of a Content-Type, and telling UTF-8 from other bytes. Decoding returns an optional,
 * so an unknown charset is reported instead of decoded some other way.
 */
#include <gtest/gtest.h>

#include "platform/TextCodec.h"

namespace {

struct CharsetCase {
  const char* charset;
  QByteArray bytes;
  QString expected;
};

// The Turkish letters in each encoding a Turkish server may answer in; names as they appear
// in headers and declarations, in any case and with quotes.
TEST(TextCodec, decodesTurkishLettersByCharsetName) {
  const QString turkish = QStringLiteral("ĞÜŞİÖÇğüşıöç");
  // The same bytes under differently written names, in other case or in quotes, must decode to the
  // same text.
  const CharsetCase cases[] = {
      {"utf-8", turkish.toUtf8(), turkish},
      {"UTF8", turkish.toUtf8(), turkish},
      {"windows-1254", QByteArray("\xD0\xDC\xDE\xDD\xD6\xC7\xF0\xFC\xFE\xFD\xF6\xE7"), turkish},
      {"\"Windows-1254\"", QByteArray("\xD0\xDC\xDE\xDD\xD6\xC7\xF0\xFC\xFE\xFD\xF6\xE7"), turkish},
      {"cp1254", QByteArray("\x80"), QStringLiteral("€")},
      {"ISO-8859-9", QByteArray("\xD0\xDC\xDE\xDD\xD6\xC7\xF0\xFC\xFE\xFD\xF6\xE7"), turkish},
      {"latin5", QByteArray("\xE9"), QStringLiteral("é")},
      {"iso-8859-1", QByteArray("\xD0\xDD"), QStringLiteral("ÐÝ")},
  };
  for (const CharsetCase& c : cases) {
    const auto decoded = textcodec::decode(c.charset, c.bytes);
    ASSERT_TRUE(decoded.has_value()) << c.charset;
    EXPECT_EQ(*decoded, c.expected) << c.charset;
  }
}

TEST(TextCodec, unknownCharsetIsReportedNotGuessed) {
  EXPECT_FALSE(textcodec::decode("x-no-such-charset", QByteArray("abc")).has_value());
}

// All 256 byte values, decoded and encoded again, must come back unchanged. A character outside
// the code page makes encodeCp1254 return nothing instead of a replacement.
TEST(TextCodec, cp1254RoundTripsEveryByte) {
  QByteArray all;
  for (int b = 0; b < 256; ++b)
    all.append(char(b));
  const auto back = textcodec::encodeCp1254(textcodec::decodeCp1254(all));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, all);
  EXPECT_FALSE(textcodec::encodeCp1254(QStringLiteral("日本")).has_value());
}

// The parameter name matches in any case, quotes are removed and later parameters are ignored. No
// charset gives an empty QByteArray.
TEST(TextCodec, charsetParameterOfContentType) {
  EXPECT_EQ(textcodec::charsetOf("text/xml; charset=\"windows-1254\""), QByteArray("windows-1254"));
  EXPECT_EQ(textcodec::charsetOf("text/xml;CHARSET=utf-8;action=x"), QByteArray("utf-8"));
  EXPECT_EQ(textcodec::charsetOf("text/html"), QByteArray());
}

}  // namespace

namespace {
TEST(TextCodec, tellsUtf8FromOtherBytes) {
  EXPECT_TRUE(textcodec::isUtf8("plain ascii"));
  EXPECT_TRUE(textcodec::isUtf8(QStringLiteral("ĞÜŞİÖÇğüşıöç").toUtf8()));
  EXPECT_FALSE(textcodec::isUtf8("Tablolar Yarat\xFD" "ld\xFD"));  // Windows-1254
  // A lead byte with nothing after it is not valid UTF-8.
  EXPECT_FALSE(textcodec::isUtf8("\xC4"));                        // cut short
}
}  // namespace
