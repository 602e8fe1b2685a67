// Pure rules of a campaign and the record of its progress: no server, no database.
#include <gtest/gtest.h>

#include "sending/BatchProgress.h"
#include "sending/SendRules.h"
#include "support/TestEnv.h"

namespace {

using sendrules::KindPriority;

// One row of the rank table: a priority setting, a kind read against it, and the rank the kind is
// expected to get.
struct RankCase {
  const char* setting;
  const char* kind;
  // Ranks at or past unlisted() are folded to -1 in the check, so this value stands for every such
  // rank.
  int rank;  // -1: not listed
};

TEST(KindPriorityTest, ranksKindsByTheList_withoutRegardToCaseBlanksAndTurkishI) {
  const RankCase cases[] = {
      {"CHECKIN, VIP*, iptal", "checkin", 0},
      {"CHECKIN, VIP*, iptal", " Check In ", 0},
      {"CHECKIN, VIP*, iptal", "CHECKİN", 0},
      {"CHECKIN, VIP*, iptal", "checkın", 0},
      {"CHECKIN, VIP*, iptal", "VIP", 1},
      {"CHECKIN, VIP*, iptal", "vip-giriş", 1},
      {"CHECKIN, VIP*, iptal", "İPTAL", 2},
      {"CHECKIN, VIP*, iptal", "IPTAL", 2},
      {"CHECKIN, VIP*, iptal", "iptal edildi", -1},  // an exact entry is no prefix
      {"CHECKIN, VIP*, iptal", "KAMPANYA", -1},
      {"CHECKIN, VIP*, iptal", "", -1},              // NULL reads as empty text
      {"ÇIKIŞ, UÇUŞ*", "çıkış", 0},
      {"ÇIKIŞ, UÇUŞ*", "Uçuş Hatırlatma", 1},
      {"ÇIKIŞ, UÇUŞ*", "UCUS", -1},                  // ç and ş are letters of their own
      {" , ,CIN,, ", "cin", 0},                      // empty entries count for nothing
      {"CIN, cin , CIN", "KAMPANYA", -1},
      {"CIN, *, COU", "COU", 1},                     // "*" alone: every kind, in its place
      {"CIN, *, COU", "", 1},
      {"*", "", 0},
      {"", "CIN", -1},
  };
  for (const RankCase& c : cases) {
    SCOPED_TRACE(std::string(c.setting) + " / " + c.kind);
    // Both strings are decoded as UTF-8 so the Turkish letters reach KindPriority as letters, not
    // bytes.
    const KindPriority p(QString::fromUtf8(c.setting));
    const int rank = p.rank(QString::fromUtf8(c.kind));
    // For example, "KAMPANYA" under "CHECKIN, VIP*, iptal" gets some rank not below unlisted(),
    // which compares here as -1.
    EXPECT_EQ(rank < p.unlisted() ? rank : -1, c.rank);
  }
}

TEST(KindPriorityTest, repeatsAndEntriesBehindAStarAlone_areNamedAsIneffective) {
  const KindPriority p(QStringLiteral("CIN, cin , VIP*, *, COU, vip*"));
  // Only the first spelling of each entry and those up to a lone "*" are kept; "*" itself stays,
  // ranking every other kind.
  EXPECT_EQ(p.entries(), (QStringList{"CIN", "VIP*", "*"}));
  // Repeats after folding case and blanks ("cin", "vip*") and entries behind the lone star ("COU")
  // are listed back in the setting's own spelling.
  EXPECT_EQ(p.ineffective(), (QStringList{"cin", "COU", "vip*"}));
  EXPECT_TRUE(KindPriority(QStringLiteral(" , ")).isEmpty());
}

TEST(RowPauseTest, aWholeNumberFromZeroTo60000_elseNone) {
  EXPECT_EQ(sendrules::rowPauseMs("0"), 0);
  EXPECT_EQ(sendrules::rowPauseMs(" 500 "), 500);
  EXPECT_EQ(sendrules::rowPauseMs("60000"), 60000);
  // Signs, fractions, exponents, non-digits, values above 60000 and a number too big for an int
  // all give no pause.
  for (const char* bad : {"", "60001", "-1", "+5", "1.5", "5e2", "beş", "99999999999"})
    EXPECT_FALSE(sendrules::rowPauseMs(QString::fromUtf8(bad))) << bad;
}

TEST(BatchProgressTest, aRecordCountsOnlyWhileFresh_eitherWayOfTheClock) {
  ScopedExeDir dir;
  const QString path = batchprogress::recordPath();
  const QDateTime at = QDateTime::currentDateTime();
  batchprogress::writeRecord(path, {120, 880, 45, false}, 2, at);
  // Reads from ten seconds before the write to ten seconds after it all accept the record.
  for (const int offset : {-10, -1, 0, 5, 10}) {
    const std::optional<batchprogress::Record> r = batchprogress::readRecord(path, at.addSecs(offset));
    ASSERT_TRUE(r) << offset;
    EXPECT_EQ(r->progress.sent, 120);
    EXPECT_EQ(r->progress.remaining, 880);
    EXPECT_EQ(r->progress.secondsLeft, 45);
    EXPECT_EQ(r->held, 2);
  }
  // A dead copy's record, or one from before the clock was set an hour either way.
  for (const int offset : {11, 3600, -3600})
    EXPECT_FALSE(batchprogress::readRecord(path, at.addSecs(offset))) << offset;
  EXPECT_EQ(batchprogress::text({120, 880, 45, false}), "120 gönderildi / 880 kalan, tahmini kalan süre 45 sn");
  // With no secondsLeft the text says the time is still being worked out instead of giving a
  // number.
  EXPECT_EQ(batchprogress::text({1, 99, std::nullopt, false}), "1 gönderildi / 99 kalan, kalan süre hesaplanıyor");
  batchprogress::removeRecord(path);
  // Once removed, the record reads as absent even at the very time it was written.
  EXPECT_FALSE(batchprogress::readRecord(path, at));
}

}  // namespace
