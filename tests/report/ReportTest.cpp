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
#include "platform/Clock.h"
#include "report/Report.h"
#include "sending/SendHistory.h"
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
    s.keyField = QStringLiteral("ID");
    s.held = {{QString(), at(0, 7)}};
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
  // Now is long after these days: the message without an answer is no longer awaited. No
  // send history: nothing resent, no times (the columns after the parts).
  EXPECT_TRUE(out.contains("\r\nGün;10.03.2026;;FastApi;6;5;1;2;1;1;0;0;7;0;;;;\r\n")) << out.toStdString();
  EXPECT_TRUE(out.contains("\r\nGün;09.03.2026;;FastApi;2;2;1;0;0;1;0;0;3;0;;;;\r\n")) << out.toStdString();
  // The sent rows under the settings' provider, which the queue table alone can name.
  EXPECT_TRUE(out.contains("\r\nSağlayıcı;09.03.2026 - 10.03.2026;;FastApi;7;7;2;2;1;2;0;0;9;0;;;;\r\n")) << out.toStdString();
  EXPECT_TRUE(out.endsWith("\r\nToplam;09.03.2026 - 10.03.2026;;FastApi;8;7;2;2;1;2;0;0;10;0;;;;\r\n")) << out.toStdString();

  for (const QStringList& bad : {QStringList{"--report", "--from", "30.02.2026"}, QStringList{"--report", "--to=yarın"},
                                 QStringList{"--report", "--from"}, QStringList{"--report", "--since=01.01.2026"}}) {
    const auto [badRc, badOut, badErr] = run(bad);
    EXPECT_EQ(badRc, 64) << bad.join(' ');
    EXPECT_TRUE(badOut.isEmpty()) << bad.join(' ');
    EXPECT_FALSE(badErr.isEmpty()) << bad.join(' ');
  }
}

// The send history in use: days it covers are counted from it (who really sent each
// message, its times, resends), a day whose sent rows it does not all hold row by row, and
// days before it began from the queue table as before.
class ReportWithHistory : public ReportOnEngines {
 protected:
  void SetUp() override {
    ReportOnEngines::SetUp();
    if (IsSkipped())
      return;
    db->exec("DELETE FROM SMS");
  }
  void TearDown() override {
    Clock::setNowOverride({});
    ReportOnEngines::TearDown();
  }

  int queueRow(const QDateTime& date, const char* kind, int flag, const char* id, const char* result,
               const QString& text = QStringLiteral("Merhaba")) {
    const QString sql = QStringLiteral("INSERT INTO SMS (TEL,MESAJ,DURUM,GTARIH,SMSTUR,OPERATORSMSID,OPERATORSMSRESULT) VALUES (?,?,?,") +
                        (db->tsql() ? QStringLiteral("CONVERT(datetime,?,120)") : QStringLiteral("?")) + QStringLiteral(",?,?,?)");
    return int(db->insert(sql, {QStringLiteral("05320000000"), text, flag, date.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                QString::fromUtf8(kind), QString::fromUtf8(id), QString::fromUtf8(result)}));
  }

  // A message the history recorded: sent at `at`, queued `waited` seconds before; its
  // delivery state `took` seconds later (none when took < 0).
  void recorded(SendHistory& h, int key, const QDateTime& at, int waited, const char* kind, const char* provider,
                const char* id, const char* state = nullptr, int took = -1, int resends = 0, int parts = 1) {
    QDateTime now = at;
    Clock::setNowOverride([&now] { return now; });
    h.beginPass();
    SendHistory::Sent s;
    s.key = QString::number(key);
    s.phone = QStringLiteral("05320000000");
    s.kind = QString::fromUtf8(kind);
    s.provider = QString::fromUtf8(provider);
    s.queued = at.addSecs(-waited);
    s.day = s.queued.date();
    s.operatorId = QString::fromUtf8(id);
    s.refused = QByteArray(id).isEmpty();
    s.resends = resends;
    s.parts = parts;
    h.recordSent(s);
    if (state) {
      now = at.addSecs(took);
      h.beginPass();  // a later scan's status check
      h.recordDelivery(s.key, s.operatorId.value(), QString::fromUtf8(state));
    }
    h.flush();
    Clock::setNowOverride({});
  }

  report::Source withHistory() {
    report::Source s = source(QStringLiteral("2"));
    s.providerName = QStringLiteral("FastApi");
    s.historyPath = dir.file(QStringLiteral("Ulakhan.History.db"));
    s.historyQueue = QStringLiteral("kuyruk");
    s.held.clear();
    return s;
  }
};

TEST_P(ReportWithHistory, coveredDaysFromTheHistory_otherRowsFromTheQueue) {
  // Before the history: counted as before, under the settings' provider.
  queueRow(at(-2, 9), "A", 1, "p1", "ILETILDI");
  // The history's first day, every sent row in it: Dataport sent them (the settings now say FastApi).
  const int h1 = queueRow(at(-1, 10), "A", 1, "h1", "");
  const int h2 = queueRow(at(-1, 11), "A", 1, "", "");
  queueRow(at(-1, 12), "B", 0, "", "", QString(161, u'a'));  // still queued: 2 parts
  // Today: two sent rows the history lacks (another copy sent them), and a held one.
  const int h3 = queueRow(at(0, 9), "B", 1, "h3", "");
  queueRow(at(0, 10), "B", 1, "m1", "1");
  queueRow(at(0, 10, 30), "B", 1, "m2", "");
  const int held = queueRow(at(0, 11), "B", 0, "", "");
  {
    SendHistory h(dir.file(QStringLiteral("Ulakhan.History.db")));
    h.setQueue(QStringLiteral("kuyruk"));
    recorded(h, h1, at(-1, 10).addSecs(30), 30, "A", "Dataport", "h1", "İletildi", 60, 0, 2);
    recorded(h, h2, at(-1, 11).addSecs(120), 120, "A", "Dataport", "", nullptr, -1, 1);
    recorded(h, h3, at(0, 9).addSecs(10), 10, "B", "FastApi", "h3");  // no state yet: awaited
    recorded(h, 999, at(0, 8).addSecs(5), 5, "B", "FastApi", "h4", "1", 20);  // its row was deleted since
  }
  report::Source s = withHistory();
  s.held = {{QString::number(held), at(0, 11, 30)}};

  const report::Report r = report::build(s, {kDay.addDays(-2), kDay});
  EXPECT_EQ(r.historyFrom, kDay.addDays(-1));
  EXPECT_TRUE(r.historyNote.isEmpty()) << r.historyNote;
  ASSERT_EQ(r.days.size(), 3);
  // queued, sent, delivered, awaiting, undelivered, refused, unknown, held, parts, resent
  EXPECT_EQ(r.days[0].counts, (Counts{1, 1, 1, 0, 0, 0, 0, 0, 1, 0}));
  EXPECT_EQ(r.days[1].counts, (Counts{3, 2, 1, 0, 0, 1, 0, 0, 5, 1}));
  EXPECT_EQ(r.days[2].counts, (Counts{5, 4, 2, 2, 0, 0, 0, 1, 5, 0}));
  EXPECT_EQ(r.days[0].sentBy, QStringList{"FastApi"});
  EXPECT_EQ(r.days[1].sentBy, QStringList{"Dataport"});
  EXPECT_EQ(r.days[2].sentBy, QStringList{"FastApi"});
  // Times only where the history timed them; nearest rank: of 30 and 120 s the median is 30.
  EXPECT_EQ(r.days[0].waited, report::Durations());
  EXPECT_EQ(r.days[1].waited, (report::Durations{2, 30, 120}));
  EXPECT_EQ(r.days[1].took, (report::Durations{1, 60, 60}));
  EXPECT_EQ(r.days[2].waited, (report::Durations{2, 5, 10}));
  EXPECT_EQ(r.days[2].took, (report::Durations{1, 20, 20}));

  ASSERT_EQ(r.byProvider.size(), 2);
  EXPECT_EQ(r.byProvider[0].provider, "Dataport");
  EXPECT_EQ(r.byProvider[0].counts, (Counts{2, 2, 1, 0, 0, 1, 0, 0, 3, 1}));
  EXPECT_EQ(r.byProvider[1].provider, "FastApi");
  EXPECT_EQ(r.byProvider[1].counts, (Counts{5, 5, 3, 2, 0, 0, 0, 0, 5, 0}));
  EXPECT_EQ(r.byProvider[1].took, (report::Durations{1, 20, 20}));

  ASSERT_EQ(r.kinds.size(), 2);
  EXPECT_EQ(r.kinds[0].counts, (Counts{3, 3, 2, 0, 0, 1, 0, 0, 4, 1}));
  EXPECT_EQ(r.kinds[1].counts, (Counts{6, 4, 2, 2, 0, 0, 0, 1, 7, 0}));
  EXPECT_EQ(r.kinds[1].waited, (report::Durations{2, 5, 10}));
  Counts sum = r.days[0].counts;
  sum += r.days[1].counts;
  sum += r.days[2].counts;
  EXPECT_EQ(r.total, sum);
  EXPECT_EQ(r.waited, (report::Durations{4, 10, 120}));
  EXPECT_EQ(r.sentBy, (QStringList{"Dataport", "FastApi"}));

  // Long after: the awaited messages are no longer asked about.
  s.now = at(3, 12);
  const report::Report later = report::build(s, {kDay, kDay});
  EXPECT_EQ(later.days[0].counts.awaiting, 0);
  EXPECT_EQ(later.days[0].counts.unknown, 2);
}

// A history that cannot be read leaves a note; the report stands on the queue table alone.
TEST_P(ReportWithHistory, unreadableHistory_reportFromTheQueueWithANote) {
  queueRow(at(0, 9), "A", 1, "x1", "1");
  writeTextFile(dir.file(QStringLiteral("Ulakhan.History.db")), QByteArray(4096, 'x'));
  const report::Report r = report::build(withHistory(), {kDay, kDay});
  EXPECT_FALSE(r.historyNote.isEmpty());
  EXPECT_FALSE(r.historyFrom.isValid());
  EXPECT_EQ(r.days[0].counts, (Counts{1, 1, 1, 0, 0, 0, 0, 0, 1, 0}));
  EXPECT_EQ(r.days[0].sentBy, QStringList{"FastApi"});
}

INSTANTIATE_TEST_SUITE_P(Engines, ReportWithHistory, ::testing::Values(Engine::SQLite, Engine::TSql),
                         [](const ::testing::TestParamInfo<Engine>& i) { return engineName(i.param); });

INSTANTIATE_TEST_SUITE_P(Engines, ReportOnEngines, ::testing::Values(Engine::SQLite, Engine::TSql),
                         [](const ::testing::TestParamInfo<Engine>& i) { return engineName(i.param); });

}  // namespace
