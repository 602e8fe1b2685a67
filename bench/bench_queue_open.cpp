// Opening a queue of 100,000 unsent rows (SQLite file, realistic phones, 160-character
// Turkish texts) in tSMS with a table model attached, as the main grid shows it: the count
// and the first page (the list is paged; bench/lists times the real window on a million).
// Targets: under 0.5 s per open and under 100 MB of memory added by the open rows.
// Reported counters: rows, added_MB (resident memory grown by the first open, read from
// /proc/self/statm).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <memory>

#include "data/DatasetModel.h"
#include "data/TFDM.h"
#include "support/TestEnv.h"

namespace {

constexpr int kRows = 100000;

double residentMB() {
  QFile f(QStringLiteral("/proc/self/statm"));
  if (!f.open(QIODevice::ReadOnly))
    return 0;
  const QList<QByteArray> parts = f.readAll().split(' ');
  return parts.size() > 1 ? parts[1].toDouble() * 4096.0 / (1024.0 * 1024.0) : 0;
}

QString turkishText(QRandomGenerator& rng) {
  static const char* words[] = {"Sayın", "misafirimiz", "otelimize", "hoş", "geldiniz",
                                "odanız", "hazırlanmıştır", "kahvaltı", "saat", "yedide",
                                "başlar", "uçuşunuz", "için", "transfer", "ücretsizdir",
                                "doğum", "gününüz", "kutlu", "olsun", "teşekkür", "ederiz",
                                "güle", "güle", "şişli", "çağrı", "ığdır", "öğle"};
  QString s;
  while (s.size() < 160) {
    if (!s.isEmpty())
      s += QLatin1Char(' ');
    s += QString::fromUtf8(words[rng.bounded(int(std::size(words)))]);
  }
  return s.left(160);
}

struct World {
  ScopedExeDir dir;
  std::unique_ptr<TFDM> dm;

  World() {
    writeTextFile(dir.file(QStringLiteral("queue.db")), QByteArray());
    writeTextFile(dir.file(QStringLiteral("Ulakhan.Ini")),
                  "[Veritabani]\r\nConnectionStr=Provider=SQLite;Data Source=queue.db\r\n");
    dm = std::make_unique<TFDM>();
    dm->DataModuleCreate();
    QSqlDatabase db = dm->DB();
    db.transaction();
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "INSERT INTO SMS (TEL, MESAJ, DURUM, TABLENAME, KAYITNO, SMSTUR, KULLANICI) "
        "VALUES (?, ?, 0, 'RES', ?, 'CIN', 'otel')"));
    QRandomGenerator rng(42);
    for (int i = 0; i < kRows; ++i) {
      q.bindValue(0, QStringLiteral("905%1").arg(rng.bounded(300000000, 599999999)));
      q.bindValue(1, turkishText(rng));
      q.bindValue(2, 100000 + i);
      if (!q.exec())
        qFatal("insert: %s", qPrintable(q.lastError().text()));
    }
    db.commit();
  }
};

void BM_QueueOpen(benchmark::State& state) {
  World w;
  DatasetModel model(&w.dm->tSMS);
  double added = -1;
  for (auto _ : state) {
    w.dm->tSMS.close();
    const double before = residentMB();
    w.dm->tSMS.open();
    if (added < 0)
      added = residentMB() - before;
    benchmark::DoNotOptimize(model.rowCount());
  }
  if (model.rowCount() != kRows)
    state.SkipWithError("wrong row count");
  state.counters["rows"] = model.rowCount();
  state.counters["added_MB"] = added;
}
BENCHMARK(BM_QueueOpen)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
