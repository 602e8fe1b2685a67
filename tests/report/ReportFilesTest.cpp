/*
 * Tests the report's CSV output, its period choices and the date index on the queue table. The CSV
 * tests build a report::Report by hand and compare toCsv's bytes. The index test writes settings
 * into a scoped program directory, opens the SQLite database through TFDM, and reads back the
 * index list and query plans.
 */
#include <gtest/gtest.h>

#include "data/SqlDialect.h"
#include "data/SqlStatement.h"
#include "data/TFDM.h"
#include "report/Report.h"
#include "support/TestEnv.h"

using report::Counts;

namespace {
// Builds one report row; day rows leave kind empty, kind and provider rows leave the day invalid.
report::Line line(const QDate& day, const QString& kind, const Counts& c, const QString& provider = QString()) {
  report::Line l;
  l.day = day;
  l.kind = kind;
  l.counts = c;
  l.provider = provider;
  return l;
}
}  // namespace

// Columns follow a different order from Counts: queued, sent, delivered, refused, undelivered,
// unknown, awaiting, held, parts, resent. So {3,2,1,0,0,1,0,0,4} is written 3;2;1;1;0;0;0;0;4;0.
// Durations are {count, median, 95th}: {20,5,300} gives 5;300, and a count of 0 leaves both
// columns empty. Fields holding a semicolon, quote or newline are quoted, with inner quotes
// doubled. Rows without their own providers show r.provider, and sentBy is joined with ", ".
TEST(ReportCsv, bytesAsTurkishExcelReadsThem) {
  report::Report r;
  r.period = {QDate(2026, 3, 9), QDate(2026, 3, 10)};
  r.provider = QStringLiteral("Turkcell Fast SMS");
  r.days = {line(QDate(2026, 3, 9), QString(), Counts{3, 2, 1, 0, 0, 1, 0, 0, 4}),
            line(QDate(2026, 3, 10), QString(), Counts{1, 1, 0, 1, 0, 0, 0, 2, 3, 1})};
  // Timed by the send history, sent by two providers.
  r.days[1].waited = {1, 12, 12};
  r.days[1].took = {1, 40, 40};
  r.days[1].sentBy = {QStringLiteral("Dataport"), QStringLiteral("FastApi")};
  r.kinds = {line(QDate(), QStringLiteral("DOĞUM;\"özel\""), Counts{3, 2, 1, 0, 0, 1, 0, 0, 4}),
             line(QDate(), QStringLiteral("iki\nsatır"), Counts{1, 1, 0, 1, 0, 0, 0, 0, 3})};
  report::Line byDataport = line(QDate(), QString(), Counts{1, 1, 0, 1, 0, 0, 0, 0, 3, 1}, QStringLiteral("Dataport"));
  byDataport.waited = {1, 12, 12};
  r.byProvider = {byDataport};
  r.total = Counts{4, 3, 1, 1, 0, 1, 0, 2, 7, 1};
  r.waited = {20, 5, 300};
  r.took = {0, -1, -1};
  const QByteArray want =
      "\xEF\xBB\xBF"
      "Satır;Tarih;Tür;Sağlayıcı;Kuyruğa alınan;Gönderilen;İletildi;Ret;İletilemedi;Belirsiz;Bekliyor;Bekletilen;SMS (parça);"
      "Yeniden gönderilen;Kuyruktan gönderime medyan (sn);Kuyruktan gönderime %95 (sn);"
      "Gönderimden teslime medyan (sn);Gönderimden teslime %95 (sn)\r\n"
      "Gün;09.03.2026;;Turkcell Fast SMS;3;2;1;1;0;0;0;0;4;0;;;;\r\n"
      "Gün;10.03.2026;;Dataport, FastApi;1;1;0;0;0;0;1;2;3;1;12;12;40;40\r\n"
      "Tür;;\"DOĞUM;\"\"özel\"\"\";Turkcell Fast SMS;3;2;1;1;0;0;0;0;4;0;;;;\r\n"
      "Tür;;\"iki\nsatır\";Turkcell Fast SMS;1;1;0;0;0;0;1;0;3;0;;;;\r\n"
      "Sağlayıcı;09.03.2026 - 10.03.2026;;Dataport;1;1;0;0;0;0;1;0;3;1;12;12;;\r\n"
      "Toplam;09.03.2026 - 10.03.2026;;Turkcell Fast SMS;4;3;1;1;0;0;1;2;7;1;5;300;;\r\n";
  EXPECT_EQ(report::toCsv(r), want);
}

// Excel runs a field that begins with = + - @ (or a tab or CR before them) as a formula.
TEST(ReportCsv, kindsThatExcelWouldRunAsFormulasAreWrittenAsText) {
  // A leading apostrophe goes before the sign, and quoting then applies to the whole field, as the
  // HYPERLINK case shows. A sign later in the field, as in "a=b", and an empty kind are left as
  // they are.
  const struct {
    const char* kind;
    const char* field;
  } cases[] = {
      {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
      {"+90 532", "'+90 532"},
      {"-2+3", "'-2+3"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\t=1", "'\t=1"},
      {"DOĞUM", "DOĞUM"},
      {"a=b", "a=b"},
      {"", ""},
  };
  for (const auto& c : cases) {
    report::Report r;
    r.period = {QDate(2026, 3, 9), QDate(2026, 3, 9)};
    r.provider = QStringLiteral("FastApi");
    r.kinds = {{QDate(), QString::fromUtf8(c.kind), Counts{}}};
    const QByteArray csv = report::toCsv(r);
    // The field is searched between "Tür;;" and the provider column, so both neighbours of the
    // kind are checked too.
    const QByteArray want = QByteArray("\r\nTür;;") + c.field + ";FastApi;";
    EXPECT_TRUE(csv.contains(want)) << c.kind << "\n" << csv.toStdString();
  }
}

// Today counts as one of the days: from 3 January 2026, the last 7 days start on 28 December 2025
// and the last 30 on 5 December. A range given backwards is swapped.
TEST(ReportPeriod, choicesEndToday) {
  const QDate today(2026, 1, 3);
  struct Case {
    report::PeriodChoice choice;
    QDate from, to;
  } cases[] = {
      {report::PeriodChoice::Today, today, today},
      {report::PeriodChoice::Last7Days, QDate(2025, 12, 28), today},
      {report::PeriodChoice::Last30Days, QDate(2025, 12, 5), today},
  };
  for (const Case& c : cases) {
    const report::Period p = report::periodFor(c.choice, today);
    EXPECT_EQ(p.from, c.from);
    EXPECT_EQ(p.to, c.to);
    EXPECT_EQ(p.from.daysTo(p.to) + 1, c.choice == report::PeriodChoice::Today ? 1 : c.choice == report::PeriodChoice::Last7Days ? 7 : 30);
  }
  const report::Period reversed = report::periodFor(report::PeriodChoice::Range, today, QDate(2026, 2, 1), QDate(2026, 1, 1));
  EXPECT_EQ(reversed.from, QDate(2026, 1, 1));
  EXPECT_EQ(reversed.to, QDate(2026, 2, 1));
}

// The date index goes on the table this program made, never on a hotel's own, and the
// report's grouped statement then reads the period through it.
TEST(ReportIndex, madeOnlyOnTheProgramsOwnTable) {
  struct Case {
    const char* name;
    QString create;
    QString queueTable;
    bool indexed;
  } cases[] = {
      {"own table", SqlDialect::createTables(SqlDialect::Kind::SQLite).value(1), "SMS", true},
      {"hotel's table",
       "CREATE TABLE SMS (ID INTEGER PRIMARY KEY, TEL text, MESAJ text, DURUM int, GTARIH datetime, "
       "SMSTUR text, SONUC text, OPERATORSMSID text, OPERATORSMSRESULT text)",
       "SMS", false},
      {"own table, another queue table", SqlDialect::createTables(SqlDialect::Kind::SQLite).value(1), "KUYRUK", false},
  };
  // Each case starts from its own directory with an empty hotel.db and settings naming it and the
  // queue table.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedExeDir dir;
    writeTextFile(dir.file("hotel.db"), QByteArray());
    writeTextFile(dir.file("Ulakhan.Ini"), "[Veritabani]\nConnectionStr=Provider=SQLite;Data Source=hotel.db\n"
                                           "SMS Table name=" + c.queueTable.toUtf8() + "\n");
    TFDM dm;
    dm.readHeldSettings();
    sqlstatement::run(dm.DB(), c.create);
    if (c.queueTable != QLatin1String("SMS"))
      sqlstatement::run(dm.DB(), QString(c.create).replace(QLatin1String("TABLE SMS"), QLatin1String("TABLE ") + c.queueTable));
    EXPECT_EQ(report::ensureDateIndex(dm), c.indexed);
    const auto indexes = sqlstatement::run(dm.DB(), "SELECT name FROM sqlite_master WHERE type='index' AND name LIKE 'IX_SMS_%'").rows;
    // Indexing makes exactly two IX_SMS_ indexes, the date one and the one for unsent rows whose
    // names the plans check.
    EXPECT_EQ(indexes.size(), c.indexed ? 2 : 0);
    if (c.indexed) {
      report::Source s;
      s.table = "SMS";
      s.flagField = "DURUM";
      s.dateField = "GTARIH";
      s.messageField = "MESAJ";
      QString plan;
      // Only the plan is read; the last column of each EXPLAIN QUERY PLAN row holds its detail
      // text.
      for (const auto& row : sqlstatement::run(dm.DB(), "EXPLAIN QUERY PLAN " + report::countsStatement(s), {"x", "y", "a", "b"}).rows)
        plan += row.last().toString() + '\n';
      EXPECT_TRUE(plan.contains("USING INDEX IX_SMS_GTARIH")) << plan;
      // The unsent rows through the index of those alone.
      plan.clear();
      for (const auto& row : sqlstatement::run(dm.DB(), "EXPLAIN QUERY PLAN " + report::unsentStatement(s), {"a", "b"}).rows)
        plan += row.last().toString() + '\n';
      EXPECT_TRUE(plan.contains("USING INDEX IX_SMS_GONDERILMEMIS")) << plan;
    }
    // The connection is dropped while the scoped directory still exists.
    dm.dropConnection();
  }
}
