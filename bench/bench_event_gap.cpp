// The main window's responsiveness while a provider hangs: the real window and send pass,
// the provider simulator answering every FastApi message after --slow-ms (10 s by default;
// the service's receive time-out is 120 s), and a
// 5 ms timer whose ticks show when the event loop handled events. Prints the longest gap
// between two ticks while the send pass ran (provider calls and the pauses between rows), how long the stop button and the close
// question took to act, and whether the row under way was still written.
//   bench_event_gap [--slow-ms 10000] [--rows 2]
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>

#include "data/TFDM.h"
#include "platform/AppPaths.h"
#include "platform/CurlEventWait.h"
#include "platform/Prompts.h"
#include "sending/TSender.h"
#include "ui/Boxes.h"
#include "ui/Guard.h"
#include "ui/TFMain.h"

namespace {

// Answers the close question with Yes and notes when it was asked; other boxes are noted.
class TimedPrompts final : public Prompts {
 public:
  QElapsedTimer* clock = nullptr;
  qint64 askedAt = -1;
  QStringList messages;
  void showMessage(const QString& t) override { messages << t; }
  void showError(const QString& t) override { messages << t; }
  bool askYesNo(const QString&) override {
    askedAt = clock->elapsed();
    return true;
  }
};

int argValue(int argc, char** argv, const char* name, int fallback) {
  for (int i = 1; i + 1 < argc; ++i)
    if (qstrcmp(argv[i], name) == 0) return QByteArray(argv[i + 1]).toInt();
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  const int slowMs = argValue(argc, argv, "--slow-ms", 10000);
  const int rows = argValue(argc, argv, "--rows", 2);
  UlakhanApplication app(argc, argv);
  curlwait::setEnabled(true);

  QTemporaryDir dir;
  AppPaths::setExecutableDirOverride(dir.path());
  QProcess sim;
  const QString portFile = dir.filePath("port");
  sim.start(QStringLiteral(ULAKHAN_PROVIDER_SIM),
            {"--port", "0", "--port-file", portFile, "--slow-ms", QString::number(slowMs)});
  QElapsedTimer wait;
  wait.start();
  while (!QFile::exists(portFile) || QFile(portFile).size() == 0) {
    if (wait.elapsed() > 10000) {
      std::fprintf(stderr, "the simulator did not start\n");
      return 1;
    }
    QThread::msleep(20);
  }
  QFile pf(portFile);
  pf.open(QIODevice::ReadOnly);
  const QByteArray port = pf.readAll().trimmed();
  QFile(dir.filePath("gap.db")).open(QIODevice::WriteOnly);  // the database file must exist
  QFile ini(dir.filePath("Ulakhan.Ini"));
  ini.open(QIODevice::WriteOnly);
  ini.write("[Veritabani]\nConnectionStr=Provider=SQLite;Data Source=gap.db\n"
            "[SMS]\nSMS Username=u\nSMS Password=p\n"
            "SMS Firma (1-FigenSoft / 2-FastSMS / 3-Diger)=2\nFastSMS Yeni Versiyon Aktif=1\n"
            "[Servis Adresleri]\nFastApi=http://127.0.0.1:" + port + "/FastApi.asmx\n"
            "[Tarama]\nVeritabanı Kontral Aralığı (Sn)=3600\n[Acilis]\nTarama Otomatik Aktif=1\n");
  ini.close();

  TimedPrompts prompts;
  prompts::install(&prompts);
  TFDM dm;
  guarded([&] { dm.DataModuleCreate(); });
  {
    QSqlQuery q(dm.DB());
    q.exec("CREATE TABLE LOG (TARIH, SAAT, [TABLE], [USER], ISLEM, KAYITNO, DEGISIKLIK)");
    for (int i = 0; i < rows; ++i)
      q.exec(QStringLiteral("INSERT INTO SMS (TEL,MESAJ,DURUM) VALUES ('5321', 'gap-%1', 0)").arg(i));
  }
  TFMain window(dm);
  window.show();

  QElapsedTimer clock;
  clock.start();
  prompts.clock = &clock;
  qint64 last = -1, longest = 0, ticks = 0, busyMs = 0;
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    if (window.sender().busy()) {
      if (last >= 0) {
        longest = std::max(longest, now - last);
        busyMs += now - last;
      }
      ++ticks;
      last = now;
    } else {
      last = -1;
    }
  });
  probe.start(5);

  // Stop while the first call hangs, then close: the question comes at once, and the program
  // ends once the row under way is written.
  qint64 stopAt = -1, stopTook = -1, closeAt = -1;
  QTimer::singleShot(slowMs / 3, [&] {
    stopAt = clock.elapsed();
    window.btnTarama->trigger();
    stopTook = clock.elapsed() - stopAt;
  });
  QTimer::singleShot(slowMs / 2, [&] {
    closeAt = clock.elapsed();
    window.close();
  });
  QTimer::singleShot(0, [&] { window.sender().LBAktarClick(); });
  app.exec();
  const qint64 endedAt = clock.elapsed();

  QSqlQuery q(dm.DB());
  q.exec("SELECT count(*) FROM SMS WHERE DURUM=1");
  q.next();
  const int written = q.value(0).toInt();
  std::printf("provider answering after %d ms; %lld ms of sending watched, %lld handled ticks\n",
              slowMs, busyMs, ticks);
  std::printf("longest gap between two handled events while sending: %lld ms\n", longest);
  std::printf("stop button: acted %lld ms after it was pressed\n", stopTook);
  std::printf("close question: asked %lld ms after the close\n",
              prompts.askedAt >= 0 ? prompts.askedAt - closeAt : -1);
  std::printf("program ended %lld ms after the close, rows written %d of %d (the row under way)\n",
              endedAt - closeAt, written, rows);
  prompts::install(nullptr);
  sim.kill();
  sim.waitForFinished();
  return 0;
}
