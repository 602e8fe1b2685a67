// One send pass of 1,000 queued rows against a provider on 127.0.0.1, with the per-row pause
// at zero, beside the floor measured in the same run: per row one bare HTTP POST to the same
// server plus one UPDATE and one INSERT on the same SQLite file. Read the medians of the
// counters: wall and CPU microseconds per row for both, and the batch's cost over the floor's.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <httplib.h>

#include <ctime>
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
    writeTextFile(dir.file("q.db"), QByteArray());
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

  // kRows queue rows with this flag, in one transaction; returns the first new ID.
  int queueRows(int durum) {
    QSqlDatabase db = dm->DB();
    db.transaction();
    QSqlQuery q(db);
    q.prepare("INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES (?, ?, ?)");
    int first = -1;
    for (int i = 0; i < kRows; ++i) {
      q.addBindValue(QStringLiteral("90532%1").arg(i, 7, 10, QLatin1Char('0')));
      q.addBindValue(QStringLiteral("Sayın misafirimiz, rezervasyonunuz onaylanmıştır."));
      q.addBindValue(durum);
      if (!q.exec())
        qFatal("%s", qPrintable(q.lastError().text()));
      if (first < 0)
        first = q.lastInsertId().toInt();
    }
    db.commit();
    return first;
  }
};

double threadCpuUs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

// Per row: one bare form post on a kept-alive connection to the same server, one UPDATE of a
// queue row and one INSERT into LOG, each committing by itself.
void floorRows(World& w, HttpClient& http, int firstId) {
  const QString url = w.server.url("/post");
  QSqlDatabase db = w.dm->DB();
  QSqlQuery upd(db), ins(db);
  upd.prepare("UPDATE SMS SET DURUM=6 WHERE ID=?");
  ins.prepare("INSERT INTO LOG (TARIH,SAAT,[TABLE],[USER],ISLEM,KAYITNO,DEGISIKLIK) VALUES (?,?,?,?,?,?,?)");
  for (int i = 0; i < kRows; ++i) {
    benchmark::DoNotOptimize(http.post(url, "apiNo=1", "application/x-www-form-urlencoded"));
    upd.addBindValue(firstId + i);
    if (!upd.exec())
      qFatal("%s", qPrintable(upd.lastError().text()));
    for (const char* v : {"07.14.2026", "22:30:05", "RES", "SMS", "SMSGONDER", "1", "GONDERILDI"})
      ins.addBindValue(QString::fromLatin1(v));
    if (!ins.exec())
      qFatal("%s", qPrintable(ins.lastError().text()));
  }
}

// Each iteration measures the floor and then the batch, back to back, so that both see the
// same disk: the file's sync time drifts a lot on a shared machine. The benchmark's own time
// is the batch's; the counters give both per row and their ratio.
void sendBatch(benchmark::State& state, const char* firma, const char* urlPost) {
  World w(firma, urlPost);
  HttpClient http;
  double floorUs = 0, floorCpu = 0, sendUs = 0, sendCpu = 0;
  for (auto _ : state) {
    const int firstFloorId = w.queueRows(5);
    QElapsedTimer t;
    t.start();
    double cpu0 = threadCpuUs();
    floorRows(w, http, firstFloorId);
    const double f = t.nsecsElapsed() / 1e3;
    floorUs += f;
    floorCpu += threadCpuUs() - cpu0;

    w.queueRows(0);
    t.restart();
    cpu0 = threadCpuUs();
    w.sender->LBAktarClick();
    const double s = t.nsecsElapsed() / 1e3;
    sendUs += s;
    sendCpu += threadCpuUs() - cpu0;
    state.SetIterationTime(s / 1e6);
  }
  QSqlQuery q(w.dm->DB());
  q.exec("SELECT COUNT(*) FROM SMS WHERE DURUM=0");
  if (q.next() && q.value(0).toInt() != 0)
    state.SkipWithError("rows left unsent");
  const double rows = double(state.iterations()) * kRows;
  state.counters["floor_us_row"] = floorUs / rows;
  state.counters["floor_cpu_us_row"] = floorCpu / rows;
  state.counters["send_us_row"] = sendUs / rows;
  state.counters["send_cpu_us_row"] = sendCpu / rows;
  state.counters["send_per_floor"] = sendUs / floorUs;
}

void BM_SendBatch_HttpPostForm(benchmark::State& state) { sendBatch(state, "3", "1"); }
void BM_SendBatch_HttpPostXml(benchmark::State& state) { sendBatch(state, "3", "0"); }
void BM_SendBatch_FastApi(benchmark::State& state) { sendBatch(state, "2", "0"); }

BENCHMARK(BM_SendBatch_HttpPostForm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_SendBatch_HttpPostXml)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_SendBatch_FastApi)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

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
