// The log's line shape and its handling of repeats, the console stand-ins for the window, and
// the command line.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "console/CommandLine.h"
#include "console/ConsoleLog.h"
#include "console/ConsoleOperator.h"
#include "data/Utils.h"
#include "platform/Clock.h"

using namespace console;

namespace {
struct MovableClock {
  QDateTime now{QDate(2026, 7, 14), QTime(10, 0, 0)};
  MovableClock() { Clock::setNowOverride([this] { return now; }); }
  ~MovableClock() { Clock::setNowOverride({}); }
};
}  // namespace

TEST(ConsoleLog, writesOneStampedLinePerEvent) {
  MovableClock clock;
  QStringList lines;
  Log log([&](const QString& l) { lines << l; });
  log.info("Gönderim Aktif ...");
  log.warn("iki\nsatır\r\nbir olay");
  log.error("Sayfa Açılamadı.");
  EXPECT_EQ(lines, (QStringList{"2026-07-14 10:00:00 INFO  Gönderim Aktif ...",
                                "2026-07-14 10:00:00 WARN  iki | satır | bir olay",
                                "2026-07-14 10:00:00 ERROR Sayfa Açılamadı."}));
}

TEST(ConsoleLog, holdsBackRepeatsAndCountsThem) {
  MovableClock clock;
  QStringList lines;
  Log log([&](const QString& l) { lines << l; });
  for (int i = 0; i < 4; ++i) {
    log.info("Gönderilecek Kayıt Bulunumadı");
    clock.now = clock.now.addSecs(1);
  }
  log.error("Gönderilecek Kayıt Bulunumadı");  // another level is another line
  log.info("Toplam 2 Adet SMS Gönderildi...");
  log.info("Toplam 2 Adet SMS Gönderildi...");
  log.flush();
  EXPECT_EQ(lines, (QStringList{"2026-07-14 10:00:00 INFO  Gönderilecek Kayıt Bulunumadı",
                                "2026-07-14 10:00:04 INFO  (önceki satır 3 kez daha yinelendi)",
                                "2026-07-14 10:00:04 ERROR Gönderilecek Kayıt Bulunumadı",
                                "2026-07-14 10:00:04 INFO  Toplam 2 Adet SMS Gönderildi...",
                                "2026-07-14 10:00:04 INFO  (önceki satır 1 kez daha yinelendi)"}));
}

TEST(ConsoleLog, reportsALastingRepetitionEveryTenMinutes) {
  MovableClock clock;
  QStringList lines;
  Log log([&](const QString& l) { lines << l; });
  for (int i = 0; i <= 1500; ++i) {  // 25 minutes of a one-second idle scan
    log.info("Gönderilecek Kayıt Bulunumadı");
    clock.now = clock.now.addSecs(1);
  }
  EXPECT_EQ(lines, (QStringList{"2026-07-14 10:00:00 INFO  Gönderilecek Kayıt Bulunumadı",
                                "2026-07-14 10:10:01 INFO  (önceki satır 601 kez daha yinelendi)",
                                "2026-07-14 10:20:02 INFO  (önceki satır 601 kez daha yinelendi)"}));
}

TEST(ConsoleOperator, statusTextLosesTheWindowsDateAndTime) {
  const QDateTime now(QDate(2026, 7, 14), QTime(10, 0, 0));
  EXPECT_EQ(statusWithoutTime(dateTimeText(now) + " : Gönderilecek Kayıt Bulunumadı", now),
            "Gönderilecek Kayıt Bulunumadı");
  // The pass read the time a moment before the second turned.
  EXPECT_EQ(statusWithoutTime(dateTimeText(now.addSecs(-1)) + " Toplam 3 Adet SMS Gönderildi...", now),
            "Toplam 3 Adet SMS Gönderildi...");
  EXPECT_EQ(statusWithoutTime("Önce Taramayı Durdurunuz !", now), "Önce Taramayı Durdurunuz !");
}

TEST(ConsoleOperator, boxesBecomeLogLinesAndNothingWaits) {
  MovableClock clock;
  QStringList lines;
  Log log([&](const QString& l) { lines << l; });
  ConsoleOperator op(log);
  ConsolePrompts prompts(log);
  op.showMessage("<http://x> Sayfa Açılamadı.Timeout");
  prompts.showError("no such table: DTSMSJOBS");
  prompts.showMessage("Ulakhan.Ini yazılamadı");
  EXPECT_FALSE(prompts.askYesNo("Program kapatılacak ; Emin misiniz ?"));
  op.setProgress(true, "Gönderim Aktif ...");
  op.setProgress(true, "Gönderim Aktif ...");
  EXPECT_EQ(lines, (QStringList{"2026-07-14 10:00:00 ERROR <http://x> Sayfa Açılamadı.Timeout",
                                "2026-07-14 10:00:00 ERROR no such table: DTSMSJOBS.",
                                "2026-07-14 10:00:00 WARN  Ulakhan.Ini yazılamadı",
                                "2026-07-14 10:00:00 WARN  Program kapatılacak ; Emin misiniz ? (Hayır)",
                                "2026-07-14 10:00:00 INFO  Gönderim Aktif ..."}));
}

TEST(ConsoleOperator, aStopEndsThePauseAfterARowAtOnce) {
  Log log([](const QString&) {});
  ConsoleOperator op(log);
  op.setTaramaDown(true);
  QTimer::singleShot(50, [&] { op.stop(); });
  QElapsedTimer t;
  t.start();
  op.pause(5000);
  EXPECT_LT(t.elapsed(), 2000);
  EXPECT_FALSE(op.taramaDown());
  // Released, it does not wait at all.
  t.restart();
  op.pause(5000);
  EXPECT_LT(t.elapsed(), 100);
}

TEST(CommandLine, picksTheCommandOrTheWindow) {
  struct Case {
    QStringList args;
    Command command;
    QStringList commandArgs;
  };
  const Case cases[] = {
      {{}, Command::Window, {}},
      {{"-platform", "offscreen"}, Command::Window, {}},
      {{"--style=fusion"}, Command::Window, {}},
      {{"belge.txt"}, Command::Window, {}},
      {{"--service"}, Command::Service, {}},
      {{"--check"}, Command::Check, {}},
      {{"--status"}, Command::Status, {}},
      {{"--help"}, Command::Help, {}},
      {{"-h"}, Command::Help, {}},
      {{"--version"}, Command::Version, {}},
      {{"--send-test", "05321112233", "Deneme mesajı"}, Command::SendTest, {"05321112233", "Deneme mesajı"}},
      {{"--send-test", "05321112233"}, Command::Invalid, {}},
      {{"--send-test", "1", "2", "3"}, Command::Invalid, {}},
      {{"--service", "--check"}, Command::Invalid, {}},
      {{"--servis"}, Command::Invalid, {}},
      {{"-x"}, Command::Invalid, {}},
  };
  for (const Case& c : cases) {
    const Invocation inv = parseArguments(c.args);
    EXPECT_EQ(inv.command, c.command) << c.args.join(' ').toStdString();
    EXPECT_EQ(inv.args, c.commandArgs) << c.args.join(' ').toStdString();
    EXPECT_EQ(inv.error.isEmpty(), c.command != Command::Invalid) << c.args.join(' ').toStdString();
  }
  EXPECT_EQ(parseArguments({"--servis"}).error, "bilinmeyen seçenek: --servis");
}
