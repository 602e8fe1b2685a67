// One send pass of 1,000 queued rows against a provider on 127.0.0.1, with the per-row pause
// at zero, beside the floor measured in the same run: per row one bare HTTP POST to the same
// server plus one UPDATE and one INSERT on the same SQLite file. Times are per batch of 1,000
// rows, so milliseconds per batch read as microseconds per row.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <httplib.h>

#include <memory>
#include <thread>

#include "data/TFDM.h"
#include "gateways/soap/SoapService.h"
#include "platform/HttpClient.h"
#include "sending/Operator.h"
#include "sending/TSender.h"
#include "support/TestEnv.h"

namespace {

constexpr int kRows = 1000;

class SilentOperator final : public Operator {
 public:
  bool taramaDown() const override { return true; }
  void setTaramaDown(bool) override {}
  void setTaramaCaption(const QString&) override {}
  void setStatusText(const QString&) override {}
  void setProgress(bool, const QString&) override {}
  void showMessage(const QString& t) override { qFatal("box: %s", qPrintable(t)); }
  void repaint() override {}
  void processEvents() override {}
  void pause(int) override {}
};

// The provider: answers every form or XML post with a short text and every SOAP call with a
// FastApi SendSms reply. Nagle off, as a production server has it, so that a kept-alive
// connection does not wait on delayed acknowledgements.
class Provider {
 public:
  Provider() {
    m_server.set_tcp_nodelay(true);
    m_server.Post(".*", [](const httplib::Request& req, httplib::Response& res) {
      if (req.path == "/post") {
        res.set_content("OK 1", "text/plain");
        return;
      }
      res.set_content(
          "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
          "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
          "<SendSmsResponse xmlns=\"http://tempuri.org/\"><SendSmsResult>0|5542</SendSmsResult>"
          "</SendSmsResponse></soap:Body></soap:Envelope>",
          "text/xml; charset=utf-8");
    });
    m_port = m_server.bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    while (!m_server.is_running())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~Provider() {
    m_server.stop();
    m_thread.join();
  }
  QString url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port) + path;
  }

 private:
  httplib::Server m_server;
  int m_port = 0;
  std::thread m_thread;
};

// A program folder with its settings, queue database and LOG table.
struct World {
  ScopedExeDir dir;
  Provider server;
  std::unique_ptr<TFDM> dm;
  SilentOperator op;
  std::unique_ptr<TSender> sender;

  explicit World(const QString& firma, const QString& urlPost) {
    const QString url = server.url(QString());
    QString ini = "[Veritabani]\nConnectionStr=Provider=SQLite;Data Source=q.db\n"
                  "[SMS]\nSMS Username=otel\nSMS Password=gizli\nUlakhan=OTEL\n"
                  "SMS Firma (1-FigenSoft / 2-FastSMS / 3-Diger)=" + firma + "\n"
                  "URL Post SMS Aktif=" + urlPost + "\nFastSMS Yeni Versiyon Aktif=1\n"
                  "SMS Post URL=" + url + "/post\n"
                  "[Servis Adresleri]\nFastApi=" + url + "/FastApi.asmx\n";
    writeTextFile(dir.file("Ulakhan.Ini"), ini.toUtf8());
    soap::registerServices(dir.file("Ulakhan.Ini"));
    dm = std::make_unique<TFDM>();
    dm->DataModuleCreate();
    run("CREATE TABLE LOG (TARIH nvarchar(10), SAAT nvarchar(20), [TABLE] nvarchar(10), "
        "[USER] nvarchar(10), ISLEM nvarchar(20), KAYITNO nvarchar(20), DEGISIKLIK nvarchar(20))");
    sender = std::make_unique<TSender>(*dm, op);
    sender->setRowPauseMs(0);
  }

  void run(const QString& sql) {
    QSqlQuery q(dm->DB());
    if (!q.exec(sql))
      qFatal("%s", qPrintable(q.lastError().text()));
  }

  void queueRows() {
    QSqlDatabase db = dm->DB();
    db.transaction();
    QSqlQuery q(db);
    q.prepare("INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES (?, ?, 0)");
    for (int i = 0; i < kRows; ++i) {
      q.addBindValue(QStringLiteral("90532%1").arg(i, 7, 10, QLatin1Char('0')));
      q.addBindValue(QStringLiteral("Sayın misafirimiz, rezervasyonunuz onaylanmıştır."));
      q.exec();
    }
    db.commit();
  }
};

void sendBatch(benchmark::State& state, const char* firma, const char* urlPost) {
  World w(firma, urlPost);
  for (auto _ : state) {
    state.PauseTiming();
    w.queueRows();
    state.ResumeTiming();
    w.sender->LBAktarClick();
  }
  QSqlQuery q(w.dm->DB());
  q.exec("SELECT COUNT(*) FROM SMS WHERE DURUM=0");
  if (q.next() && q.value(0).toInt() != 0)
    state.SkipWithError("rows left unsent");
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_SendBatch_HttpPostForm(benchmark::State& state) { sendBatch(state, "3", "1"); }
void BM_SendBatch_HttpPostXml(benchmark::State& state) { sendBatch(state, "3", "0"); }
void BM_SendBatch_FastApi(benchmark::State& state) { sendBatch(state, "2", "0"); }

// What a row cannot go below: the bare exchange and the two statements.
void BM_Floor_PostUpdateInsert(benchmark::State& state) {
  World w("3", "1");
  HttpClient http;
  const QString url = w.server.url("/post");
  QSqlDatabase db = w.dm->DB();
  QSqlQuery upd(db), ins(db);
  upd.prepare("UPDATE SMS SET DURUM=1 WHERE ID=?");
  ins.prepare("INSERT INTO LOG (TARIH,SAAT,[TABLE],[USER],ISLEM,KAYITNO,DEGISIKLIK) VALUES (?,?,?,?,?,?,?)");
  for (auto _ : state) {
    state.PauseTiming();
    w.queueRows();
    state.ResumeTiming();
    for (int i = 0; i < kRows; ++i) {
      benchmark::DoNotOptimize(http.post(url, "apiNo=1", "application/x-www-form-urlencoded"));
      upd.addBindValue(i + 1);
      upd.exec();
      for (const char* v : {"07.14.2026", "22:30:05", "RES", "SMS", "SMSGONDER", "1", "GONDERILDI"})
        ins.addBindValue(QString::fromLatin1(v));
      ins.exec();
    }
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_Floor_PostUpdateInsert)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_SendBatch_HttpPostForm)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_SendBatch_HttpPostXml)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_SendBatch_FastApi)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
