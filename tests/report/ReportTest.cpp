#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <memory>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#include "data/SqlDialect.h"
#include "data/SqlStatement.h"
#include "report/Report.h"
#include "support/TestDatabase.h"
#include "support/TestEnv.h"

using report::Counts;

namespace report {
// Readable counts in failure messages.
void PrintTo(const Counts& c, std::ostream* os) {
  *os << "{queued " << c.queued << ", sent " << c.sent << ", delivered " << c.delivered << ", awaiting "
      << c.awaiting << ", undelivered " << c.undelivered << ", refused " << c.refused << ", unknown " << c.unknown
      << ", held " << c.held << ", parts " << c.parts << "}";
}
}  // namespace report

namespace {

const QDate kDay(2026, 3, 10);

// One queue row as a writer leaves it; dates are the hotel's local wall-clock time.
struct Row {
  QDateTime date;
  const char* kind;  // nullptr: no SMSTUR
  int flag;
  const char* id;
  const char* result;
  QString text;
};

QDateTime at(int dayOffset, int h, int m = 0, int s = 0) { return QDateTime(kDay.addDays(dayOffset), QTime(h, m, s)); }

// Each state, three kinds, and the day boundary: 23:59:59 and 00:00:00 fall on their own days.
QList<Row> seededRows() {
  const QString plain = QStringLiteral("Merhaba");
  return {
      {at(-1, 23, 59, 59), "A", 1, "1", "ILETILDI", QString(161, u'a')},  // 2 parts
      {at(0, 0, 0, 0), "A", 1, "2", "1", plain},                          // FastApi "delivered"
      {at(0, 8), "B", 1, "", "", plain},                                  // no id
      {at(0, 9), "B", 1, "4", "", plain},                                 // no answer yet
      {at(-1, 9), "A", 1, "5", "", plain},                                // no answer, no longer asked
      {at(0, 10), "B", 1, "6", "İLETİLEMEDİ", QString(71, u'ş')},         // 2 parts
      {at(0, 11), "A", 0, "", "", plain},                                 // still queued
      {at(0, 10, 30), nullptr, 1, "", "WP:Yetersiz kredi", plain},        // TTMesaj's refusal
      {at(-2, 12), "A", 1, "9", "ILETILDI", plain},                       // before the period
      {at(1, 0), "A", 1, "10", "ILETILDI", plain},                        // after it
  };
}

class ReportOnEngines : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    const QString why = engineUnavailable(GetParam());
    if (!why.isEmpty())
      GTEST_SKIP() << why.toStdString();
    db = std::make_unique<TestDatabase>(GetParam(), dir.path());
    db->exec(SqlDialect::createTables(kind()).value(1));  // the program's own SMS table
    for (const Row& r : seededRows()) {
      const QString date = r.date.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
      db->exec(QStringLiteral("INSERT INTO SMS (TEL,MESAJ,DURUM,GTARIH,SMSTUR,OPERATORSMSID,OPERATORSMSRESULT) "
                              "VALUES (?,?,?,") +
                   (db->tsql() ? QStringLiteral("CONVERT(datetime,?,120)") : QStringLiteral("?")) +
                   QStringLiteral(",?,?,?)"),
               {QStringLiteral("05320000000"), r.text, r.flag, date,
                r.kind ? QVariant(QString::fromUtf8(r.kind)) : QVariant(QMetaType::fromType<QString>()),
                QString::fromUtf8(r.id), QString::fromUtf8(r.result)});
    }
  }
  void TearDown() override { db.reset(); }

  SqlDialect::Kind kind() const { return db && db->tsql() ? SqlDialect::Kind::SqlServer : SqlDialect::Kind::SQLite; }

  report::Source source(const QString& firma) {
    report::Source s;
    s.db = db->session();
    s.dialect = kind();
    s.table = QStringLiteral("SMS");
    s.flagField = QStringLiteral("DURUM");
    s.dateField = QStringLiteral("GTARIH");
    s.messageField = QStringLiteral("MESAJ");
    s.firma = firma;
    s.providerName = firma;
    s.now = at(0, 12);
    s.held = {at(0, 7)};
    return s;
  }

  ScopedExeDir dir;
  std::unique_ptr<TestDatabase> db;
};

// Counts: queued, sent, delivered, awaiting, undelivered, refused, unknown, held, parts.
TEST_P(ReportOnEngines, countsEachStatePerDayAndKind_forTwoProviders) {
  struct Case {
    const char* firma;
    Counts dayBefore, day;
    Counts kindNone, kindA, kindB;
  } cases[] = {
      // FastApi/Turkcell: an accepted message has an id, the status check asks.
      {"2", {2, 2, 1, 0, 0, 0, 1, 0, 3}, {6, 5, 1, 1, 1, 2, 0, 1, 7},
       {1, 1, 0, 0, 0, 1, 0, 0, 1}, {4, 3, 2, 0, 0, 0, 1, 0, 5}, {3, 3, 0, 1, 1, 1, 0, 0, 4}},
      // FigenSoft: no ids, no status check; only TTMesaj's stored refusal reads as one.
      {"1", {2, 2, 1, 0, 0, 0, 1, 0, 3}, {6, 5, 1, 0, 1, 1, 2, 1, 7},
       {1, 1, 0, 0, 0, 1, 0, 0, 1}, {4, 3, 2, 0, 0, 0, 1, 0, 5}, {3, 3, 0, 0, 1, 0, 2, 0, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firma);
    const report::Report r = report::build(source(QString::fromUtf8(c.firma)), {kDay.addDays(-1), kDay});
    ASSERT_EQ(r.days.size(), 2);
    EXPECT_EQ(r.days[0].day, kDay.addDays(-1));
    EXPECT_EQ(r.days[0].counts, c.dayBefore);
    EXPECT_EQ(r.days[1].counts, c.day);
    ASSERT_EQ(r.kinds.size(), 3);
    EXPECT_EQ(r.kinds[0].kind, QString());
    EXPECT_EQ(r.kinds[0].counts, c.kindNone);
    EXPECT_EQ(r.kinds[1].counts, c.kindA);
    EXPECT_EQ(r.kinds[2].counts, c.kindB);
    Counts sum = c.dayBefore;
    sum += c.day;
    EXPECT_EQ(r.total, sum);
  }
}

TEST_P(ReportOnEngines, emptyDaysOfThePeriodAreListed) {
  const report::Report r = report::build(source(QStringLiteral("2")), {kDay.addDays(3), kDay.addDays(5)});
  ASSERT_EQ(r.days.size(), 3);
  EXPECT_EQ(r.days[2].day, kDay.addDays(5));
  EXPECT_EQ(r.total, Counts());
  EXPECT_TRUE(r.kinds.isEmpty());
}

// --report as the hotel runs it: its own folder, its settings, CSV on standard output.
TEST_P(ReportOnEngines, reportCommandWritesTheCsv) {
  writeTextFile(dir.file(QStringLiteral("Ulakhan.Ini")),
                ("[Veritabani]\nConnectionStr=" + db->connectionString() +
                 "\n[SMS]\nSMS Firma (1-FigenSoft / 2-FastSMS / 3-Diger)=2\nFastSMS Yeni Versiyon Aktif=1\n")
                    .toUtf8());
  const QString program = dir.file(QStringLiteral("ulakhan"));
  // A hard link where it can be: the program reads its settings beside its own file.
#ifdef Q_OS_UNIX
  if (::link(QFile::encodeName(QStringLiteral(ULAKHAN_PROGRAM)).constData(), QFile::encodeName(program).constData()) != 0)
#endif
    QFile::copy(QStringLiteral(ULAKHAN_PROGRAM), program);
  const auto run = [&](const QStringList& args) {
    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return std::tuple{p.exitCode(), p.readAllStandardOutput(), QString::fromUtf8(p.readAllStandardError())};
  };

  const auto [rc, out, err] = run({"--report", "--from=09.03.2026", "--to", "2026-03-10"});
  ASSERT_EQ(rc, 0) << err;
  EXPECT_TRUE(out.startsWith("\xEF\xBB\xBF" "Satır;Tarih;Tür;Sağlayıcı;Kuyruğa alınan;")) << out.left(80).toStdString();
  // Now is long after these days: the message without an answer is no longer awaited.
  EXPECT_TRUE(out.contains("\r\nGün;10.03.2026;;FastApi;6;5;1;2;1;1;0;0;7\r\n")) << out.toStdString();
  EXPECT_TRUE(out.contains("\r\nGün;09.03.2026;;FastApi;2;2;1;0;0;1;0;0;3\r\n")) << out.toStdString();
  EXPECT_TRUE(out.endsWith("\r\nToplam;09.03.2026 - 10.03.2026;;FastApi;8;7;2;2;1;2;0;0;10\r\n")) << out.toStdString();

  for (const QStringList& bad : {QStringList{"--report", "--from", "30.02.2026"}, QStringList{"--report", "--to=yarın"},
                                 QStringList{"--report", "--from"}, QStringList{"--report", "--since=01.01.2026"}}) {
    const auto [badRc, badOut, badErr] = run(bad);
    EXPECT_EQ(badRc, 64) << bad.join(' ');
    EXPECT_TRUE(badOut.isEmpty()) << bad.join(' ');
    EXPECT_FALSE(badErr.isEmpty()) << bad.join(' ');
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, ReportOnEngines, ::testing::Values(Engine::SQLite, Engine::TSql),
                         [](const ::testing::TestParamInfo<Engine>& i) { return engineName(i.param); });

}  // namespace
