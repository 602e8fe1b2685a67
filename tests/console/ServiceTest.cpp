// The headless service in this process, on a real SQLite queue and a local provider, with
// real signals for the stop requests.
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTimer>
#include <functional>

#include "ConsoleFixture.h"
#include "console/Service.h"
#include "data/QueueLock.h"
#include "platform/StopRequest.h"
#include "sending/TSender.h"

using console::Service;

namespace {

// Runs service until it finishes or timeoutMs pass; while it runs, poll is called every
// 20 ms and may stop it. Returns the exit code, or -1 on time-out.
int runUntilFinished(Service& service, int timeoutMs, const std::function<void()>& poll = {}) {
  int code = -1;
  QEventLoop loop;
  QObject::connect(&service, &Service::finished, &loop, [&](int c) {
    code = c;
    loop.quit();
  });
  QTimer poller;
  if (poll)
    QObject::connect(&poller, &QTimer::timeout, &loop, poll);
  poller.start(20);
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  service.start();
  loop.exec();
  return code;
}

}  // namespace

TEST_F(ConsoleTest, service_sendsTheQueueAndStopsAfterTheRowUnderWayOnSigterm) {
  for (int i = 1; i <= 6; ++i)
    addRow(QString("90532000000%1").arg(i), QString("Mesaj %1").arg(i));
  // The second request is answered slowly, and SIGTERM arrives while it is under way.
  auto served = std::make_shared<std::atomic<int>>(0);
  server.setHandler([served](const RecordedRequest&) {
    ScriptedReply reply(200, "text/plain", "ID:" + std::to_string(++*served));
    if (*served == 2) {
      ::kill(::getpid(), SIGTERM);
      reply.delayMs = 300;
    }
    return reply;
  });

  StopRequest requests;
  {
    Service service(log);
    QObject::connect(&requests, &StopRequest::requested, &service,
                     [&service](const QString& why) { service.stop(why); });
    EXPECT_EQ(runUntilFinished(service, 20000), Service::Stopped);
  }
  // The row under way was finished and marked; nothing after it was sent.
  EXPECT_EQ(phonesReceived(), (QStringList{"905320000001", "905320000002"}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM SMS WHERE DURUM=1"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM SMS WHERE DURUM=1 AND SONUC LIKE 'ID:%'"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM LOG"), 2);
  EXPECT_TRUE(logHas("SIGTERM alındı; gönderim işlenen satırdan sonra bitecek, ardından duracak.")) << logLines.join("\n").toStdString();
  EXPECT_TRUE(logHas("INFO  Hizmet durdu."));

  // Started again, it sends the rest, each row once.
  server.setHandler([served](const RecordedRequest&) {
    return ScriptedReply(200, "text/plain", "ID:" + std::to_string(++*served));
  });
  {
    Service service(log);
    const int code = runUntilFinished(service, 20000, [&] {
      if (count("SELECT COUNT(*) FROM SMS WHERE DURUM=0") == 0)
        service.stop("test");
    });
    EXPECT_EQ(code, Service::Stopped);
  }
  QStringList phones = phonesReceived();
  EXPECT_EQ(phones.size(), 6);
  phones.removeDuplicates();
  EXPECT_EQ(phones.size(), 6);
  EXPECT_EQ(count("SELECT COUNT(*) FROM LOG"), 6);
  EXPECT_TRUE(logHas("INFO  Toplam 4 Adet SMS Gönderildi...")) << logLines.join("\n").toStdString();
}

TEST_F(ConsoleTest, service_logsEachEventOnOneStampedLineAndAnIdleScanOnlyOnce) {
  Service service(log);
  int polls = 0;
  const int code = runUntilFinished(service, 20000, [&] {
    // About three idle passes at one a second, then a row in the queue.
    if (++polls == 175)
      addRow("905321112233", "Satır");
    if (count("SELECT COUNT(*) FROM SMS WHERE DURUM=1") == 1)
      service.stop("test");
  });
  ASSERT_EQ(code, Service::Stopped);
  const QRegularExpression shape(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d (INFO |WARN |ERROR) \S)");
  for (const QString& l : logLines)
    EXPECT_TRUE(shape.match(l).hasMatch()) << l.toStdString();
  int idle = 0;
  for (const QString& l : logLines)
    idle += l.endsWith("INFO  Gönderilecek Kayıt Bulunumadı");
  EXPECT_EQ(idle, 1) << logLines.join("\n").toStdString();
  EXPECT_TRUE(logHas("INFO  (önceki satır ")) << logLines.join("\n").toStdString();
  EXPECT_TRUE(logHas("INFO  Gönderim Aktif ..."));
  EXPECT_TRUE(logHas("INFO  Toplam 1 Adet SMS Gönderildi..."));
  EXPECT_EQ(phonesReceived(), QStringList{"905321112233"});
  // The message's own line, from the send pass: its key, the phone masked but for four digits.
  EXPECT_FALSE(logLines.filter(QRegularExpression(R"(INFO  Gönderildi: anahtar \d+, tel \*{8}2233, )")).isEmpty())
      << logLines.join("\n").toStdString();
  EXPECT_TRUE(logLines.filter("905321112233").isEmpty()) << logLines.join("\n").toStdString();
}

TEST_F(ConsoleTest, service_refusesSettingsThatMakeSendingImpossible_withoutWaitingForTheDatabase) {
  struct Case {
    const IniKey& key;
    QString value;
    QString named;  // the setting the log names
  };
  const Case cases[] = {
      {ini::Username, "", "[SMS] SMS Username"},
      {ini::Password, "", "[SMS] SMS Password"},
      {ini::Firma, "4", "[SMS] SMS Firma (1-FigenSoft / 2-FastSMS / 3-Diger)"},
      {ini::Firma, "dataport", "[SMS] SMS Firma (1-FigenSoft / 2-FastSMS / 3-Diger)"},
      {ini::KontrolAraligi, "beş", "[Tarama] Veritabanı Kontral Aralığı (Sn)"},
      // Every scan would fail on it: a placeholder is no address to send to.
      {ini::PostUrl, "https://sms.otel.invalid/post", "[SMS] SMS Post URL"},
  };
  addRow("905321112233", "Satır");
  // An unreachable database must not delay the verdict.
  setSetting(ini::ConnectionStr, "Provider=SQLite;Data Source=nowhere/hotel.db");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key.keyName().toStdString() + "=" + c.value.toStdString());
    const QString before = readTextFile(iniPath());
    setSetting(c.key, c.value);
    logLines.clear();
    Service service(log);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(runUntilFinished(service, 5000), Service::Unusable);
    EXPECT_LT(t.elapsed(), 2000);
    EXPECT_TRUE(logHas("ERROR FAIL  ")) << logLines.join("\n").toStdString();
    EXPECT_TRUE(logHas("→ ayar: " + c.named)) << logLines.join("\n").toStdString();
    EXPECT_TRUE(logHas("ERROR Bu ayarlarla gönderim yapılamaz; hizmet duruyor."));
    EXPECT_EQ(service.dm().connectAttempts(), 0);
    writeTextFile(iniPath(), before.toUtf8());
  }
  EXPECT_EQ(server.requestCount(), 0u);
}

// What --check fails in the database (found once it is reached) fails every pass alike: the
// service ends with status 2 and the line that names what to change, before any scan.
TEST_F(ConsoleTest, service_refusesADatabaseThatWouldFailEveryPass) {
  struct Case {
    const char* name;
    std::function<void()> breakIt;
    QString line;
    QString undo = {};
  };
  const QList<Case> cases{
      {"flag column misnamed", [&] { setSetting(ini::DurumField, "GONDERILDI"); },
       "ERROR FAIL  Kuyruk sütunu: gönderildi bayrağı sütunu \"GONDERILDI\""},
      {"no LOG table", [&] { sql("ALTER TABLE LOG RENAME TO LOG_X"); }, "ERROR FAIL  LOG tablosu: okunamadı",
       "ALTER TABLE LOG_X RENAME TO LOG"},
      {"update table missing", [&] { setSetting(ini::UpdateTableName, "SMS_DURUM"); },
       "ERROR FAIL  Güncelleme tablosu: \"SMS_DURUM\" okunamadı"},
      {"an active job reads a view the hotel cannot have",
       [&] { sql("INSERT INTO DTSMSJOBS (GOREVADI, SELECTSQL, UPDATESQL, AKTIF) VALUES ('Uçuş', "
                 "'SELECT * FROM ZRT_RES_SMS', 'SELECT 1', 1)"); },
       "ERROR FAIL  Görünüm: \"ZRT_RES_SMS\" okunamadı", "DELETE FROM DTSMSJOBS"},
  };
  addRow("905321112233", "Satır");
  const QByteArray good = readTextFile(iniPath()).toUtf8();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.breakIt();
    logLines.clear();
    Service service(log);
    EXPECT_EQ(runUntilFinished(service, 10000), Service::Unusable);
    EXPECT_TRUE(logHas(c.line)) << logLines.join("\n").toStdString();
    EXPECT_TRUE(logHas("ERROR Bu ayarlarla gönderim yapılamaz; hizmet duruyor."));
    EXPECT_EQ(service.sender(), nullptr);
    writeTextFile(iniPath(), good);
    if (!c.undo.isEmpty())
      sql(c.undo);
  }
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(ConsoleTest, service_retriesAnUnreachableDatabaseWithGrowingWaitsAndGivesUp) {
  setSetting(ini::ConnectionStr, "Provider=SQLite;Data Source=later/hotel.db");
  console::ServiceOptions o;
  o.firstRetryMs = 20;
  o.longestRetryMs = 160;
  o.giveUpAfterMs = 700;
  Service service(log, o);
  QElapsedTimer t;
  t.start();
  EXPECT_EQ(runUntilFinished(service, 10000), Service::Failed);
  // 20, 40, 80, 160, 160, ... ms: a handful of attempts, not a tight loop.
  EXPECT_GE(service.dm().connectAttempts(), 4);
  EXPECT_LE(service.dm().connectAttempts(), 9);
  EXPECT_GE(t.elapsed(), 700);
  EXPECT_TRUE(logHas("WARN  Veritabanına bağlanılamadı: ")) << logLines.join("\n").toStdString();
  EXPECT_TRUE(logHas("yeniden denenecek"));
  EXPECT_TRUE(logHas("sn boyunca ulaşılamadı; hizmet duruyor."))
      << logLines.join("\n").toStdString();
}

TEST_F(ConsoleTest, service_goesOnWhenTheDatabaseAppearsDuringTheRetries) {
  addRow("905321112233", "Satır");
  // The database's folder is away at start and comes back a little later.
  ASSERT_TRUE(QDir(dir.path()).mkdir("away"));
  sql("VACUUM INTO ?", {dir.file("away/hotel.db")});
  setSetting(ini::ConnectionStr, "Provider=SQLite;Data Source=db/hotel.db");
  console::ServiceOptions o;
  o.firstRetryMs = 50;
  Service service(log, o);
  QTimer::singleShot(200, [&] { QDir(dir.path()).rename("away", "db"); });
  bool sent = false;
  const int code = runUntilFinished(service, 20000, [&] {
    if (!service.sender())
      return;
    QSqlQuery q(service.dm().DB());
    if (q.exec("SELECT COUNT(*) FROM SMS WHERE DURUM=1") && q.next() && q.value(0).toInt() == 1) {
      sent = true;
      service.stop("test");
    }
  });
  EXPECT_EQ(code, Service::Stopped);
  EXPECT_TRUE(sent);
  EXPECT_GE(service.dm().connectAttempts(), 2);
  EXPECT_TRUE(logHas("INFO  Veritabanına bağlanıldı.")) << logLines.join("\n").toStdString();
  EXPECT_EQ(phonesReceived(), QStringList{"905321112233"});
}

TEST_F(ConsoleTest, service_withIntervalZero_scansNothingAndWaitsForTheStop) {
  addRow("905321112233", "Satır");
  setSetting(ini::KontrolAraligi, "0");
  Service service(log);
  QElapsedTimer t;
  t.start();
  const int code = runUntilFinished(service, 10000, [&] {
    if (t.elapsed() > 1500)
      service.stop("SIGINT");
  });
  EXPECT_EQ(code, Service::Stopped);
  ASSERT_NE(service.sender(), nullptr);
  EXPECT_FALSE(service.sender()->TimerSMS.isActive());
  EXPECT_EQ(server.requestCount(), 0u);
  EXPECT_TRUE(logHas("WARN  Tarama aralığı 0: tarama yapılmıyor")) << logLines.join("\n").toStdString();
  EXPECT_TRUE(logHas("INFO  SIGINT alındı; duruyor."));
}

TEST_F(ConsoleTest, service_skipsItsPassWhileAnotherCopySendsFromTheQueue) {
  addRow("905321112233", "Satır");
  TFDM other;
  other.readHeldSettings();
  QueueLock held(other);
  ASSERT_TRUE(held.tryAcquire());
  Service service(log);
  int skippedPasses = 0;
  const int code = runUntilFinished(service, 20000, [&] {
    if (held.held() && logHas("INFO  Bu kuyruktan başka bir Ulakhan gönderim yapıyor; bu tarama atlandı.")) {
      skippedPasses = server.requestCount() == 0 ? 1 : -1;
      held.release();
    }
    if (count("SELECT COUNT(*) FROM SMS WHERE DURUM=1") == 1)
      service.stop("test");
  });
  EXPECT_EQ(code, Service::Stopped);
  EXPECT_EQ(skippedPasses, 1) << logLines.join("\n").toStdString();
  EXPECT_EQ(phonesReceived(), QStringList{"905321112233"});
}

// What the Windows service manager is told, in order: starting until the first scan's first
// row, running, stopping from the stop request until the row under way is done; the pending
// phases told again while they last.
TEST_F(ConsoleTest, service_tellsItsPhases_startingRunningAndStoppingWhileTheRowUnderWayFinishes) {
  using servicestatus::Phase;
  for (int i = 1; i <= 4; ++i)
    addRow(QString("90532000000%1").arg(i), QString("Mesaj %1").arg(i));
  QList<Phase> phases;
  Service service(log);
  service.phaseChanged = [&](Phase p) { phases << p; };
  // The stop comes from another thread while the second call is under way, queued to the
  // service's thread as the service manager's handler queues it.
  auto served = std::make_shared<std::atomic<int>>(0);
  server.setHandler([served, &service](const RecordedRequest&) {
    ScriptedReply reply(200, "text/plain", "ID:" + std::to_string(++*served));
    if (*served == 2) {
      QMetaObject::invokeMethod(&service, [&service] { service.stop("SERVICE_CONTROL_STOP"); }, Qt::QueuedConnection);
      reply.delayMs = servicestatus::kCheckPointEveryMs * 2 + 500;
    }
    return reply;
  });
  const int code = runUntilFinished(service, 20000);
  EXPECT_EQ(code, Service::Stopped);
  ASSERT_FALSE(phases.isEmpty());
  EXPECT_EQ(phases.first(), Phase::Starting);
  const qsizetype running = phases.indexOf(Phase::Running);
  const qsizetype stopping = phases.indexOf(Phase::Stopping);
  ASSERT_GE(running, 1);
  ASSERT_GT(stopping, running);
  for (qsizetype i = stopping; i < phases.size(); ++i)
    EXPECT_EQ(phases[i], Phase::Stopping) << i;
  // The slow call outlasted a check point or two: stop-pending was told again meanwhile.
  EXPECT_GE(phases.size() - stopping, 2) << phases.size();
  EXPECT_TRUE(logHas("SERVICE_CONTROL_STOP alındı; gönderim işlenen satırdan sonra bitecek, ardından duracak."))
      << logLines.join("\n").toStdString();
  // Nothing lost, nothing twice: the row under way was marked, no later row was started.
  EXPECT_EQ(phonesReceived(), (QStringList{"905320000001", "905320000002"}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM SMS WHERE DURUM=1"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM LOG"), 2);
}

TEST_F(ConsoleTest, service_waitingForItsDatabaseTellsItCanBeStoppedAndStopsAtOnce) {
  using servicestatus::Phase;
  setSetting(ini::ConnectionStr, "Provider=SQLite;Data Source=yok/hotel.db");
  console::ServiceOptions options;
  options.firstRetryMs = 100;
  options.longestRetryMs = 100;
  QList<Phase> phases;
  Service service(log, options);
  service.phaseChanged = [&](Phase p) { phases << p; };
  const int code = runUntilFinished(service, 10000, [&] {
    if (phases.contains(Phase::WaitingForDatabase))
      service.stop("SERVICE_CONTROL_STOP");
  });
  EXPECT_EQ(code, Service::Stopped);
  ASSERT_GE(phases.size(), 2);
  EXPECT_EQ(phases.first(), Phase::Starting);
  EXPECT_TRUE(phases.contains(Phase::WaitingForDatabase));
  EXPECT_FALSE(phases.contains(Phase::Running));
  EXPECT_TRUE(logHas("Veritabanına bağlanılamadı")) << logLines.join("\n").toStdString();
}
