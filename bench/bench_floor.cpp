// The floor of a message for bench/campaign: per message one bare form POST to the provider
// on a kept-alive connection, one UPDATE of a queue row and one INSERT into LOG, each committing
// by itself on an SQLite file in WAL mode with full synchronous commits (as the program's own
// connection). Prints wall and CPU microseconds per message.
//   bench_floor --db FILE --url URL [--rows N]
// The file must hold the demo's SMS and LOG tables and at least N rows.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>
#include <ctime>

#include "gateways/httppost/URLPostSMS.h"
#include "platform/HttpClient.h"

namespace {

double processCpuUs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

void exec(QSqlQuery& q, const QString& sql) {
  if (!q.exec(sql))
    qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QString db, url;
  int rows = 10000;
  const QStringList args = app.arguments();
  for (int i = 1; i + 1 < args.size(); i += 2) {
    if (args[i] == "--db") db = args[i + 1];
    else if (args[i] == "--url") url = args[i + 1];
    else if (args[i] == "--rows") rows = args[i + 1].toInt();
  }
  if (db.isEmpty() || url.isEmpty() || rows <= 0) {
    std::fprintf(stderr, "usage: bench_floor --db FILE --url URL [--rows N]\n");
    return 2;
  }
  QSqlDatabase c = QSqlDatabase::addDatabase("QSQLITE");
  c.setDatabaseName(db);
  if (!c.open())
    qFatal("%s", qPrintable(c.lastError().text()));
  QSqlQuery q(c);
  exec(q, "PRAGMA journal_mode=WAL");
  exec(q, "PRAGMA synchronous=FULL");
  QSqlQuery ids(c);
  exec(ids, "SELECT ID FROM SMS ORDER BY ID LIMIT " + QString::number(rows));
  QList<qint64> keys;
  while (ids.next())
    keys << ids.value(0).toLongLong();
  if (keys.size() < rows)
    qFatal("only %lld rows in SMS", qint64(keys.size()));

  QSqlQuery upd(c), ins(c);
  upd.prepare("UPDATE SMS SET DURUM=5 WHERE ID=?");
  ins.prepare("INSERT INTO LOG (TARIH,SAAT,[TABLE],[USER],ISLEM,KAYITNO,DEGISIKLIK) VALUES (?,?,?,?,?,?,?)");
  HttpClient http;
  QElapsedTimer t;
  t.start();
  const double cpu0 = processCpuUs();
  for (int i = 0; i < rows; ++i) {
    // The fields the form post sends, to the same simulator: the provider's own work counts alike.
    http.postForm(url, httppost::formFields("demo", "demo-pass", "floor-" + QString::number(i), "905320000000", "OTEL"),
                  {{"Accept", HttpClient::kBrowserAccept}});
    upd.addBindValue(keys[i]);
    if (!upd.exec())
      qFatal("%s", qPrintable(upd.lastError().text()));
    for (const char* v : {"07.14.2026", "22:30:05", "RES", "SMS", "SMSGONDER", "0", "GONDERILDI"})
      ins.addBindValue(QString::fromLatin1(v));
    if (!ins.exec())
      qFatal("%s", qPrintable(ins.lastError().text()));
  }
  const double wallUs = t.nsecsElapsed() / 1e3;
  const double cpuUs = processCpuUs() - cpu0;
  std::printf("floor_us_per_msg=%.1f floor_cpu_us_per_msg=%.1f floor_msgs_per_s=%.1f\n", wallUs / rows,
              cpuUs / rows, rows / (wallUs / 1e6));
  return 0;
}
