// --status: the counts on a real SQLite queue, and the SQL Server statement texts.
#include "ConsoleFixture.h"
#include "console/ConfigCheck.h"
#include "console/QueueStatus.h"
#include "platform/Clock.h"

using namespace console;

namespace {
// Replaces the clock's current time with t for as long as the object lives. The destructor
// installs an empty override, so later tests see the real time again.
struct FixedClock {
  explicit FixedClock(const QDateTime& t) { Clock::setNowOverride([t] { return t; }); }
  ~FixedClock() { Clock::setNowOverride({}); }
};
// At 15:00, the oldest unsent row (12:30 the same day) is 2 h 30 min old, which is the "2 sa 30 dk
// önce" that the status lines expect.
const QDateTime kNow(QDate(2026, 7, 14), QTime(15, 0, 0));
}  // namespace

// Today is counted from 00:00 on the 14th up to, but not including, 00:00 on the 15th. Rows at
// 00:00:00, 09:15 and 23:59:59 give sentToday 3. The row on the 13th falls before the range, and
// the row on the 15th sits on the excluded end.
TEST_F(ConsoleTest, status_countsByTheDateColumnInEitherStoredForm) {
  FixedClock clock(kNow);
  auto row = [&](int durum, const QString& gtarih, const QString& operatorId) {
    sql("INSERT INTO SMS (TEL, MESAJ, DURUM, GTARIH, OPERATORSMSID) VALUES ('9053', 'm', ?, ?, ?)",
        {durum, gtarih, operatorId.isNull() ? QVariant() : QVariant(operatorId)});
  };
  // The two unsent rows use the two stored date forms: a space separator, and "T" with
  // milliseconds. Both must be read as dates.
  row(0, "2026-07-14 12:30:00", {});
  row(0, "2026-07-14T14:10:00.000", {});
  row(1, "2026-07-14 00:00:00", "41");
  row(1, "2026-07-14T09:15:00.000", "42");
  // An empty id counts as a refusal, just as NULL does, because the statement compares
  // COALESCE(OPERATORSMSID,'') with ''.
  row(1, "2026-07-14 23:59:59", "");       // refused: no id
  row(1, "2026-07-13 23:59:59", "");       // yesterday
  row(1, "2026-07-15 00:00:00", "43");     // tomorrow
  // Choosing this provider makes refusedToday carry a value. The next test shows that the
  // fixture's default provider leaves it empty.
  setSetting(ini::Firma, "2");
  setSetting(ini::FastSmsYeniVersiyon, "1");
  TFDM dm;
  dm.readHeldSettings();

  const QueueCounts c = readQueueCounts(dm, providerOrNone(dm), kNow);
  EXPECT_EQ(c.unsent, 2);
  EXPECT_EQ(c.sentToday, 3);
  ASSERT_TRUE(c.refusedToday.has_value());
  EXPECT_EQ(*c.refusedToday, 1);
  ASSERT_TRUE(c.oldestUnsent.has_value());
  EXPECT_EQ(*c.oldestUnsent, QDateTime(QDate(2026, 7, 14), QTime(12, 30)));
  EXPECT_EQ(queueStatusLines(dm, c, kNow),
            (QStringList{"Kuyruk tablosu:            SMS", "Gönderilmemiş:             2",
                         "Bugün gönderilen:          3", "Bugün ret yanıtı:          1",
                         "En eski gönderilmemiş:     2 sa 30 dk önce (2026-07-14 12:30:00)"}));
}

TEST_F(ConsoleTest, status_saysRefusalsAreUnknownForAProviderThatStoresNoId) {
  FixedClock clock(kNow);
  TFDM dm;
  dm.readHeldSettings();  // the fixture's HTTP POST provider
  const QueueCounts c = readQueueCounts(dm, providerOrNone(dm), kNow);
  EXPECT_FALSE(c.refusedToday.has_value());
  const QStringList lines = queueStatusLines(dm, c, kNow);
  EXPECT_EQ(lines.value(3), "Bugün ret yanıtı:          bilinmiyor (bu sağlayıcının yanıtından ret anlaşılmaz)");
  EXPECT_EQ(lines.value(4), "En eski gönderilmemiş:     yok");
}

// The sent and refused counts take two bound bounds: the start of the day is inclusive and the end
// is exclusive.
TEST(QueueStatusSql, sqlServerTexts) {
  using K = SqlDialect::Kind;
  EXPECT_EQ(statussql::unsent(K::SqlServer, "SMS", "DURUM"), "SELECT COUNT(*) FROM SMS WHERE DURUM=0");
  EXPECT_EQ(statussql::sentBetween(K::SqlServer, "SMS", "DURUM", "GTARIH"),
            "SELECT COUNT(*) FROM SMS WHERE DURUM=1 AND GTARIH>=? AND GTARIH<?");
  EXPECT_EQ(statussql::refusedBetween(K::SqlServer, "SMS", "DURUM", "GTARIH"),
            "SELECT COUNT(*) FROM SMS WHERE DURUM=1 AND GTARIH>=? AND GTARIH<? AND COALESCE(OPERATORSMSID,'')=''");
  EXPECT_EQ(statussql::oldestUnsent(K::SqlServer, "SMS", "DURUM", "GTARIH"),
            "SELECT MIN(GTARIH) FROM SMS WHERE DURUM=0");
}

// Only the two largest units are shown, so 3 days 4 h 0 min 59 s reads "3 gün 4 sa". Under a
// minute, only seconds appear, and a negative age is shown as "0 sn".
TEST(QueueStatusAge, readsInTheLargestUnits) {
  const std::pair<qint64, const char*> cases[] = {
      {0, "0 sn"}, {59, "59 sn"}, {60, "1 dk 0 sn"}, {3599, "59 dk 59 sn"}, {3600, "1 sa 0 dk"},
      {86399, "23 sa 59 dk"}, {86400 * 3 + 3600 * 4 + 59, "3 gün 4 sa"}, {-5, "0 sn"}};
  for (const auto& [secs, text] : cases)
    EXPECT_EQ(ageText(secs), QString::fromUtf8(text)) << secs;
}
