/*
 * Pins down the pure rules in SendRules: which send provider a firma/yeni/urlPost triple picks,
 * which firma values get status checks, how an id or status is taken from a FastApi reply, when a
 * column value is cut, and the exact status query text. Each case table is walked in a loop that
 * streams the inputs into the failure message, so a failing row names itself.
 */
#include <gtest/gtest.h>

#include "sending/SendRules.h"

using namespace sendrules;

// Comparisons are exact strings. Firma "2" picks Turkcell only when yeni is exactly "0", so "1",
// "evet" and empty all pick FastApi. "DataPort" must match in letter case, while "TTMesaj" matches
// in any case. A leading space (" 1") or an unknown value gives None. urlPost only matters for
// firma "3", where it chooses form over XML.
TEST(SendRules, providerSelection_followsExactComparisons) {
  struct Case {
    const char* firma;
    const char* yeni;
    bool urlPost;
    SendProvider want;
  } cases[] = {
      {"1", "0", false, SendProvider::FigenSoft},
      {"2", "0", false, SendProvider::Turkcell},
      {"2", "1", false, SendProvider::FastApi},
      {"2", "evet", false, SendProvider::FastApi},
      {"2", "", false, SendProvider::FastApi},
      {"3", "0", false, SendProvider::HttpPostXml},
      {"3", "0", true, SendProvider::HttpPostForm},
      {"DataPort", "0", false, SendProvider::DataPort},
      {"dataport", "0", false, SendProvider::None},
      {"DATAPORT", "0", false, SendProvider::None},
      {"TTMesaj", "0", false, SendProvider::TTMesaj},
      {"ttmesaj", "0", false, SendProvider::TTMesaj},
      {"TTMESAJ", "0", false, SendProvider::TTMesaj},
      {"4", "0", false, SendProvider::None},
      {"", "0", false, SendProvider::None},
      {" 1", "0", false, SendProvider::None},
  };
  for (const auto& c : cases)
    EXPECT_EQ(sendProvider(QString::fromUtf8(c.firma), QString::fromUtf8(c.yeni), c.urlPost), c.want)
        << c.firma << " / " << c.yeni;
}

// Unlike sendProvider, letter case matters for TTMesaj here, so "ttmesaj" and "TTMESAJ" get no
// status provider.
TEST(SendRules, statusProvider_onlyExactNames) {
  EXPECT_EQ(statusProvider("2"), StatusProvider::Firma2);
  EXPECT_EQ(statusProvider("DataPort"), StatusProvider::DataPort);
  EXPECT_EQ(statusProvider("TTMesaj"), StatusProvider::TTMesaj);
  for (const char* other : {"1", "3", "4", "", "dataport", "ttmesaj", "TTMESAJ"})
    EXPECT_EQ(statusProvider(QString::fromUtf8(other)), StatusProvider::None) << other;
}

// The id is everything after a leading "0|" or "0;", kept whole, so "0|55|0|7" gives "55|0|7". Any
// other start ("20|", "x0|", "-1|"), a bare "0", or nothing after the marker gives an empty id.
TEST(SendRules, fastApiSendId_onlyAfterLeadingMarker) {
  struct Case {
    const char* reply;
    const char* id;
  } cases[] = {
      {"0|5542", "5542"}, {"0;5542", "5542"}, {"20|7", ""},     {"-1|hata", ""},
      {"", ""},           {"0|", ""},         {"x0|55", ""},    {"0|55|0|7", "55|0|7"},
      {"0", ""},          {"0;ab;c", "ab;c"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fastApiSendId(QString::fromUtf8(c.reply)), QString::fromUtf8(c.id)) << c.reply;
}

// After a leading "0|" or "0;", only the field up to the next "|" is kept: "0|12|extra" gives "12"
// and "0;7|x" gives "7". Without that marker the whole reply comes back unchanged, as with "x|0|7"
// and "-1|yetki".
TEST(SendRules, fastApiStatus_wholeFieldAfterMarker) {
  struct Case {
    const char* reply;
    const char* status;
  } cases[] = {
      {"0|3", "3"},       {"0|12", "12"},      {"0;5", "5"},   {"0|", ""},
      {"x|0|7", "x|0|7"}, {"0|12|extra", "12"}, {"0;7|x", "7"}, {"hata", "hata"},
      {"", ""},           {"-1|yetki", "-1|yetki"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fastApiStatus(QString::fromUtf8(c.reply)), QString::fromUtf8(c.status)) << c.reply;
}

// A length of -1 or 0 counts as unknown and leaves the text uncut.
TEST(SendRules, fitColumn_cutsOnlyWhenLengthKnown) {
  EXPECT_EQ(fitColumn("abcdef", 4), "abcd");
  EXPECT_EQ(fitColumn("abc", 4), "abc");
  EXPECT_EQ(fitColumn("abcdef", -1), "abcdef");
  EXPECT_EQ(fitColumn("abcdef", 0), "abcdef");
}

// The flag column name is put into the ISNULL test. Rows qualify when they are from the last day,
// flagged 1, have an operator id and have no result yet.
TEST(SendRules, statusQuery_sqlServerTextIsTheFixedQuery) {
  EXPECT_EQ(statusQuery(SqlDialect::Kind::SqlServer, "SMSGONDERILDI"),
            QStringLiteral("Select * from SMS WITH (NOLOCK) where GTARIH>GETDATE()-1 AND "
                           "ISNULL(SMSGONDERILDI,0)=1 AND ISNULL(OPERATORSMSID,'')<>'' AND "
                           "ISNULL(OPERATORSMSRESULT,'')='' "));
  EXPECT_EQ(statusQuery(SqlDialect::Kind::SqlServer, "DURUM"),
            QStringLiteral("Select * from SMS WITH (NOLOCK) where GTARIH>GETDATE()-1 AND "
                           "ISNULL(DURUM,0)=1 AND ISNULL(OPERATORSMSID,'')<>'' AND "
                           "ISNULL(OPERATORSMSRESULT,'')='' "));
  // TOP 0 returns the table's columns without any rows.
  EXPECT_EQ(smsColumnsQuery(SqlDialect::Kind::SqlServer), "SELECT TOP 0 * FROM SMS");
}
