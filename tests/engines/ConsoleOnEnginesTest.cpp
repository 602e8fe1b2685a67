// The real program's commands on both engines: the checks, the status, a test message, the
// service stopped mid-batch, and two services on one queue.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <csignal>
#include <unistd.h>

#include "EngineFixture.h"

namespace {

class ConsoleOnEngines : public EngineTest {
 protected:
  void SetUp() override {
    if (setUpProgramOnHotelTables())
      stopProgram();  // the schema is made, as a first start makes it
  }

  // Waits (polling, the processes run on their own) until done() holds or timeoutMs passes.
  static bool waitFor(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
      if (t.elapsed() > timeoutMs)
        return false;
      QThread::msleep(50);
    }
    return true;
  }

  int sentRows() { return db->scalar("SELECT COUNT(*) FROM SMS WHERE DURUM=1").toInt(); }

  static void stop(QProcess& p) {
    ::kill(pid_t(p.processId()), SIGTERM);
    if (!p.waitForFinished(30000)) {
      p.kill();
      p.waitForFinished();
    }
  }
};

TEST_P(ConsoleOnEngines, checkStatusAndSendTest) {
  addRow("05321110001", "bekleyen");
  const Run check = runProgram({"--check"});
  EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
  EXPECT_TRUE(check.out.contains("Sonuç: hata yok.")) << check.out;

  const Run status = runProgram({"--status"});
  EXPECT_EQ(status.exitCode, 0) << status.err;
  EXPECT_TRUE(status.out.contains(QRegularExpression("Gönderilmemiş: +1\\n"))) << status.out;

  const Run test = runProgram({"--send-test", "05321112233", "Deneme: Ulakhan kuruldu."});
  EXPECT_EQ(test.exitCode, 0) << test.out << test.err;
  EXPECT_EQ(sim->received(), QStringList{"Deneme: Ulakhan kuruldu."});
  EXPECT_EQ(sentRows(), 0);  // the queue is not touched
}

// A machine whose language is Turkish (LANG=tr_TR.UTF-8, as a Turkish Debian is set up): the
// program reaches its database with the connection string forms hotels write, the driver
// manager's "Driver=" among them, whatever the C library's Turkish case rules say.
TEST_P(ConsoleOnEngines, checkConnectsInATurkishLocale) {
  QString why;
  const QString locales = turkishLocaleDir(&why);
  if (locales.isEmpty())
    GTEST_SKIP() << why.toStdString();
  env.set("LOCPATH", locales.toLocal8Bit());
  env.set("LC_ALL", "tr_TR.UTF-8");
  env.set("LANG", "tr_TR.UTF-8");
  using Form = TestDatabase::Form;
  for (const Form form : tsql() ? QList<Form>{Form::Default, Form::Driver} : QList<Form>{Form::Default}) {
    writeSettings(form);
    const Run check = runProgram({"--check"});
    EXPECT_EQ(check.exitCode, 0) << "form " << int(form) << check.out << check.err;
    EXPECT_TRUE(check.out.contains("Sonuç: hata yok.")) << check.out;
  }
}

// SIGTERM while the provider is answering: the row under way is finished and marked, no
// other row is started; the next start sends the rest, nothing twice.
TEST_P(ConsoleOnEngines, serviceStoppedMidBatch_finishesTheRowAndSendsTheRestNextTime) {
  for (int i = 0; i < 3; ++i)
    addRow(QStringLiteral("0532111000%1").arg(i), QStringLiteral("mesaj %1").arg(i));
  sim->setDelayMs(1500);
  auto service = startProcess({"--service"});
  ASSERT_TRUE(waitFor([&] { return !sim->lines().isEmpty(); }, 30000)) << service->readAllStandardError().toStdString();
  stop(*service);
  EXPECT_EQ(service->exitCode(), 0) << service->readAllStandardError().toStdString();
  const int marked = sentRows();
  EXPECT_GE(marked, 1);
  EXPECT_LT(marked, 3);
  EXPECT_EQ(sim->received().size(), marked);

  sim->setDelayMs(0);
  service = startProcess({"--service"});
  EXPECT_TRUE(waitFor([&] { return sentRows() == 3; }, 60000));
  stop(*service);
  QStringList received = sim->received();
  received.sort();
  EXPECT_EQ(received, (QStringList{"mesaj 0", "mesaj 1", "mesaj 2"}));
  EXPECT_EQ(logRows(), 3);
}

// Two copies on one queue, from two folders (the second reaches an SQLite file through a
// link): they take turns, and no message goes out twice.
TEST_P(ConsoleOnEngines, twoServicesOnOneQueue_sendEveryMessageOnce) {
  constexpr int kRows = 40;
  for (int i = 0; i < kRows; ++i)
    addRow(QStringLiteral("053211%1").arg(10000 + i), QStringLiteral("mesaj %1").arg(i));

  auto first = startProcess({"--service"});
  // The second copy: its own folder, settings and program file.
  const QString second = dir.file(QStringLiteral("ikinci"));
  QDir().mkpath(second);
  QString ini = readTextFile(iniPath());
  if (!tsql()) {
    const QString link = dir.file(QStringLiteral("baglanti"));
    QFile::link(dir.path(), link);
    ini.replace(QStringLiteral("Data Source=test.db"), QStringLiteral("Data Source=") + link + QStringLiteral("/./test.db"));
  }
  writeTextFile(second + QStringLiteral("/Ulakhan.Ini"), ini.toUtf8());
  ::link(QFile::encodeName(dir.file(QStringLiteral("ulakhan"))).constData(),
         QFile::encodeName(second + QStringLiteral("/ulakhan")).constData());
  QProcess other;
  other.setWorkingDirectory(second);
  other.setProgram(second + QStringLiteral("/ulakhan"));
  other.setArguments({"--service"});
  other.start();
  ASSERT_TRUE(other.waitForStarted());

  EXPECT_TRUE(waitFor([&] { return sentRows() == kRows; }, 120000)) << sentRows();
  QThread::msleep(1500);  // a pass either copy may still have under way
  stop(*first);
  stop(other);
  const QStringList received = sim->received();
  EXPECT_EQ(received.size(), kRows);
  EXPECT_EQ(QSet<QString>(received.begin(), received.end()).size(), kRows);
  EXPECT_EQ(logRows(), kRows);
}

ULAKHAN_ON_BOTH_ENGINES(ConsoleOnEngines);

}  // namespace
