// The 30-day report over an SQLite queue table of 1,000,000 rows (the program's own SMS
// table, realistic texts, every delivery state, four kinds), as the report window and
// --report read it. Target: under 1 s.
// Cases: rows spread over a year (a hotel's table after a year) and all within the 30 days
// (the worst case: every row is in the period); each with the date index IX_SMS_GTARIH that
// the program makes on its own table, and without it; and with the send history in use (every
// sent row recorded as the send pass records it, with its times and delivery state), where
// the report reads the history's totals and only the unsent rows of the queue table.
// Reported counters: rows in the period, index (1/0), history (1/0).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <map>
#include <memory>

#include "data/TFDM.h"
#include "data/SqlStatement.h"
#include "platform/Clock.h"
#include "report/Report.h"
#include "support/TestEnv.h"

namespace {

constexpr int kRows = 1000000;

QString text(QRandomGenerator& rng) {
  static const char* texts[] = {
      "Sayın misafirimiz, uçuşunuz TK1843 yarın 09:30'da. Transferiniz lobiden 3 saat önce kalkar.",
      "Dear guest, your room 214 is ready. Welcome to our hotel!",
      "Doğum gününüz kutlu olsun! Bu akşam restoranımızda size özel bir sürprizimiz var. Afiyet olsun, "
      "iyi eğlenceler dileriz. Otel yönetimi adına teşekkür ederiz.",
      "Check-out time is 12:00. For a late check-out please call the reception (9).",
  };
  return QString::fromUtf8(texts[rng.bounded(4)]);
}

struct World {
  ScopedExeDir dir;
  std::unique_ptr<TFDM> dm;
  qint64 inPeriod = 0;
  bool recorded = false;

  explicit World(int spreadDays) {
    writeTextFile(dir.file(QStringLiteral("queue.db")), QByteArray());
    writeTextFile(dir.file(QStringLiteral("Ulakhan.Ini")),
                  "[Veritabani]\r\nConnectionStr=Provider=SQLite;Data Source=queue.db\r\n"
                  "[SMS]\r\nSMS Firma (1-FigenSoft / 2-FastSMS / 3-Diger)=2\r\nFastSMS Yeni Versiyon Aktif=1\r\n");
    dm = std::make_unique<TFDM>();
    dm->DataModuleCreate();
    QSqlDatabase db = dm->DB();
    db.transaction();
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "INSERT INTO SMS (TEL, MESAJ, DURUM, KAYITNO, GTARIH, SMSTUR, OPERATORSMSID, OPERATORSMSRESULT) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    QRandomGenerator rng(42);
    const QDateTime now = Clock::now();
    static const char* kinds[] = {"UCUS", "DOGUM", "CIN", "COUT"};
    static const char* results[] = {"1", "1", "1", "1", "1", "1", "İLETİLEMEDİ", "", "-3|Mesaj bulunamadi", ""};
    // Rows come into a queue in the order of their dates.
    QList<qint64> ago(kRows);
    for (qint64& a : ago)
      a = rng.bounded(spreadDays * 86400);
    std::sort(ago.begin(), ago.end(), std::greater<>());
    for (int i = 0; i < kRows; ++i) {
      const QDateTime at = now.addSecs(-ago[i]);
      if (at.date() > now.date().addDays(-30))
        ++inPeriod;
      const int state = rng.bounded(10);
      q.bindValue(0, QStringLiteral("905%1").arg(rng.bounded(300000000, 599999999)));
      q.bindValue(1, text(rng));
      q.bindValue(2, state == 9 ? 0 : 1);
      q.bindValue(3, 100000 + i);
      q.bindValue(4, at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
      q.bindValue(5, QString::fromLatin1(kinds[rng.bounded(4)]));
      q.bindValue(6, state == 8 || state == 9 ? QString() : QStringLiteral("FA%1").arg(i));
      q.bindValue(7, QString::fromUtf8(results[state]));
      if (!q.exec())
        qFatal("insert: %s", qPrintable(q.lastError().text()));
    }
    db.commit();
  }

  QString historyPath() const { return dir.file(QStringLiteral("Ulakhan.History.db")); }

  // The send history as the send pass leaves it, made by ulakhan-history-seed: every sent
  // row, sent some minutes after it was queued, its delivery state minutes after that.
  void record() {
    if (recorded)
      return;
    recorded = true;
    // Each world's own file: the worlds' queues have the same name (queue.db beside them).
    QProcess seed;
    seed.start(QStringLiteral(ULAKHAN_HISTORY_SEED), {dir.file(QStringLiteral("queue.db")), historyPath()});
    if (!seed.waitForFinished(600000) || seed.exitCode() != 0)
      qFatal("ulakhan-history-seed: %s", seed.readAllStandardError().constData());
  }
};

// Made once per spread, gone before the application object.
std::map<int, std::unique_ptr<World>> worlds;

World& world(int spreadDays) {
  auto& w = worlds[spreadDays];
  if (!w)
    w = std::make_unique<World>(spreadDays);
  return *w;
}

void BM_Report30Days(benchmark::State& state) {
  World& w = world(int(state.range(0)));
  const bool indexed = state.range(1) == 1;
  const bool history = state.range(2) == 1;
  if (history)
    w.record();
  if (indexed) {
    if (!report::ensureDateIndex(*w.dm))
      state.SkipWithError("no index on the program's own table");
  } else {
    sqlstatement::run(w.dm->DB(), QStringLiteral("DROP INDEX IF EXISTS IX_SMS_GTARIH"));
  }
  const QDate today = Clock::now().date();
  report::Report r;
  for (auto _ : state) {
    report::Source s = report::sourceOf(*w.dm, Clock::now());
    s.historyPath = history ? w.historyPath() : QString();
    r = report::build(s, report::periodFor(report::PeriodChoice::Last30Days, today));
    benchmark::DoNotOptimize(r.total.queued);
  }
  if (r.total.queued != w.inPeriod)
    state.SkipWithError("wrong count of rows in the period");
  if (history && (!r.historyFrom.isValid() || r.waited.count == 0))
    state.SkipWithError("the report did not read the history");
  state.counters["rows"] = double(r.total.queued);
  state.counters["index"] = indexed ? 1 : 0;
  state.counters["history"] = history ? 1 : 0;
}
// The two statements alone, to see where the time goes.
void BM_Statement(benchmark::State& state) {
  World& w = world(int(state.range(0)));
  report::ensureDateIndex(*w.dm);
  const QDateTime now = Clock::now();
  const report::Source s = report::sourceOf(*w.dm, now);
  const QDate today = now.date();
  const QVariantList period = {today.addDays(-29).toString(Qt::ISODate), today.addDays(1).toString(Qt::ISODate)};
  const QString day = now.addDays(-1).date().toString(Qt::ISODate);
  const QString since = now.addDays(-1).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  qint64 rows = 0;
  for (auto _ : state) {
    rows = 0;
    if (state.range(1) == 0)
      rows = sqlstatement::run(s.db, report::countsStatement(s), QVariantList{day, since} + period).rows.size();
    else
      sqlstatement::run(s.db, report::partsStatement(s), period, [&](QVariantList&) { ++rows; });
  }
  state.counters["rows"] = double(rows);
}
// {days the rows spread over, 0 counts / 1 texts}
BENCHMARK(BM_Statement)->Args({30, 0})->Args({30, 1})->Unit(benchmark::kMillisecond)->Iterations(3);

// {days the rows spread over, index, history}
BENCHMARK(BM_Report30Days)
    ->Args({365, 1, 0})
    ->Args({365, 0, 0})
    ->Args({30, 1, 0})
    ->Args({30, 0, 0})
    ->Args({365, 1, 1})
    ->Args({30, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  worlds.clear();
  return 0;
}
