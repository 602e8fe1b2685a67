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
// Istanbul's offset, written into the time itself: the lines do not depend on the machine's zone.
struct MovableClock {
  QDateTime now{QDate(2026, 7, 14), QTime(10, 0, 0), Qt::OffsetFromUTC, 3 * 3600};
  // The override captures this and returns now as it is at each call, so moving now moves the
  // log's clock; the object must stay in place while the override is installed.
  MovableClock() { Clock::setNowOverride([this] { return now; }); }
  // Cleared on leaving, so later tests see the real clock.
  ~MovableClock() { Clock::setNowOverride({}); }
};

struct Recorded {
  QStringList lines;
  Log log;
  // lines is declared before log, so it exists before the sink that appends to it. The format is
  // Stamped unless one is given.
  explicit Recorded(Log::Format f = Log::Format::Stamped) : log([this](const QString& l) { lines << l; }, f) {}
};
}  // namespace

TEST(ConsoleLog, writesOneLinePerEventStampedInIsoTimeWithTheZonesOffset) {
  MovableClock clock;
  Recorded r;
  r.log.info("Gönderim Aktif ...");
  // Both \n and \r\n become one " | ", keeping one event on one line. Levels are padded so the
  // text starts at the same column: INFO and WARN take two spaces, ERROR one.
  r.log.warn("iki\nsatır\r\nbir olay");
  r.log.error("Sayfa Açılamadı.");
  EXPECT_EQ(r.lines, (QStringList{"2026-07-14T10:00:00+03:00 INFO  Gönderim Aktif ...",
                                  "2026-07-14T10:00:00+03:00 WARN  iki | satır | bir olay",
                                  "2026-07-14T10:00:00+03:00 ERROR Sayfa Açılamadı."}));
  const struct {
    int offsetSecs;
    const char* shown;
  } zones[] = {{0, "+00:00"}, {-(5 * 3600 + 1800), "-05:30"}, {14 * 3600, "+14:00"}};
  // Log::line formats with the time it is given: a zero offset shows +00:00, minus five and a half
  // hours shows -05:30, and plus fourteen hours shows +14:00.
  for (const auto& z : zones)
    EXPECT_EQ(Log::line(Level::Info, "x", QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::OffsetFromUTC, z.offsetSecs)),
              QString("2026-01-02T03:04:05%1 INFO  x").arg(z.shown));
}

TEST(ConsoleLog, intoTheJournalEachLineCarriesItsPriorityAndNoTime) {
  MovableClock clock;
  Recorded r(Log::Format::Journal);
  r.log.info("Tarama her 30 sn.");
  r.log.warn("Veritabanına bağlanılamadı");
  r.log.error("Sayfa Açılamadı.");
  // Journal lines start with the syslog priority of their level (6 info, 4 warning, 3 error) and
  // carry no time.
  EXPECT_EQ(r.lines, (QStringList{"<6>INFO  Tarama her 30 sn.", "<4>WARN  Veritabanına bağlanılamadı",
                                  "<3>ERROR Sayfa Açılamadı."}));
}

TEST(ConsoleLog, holdsBackRepeatsAndCountsThem) {
  MovableClock clock;
  Recorded r;
  // Four identical lines a second apart: the first is written and the other three are held.
  for (int i = 0; i < 4; ++i) {
    r.log.info("Gönderilecek Kayıt Bulunumadı");
    clock.now = clock.now.addSecs(1);
  }
  // The held count is written first and stamped when it is written, at 10:00:04, not at the
  // repeats' own times.
  r.log.error("Gönderilecek Kayıt Bulunumadı");  // another level is another line
  r.log.info("Toplam 2 Adet SMS Gönderildi...");
  r.log.info("Toplam 2 Adet SMS Gönderildi...");
  // flush writes the count still held for the second total; without it that line would not appear.
  r.log.flush();
  EXPECT_EQ(r.lines, (QStringList{"2026-07-14T10:00:00+03:00 INFO  Gönderilecek Kayıt Bulunumadı",
                                  "2026-07-14T10:00:04+03:00 INFO  (önceki satır 3 kez daha yinelendi)",
                                  "2026-07-14T10:00:04+03:00 ERROR Gönderilecek Kayıt Bulunumadı",
                                  "2026-07-14T10:00:04+03:00 INFO  Toplam 2 Adet SMS Gönderildi...",
                                  "2026-07-14T10:00:04+03:00 INFO  (önceki satır 1 kez daha yinelendi)"}));
}

// The Event Log keeps its own time and level: each entry is the text alone, its level beside
// it; repeats are counted as anywhere, the count at the cycle's gravest level.
TEST(ConsoleLog, intoALogWithItsOwnTimeAndLevelEachEntryIsTheTextAloneWithItsLevel) {
  MovableClock clock;
  QList<QPair<Level, QString>> entries;
  Log log([](const QString&) { ADD_FAILURE() << "the old sink still gets lines"; });
  // setSink replaces the constructor's sink. Plain hands over the level separately and the text
  // alone, with newlines still joined by " | ".
  log.setSink([&](Level level, const QString& text) { entries.append({level, text}); }, Log::Format::Plain);
  // Three turns of an error and an info: the first turn is written, and turns two and three are
  // held as a cycle of two lines.
  for (int i = 0; i < 3; ++i) {
    log.error("Sağlayıcıya bağlanılamadı\nayrıntı");
    log.info("Toplam 0 Adet SMS Gönderildi...");
  }
  // The warn breaks the cycle. The count of the two held turns comes first, at Error, the graver
  // of the cycle's two levels, and the warn follows.
  log.warn("Veritabanına bağlanılamadı");
  const QList<QPair<Level, QString>> expected{
      {Level::Error, "Sağlayıcıya bağlanılamadı | ayrıntı"},
      {Level::Info, "Toplam 0 Adet SMS Gönderildi..."},
      {Level::Error, "(önceki 2 satır 2 kez daha yinelendi)"},
      {Level::Warn, "Veritabanına bağlanılamadı"}};
  EXPECT_EQ(entries, expected);
}

TEST(ConsoleLog, reportsALastingRepetitionEveryTenMinutes) {
  MovableClock clock;
  Recorded r;
  // i runs from 0 to 1500, giving 1501 lines a second apart, from 10:00:00 to 10:25:00. The first
  // is written. The repeats from 10:00:01 to 10:10:01 make the first count of 601, and those from
  // 10:10:02 to 10:20:02 make the second. The 298 after that are still held, and no flush is
  // called, so they add no line.
  for (int i = 0; i <= 1500; ++i) {  // 25 minutes of a one-second idle scan
    r.log.info("Gönderilecek Kayıt Bulunumadı");
    clock.now = clock.now.addSecs(1);
  }
  EXPECT_EQ(r.lines, (QStringList{"2026-07-14T10:00:00+03:00 INFO  Gönderilecek Kayıt Bulunumadı",
                                  "2026-07-14T10:10:01+03:00 INFO  (önceki satır 601 kez daha yinelendi)",
                                  "2026-07-14T10:20:02+03:00 INFO  (önceki satır 601 kez daha yinelendi)"}));
}

// A failing provider at the default 30 s: an error and the pass's total, scan after scan.
TEST(ConsoleLog, collapsesARepeatedCycleOfLinesAndWritesABrokenOneWhole) {
  MovableClock clock;
  Recorded r;
  const QString error = "<http://x> Sayfa Açılamadı.Timeout";
  const QString total = "Toplam 0 Adet SMS Gönderildi...";
  // 2,880 scans 30 s apart, each an error and then a total.
  for (int scan = 0; scan < 2 * 60 * 24; ++scan) {  // one day
    r.log.error(error);
    r.log.info(total);
    clock.now = clock.now.addSecs(30);
  }
  // 5,760 lines a day before; now the two, and a count every ten minutes at the error's level.
  EXPECT_LE(r.lines.size(), 2 + 24 * 6) << r.lines.size();
  ASSERT_GE(r.lines.size(), 3);
  EXPECT_EQ(r.lines[0], "2026-07-14T10:00:00+03:00 ERROR " + error);
  EXPECT_EQ(r.lines[1], "2026-07-14T10:00:00+03:00 INFO  " + total);
  // The turns from 10:00:30 to 10:10:30, the first ten minutes of repetition, both ends counted.
  EXPECT_EQ(r.lines[2], "2026-07-14T10:10:30+03:00 ERROR (önceki 2 satır 21 kez daha yinelendi)");

  // Broken half-way through a turn: the count, then the held error with its own time.
  r.lines.clear();
  const QDateTime errorAt = clock.now;
  // The error matches the cycle's first line, so it is held as the start of a new turn.
  r.log.error(error);
  clock.now = clock.now.addSecs(5);
  // A different info breaks the turn: the count of whole turns comes first, then the held error,
  // then this line.
  r.log.info("Toplam 3 Adet SMS Gönderildi...");
  ASSERT_EQ(r.lines.size(), 3) << r.lines.join("\n").toStdString();
  // 2,879 turns held: 137 counts of 21 written, 2 left.
  EXPECT_TRUE(r.lines[0].endsWith(" ERROR (önceki 2 satır 2 kez daha yinelendi)")) << r.lines[0].toStdString();
  // Stamped errorAt, when the error arrived, not 5 s later when it was written.
  EXPECT_EQ(r.lines[1], Log::line(Level::Error, error, errorAt));
  EXPECT_TRUE(r.lines[2].endsWith(" INFO  Toplam 3 Adet SMS Gönderildi..."));
}

// statusWithoutTime drops a leading date and time equal to now or one second earlier, together
// with the " : " or space after it. Text without such a prefix comes back unchanged.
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
  Recorded r;
  ConsoleOperator op(r.log);
  ConsolePrompts prompts(r.log);
  // Operator messages become ERROR lines. Prompt errors also become ERROR, with a full stop added,
  // and plain prompt messages become WARN.
  op.showMessage("<http://x> Sayfa Açılamadı.Timeout");
  prompts.showError("no such table: DTSMSJOBS");
  prompts.showMessage("Ulakhan.Ini yazılamadı");
  // A yes/no question does not wait: it answers no and logs the question followed by (Hayır).
  EXPECT_FALSE(prompts.askYesNo("Program kapatılacak ; Emin misiniz ?"));
  op.setProgress(true, "Gönderim Aktif ...");
  // The same progress text given twice adds no second line.
  op.setProgress(true, "Gönderim Aktif ...");
  EXPECT_EQ(r.lines, (QStringList{"2026-07-14T10:00:00+03:00 ERROR <http://x> Sayfa Açılamadı.Timeout",
                                  "2026-07-14T10:00:00+03:00 ERROR no such table: DTSMSJOBS.",
                                  "2026-07-14T10:00:00+03:00 WARN  Ulakhan.Ini yazılamadı",
                                  "2026-07-14T10:00:00+03:00 WARN  Program kapatılacak ; Emin misiniz ? (Hayır)",
                                  "2026-07-14T10:00:00+03:00 INFO  Gönderim Aktif ..."}));
}

TEST(ConsoleOperator, oneLinePerMessageWithTheKeyAndThePhoneMaskedButForItsLastFourDigits) {
  MovableClock clock;
  Recorded r(Log::Format::Journal);
  ConsoleOperator op(r.log);
  using Kind = MessageEvent::Kind;
  const struct {
    MessageEvent event;
    const char* line;
  } cases[] = {
      {{Kind::Sent, "12", "05321112233", "FastApi", ""}, "<6>INFO  Gönderildi: anahtar 12, tel *******2233, FastApi"},
      {{Kind::Refused, "13", "+90 532 111 22 33", "FastApi", "-1|hata"},
       "<4>WARN  Sağlayıcı reddetti: anahtar 13, tel +** *** *** 22 33, FastApi, yanıt: -1|hata"},
      {{Kind::Resent, "14", "905321112233", "Dataport", ""},
       "<4>WARN  Yeniden gönderildi (önceki gönderimin sonucu bilinmiyordu): anahtar 14, tel ********2233, Dataport"},
      {{Kind::HeldBack, "15", "905321112233", "Dataport", "iki denemenin sonucu bilinmiyor"},
       "<4>WARN  Bekletiliyor, kendiliğinden yeniden gönderilmeyecek: anahtar 15, tel ********2233, Dataport: "
       "iki denemenin sonucu bilinmiyor"},
      {{Kind::Skipped, "16", "", "", "telefon boş"}, "<4>WARN  Gönderilemez, atlandı: anahtar 16, tel : telefon boş"},
      {{Kind::Sent, "17", "112", "TTMesaj", ""}, "<6>INFO  Gönderildi: anahtar 17, tel 112, TTMesaj"},
  };
  // Every digit except the last four becomes *, while other characters such as + and spaces stay:
  // "+90 532 111 22 33" gives "+** *** *** 22 33". A number of four digits or fewer, like 112, is
  // left whole, and an empty one stays empty. Here only Sent lines are INFO; every other kind is
  // WARN.
  for (const auto& c : cases)
    op.messageEvent(c.event);
  QStringList expected;
  for (const auto& c : cases)
    expected << QString::fromUtf8(c.line);
  EXPECT_EQ(r.lines, expected);
}

TEST(ConsoleOperator, tellsEachNewStatusTextOnce) {
  MovableClock clock;
  Recorded r;
  ConsoleOperator op(r.log);
  QStringList told;
  // statusChanged gets the text without its time, and only when it differs from the last text
  // told. The second call is silent, and the fourth, coming after a different text, is told again.
  op.statusChanged = [&](const QString& text) { told << text; };
  for (const char* text : {"Gönderilecek Kayıt Bulunumadı", "Gönderilecek Kayıt Bulunumadı",
                           "Toplam 2 Adet SMS Gönderildi...", "Gönderilecek Kayıt Bulunumadı"})
    op.setStatusText(dateTimeText(clock.now) + " : " + text);
  EXPECT_EQ(told, (QStringList{"Gönderilecek Kayıt Bulunumadı", "Toplam 2 Adet SMS Gönderildi...",
                               "Gönderilecek Kayıt Bulunumadı"}));
}

TEST(ConsoleOperator, aStopEndsThePauseAfterARowAtOnce) {
  Log log([](const QString&) {});
  ConsoleOperator op(log);
  op.setTaramaDown(true);
  // The stop comes from a timer 50 ms on, so it can only land while pause lets events run; the
  // pause must then end long before its 5000 ms.
  QTimer::singleShot(50, [&] { op.stop(); });
  QElapsedTimer t;
  t.start();
  op.pause(5000);
  EXPECT_LT(t.elapsed(), 2000);
  // stop also clears the flag set above.
  EXPECT_FALSE(op.taramaDown());
  // Released, it does not wait at all.
  t.restart();
  // With the flag cleared, pause returns at once.
  op.pause(5000);
  EXPECT_LT(t.elapsed(), 100);
}

TEST(CommandLine, picksTheCommandOrTheWindowOrRefusesTheLine) {
  struct Case {
    QStringList args;
    Command command;
    QStringList words = {};
    QMap<QString, QString> options = {};
    QString error = {};  // Command::Invalid: the text, where it matters
  };
  // No arguments, or window options alone, mean the window; -platform and -style take a value, and
  // --style=fusion and -reverse are also window options. A command's options land in options in
  // either order, and a flag gets an empty value. After "--", words starting with - are plain
  // words. Any refused line is Invalid, with its text in error.
  const Case cases[] = {
      {{}, Command::Window},
      {{"-platform", "offscreen"}, Command::Window},
      {{"--style=fusion", "-reverse"}, Command::Window},
      {{"-platform", "xcb", "-style", "fusion"}, Command::Window},
      {{"--service"}, Command::Service},
      {{"--check"}, Command::Check},
      {{"--status"}, Command::Status},
      {{"--help"}, Command::Help},
      {{"-h"}, Command::Help},
      {{"--version"}, Command::Version},
      {{"-V"}, Command::Version},
      {{"--init"}, Command::Init},
      {{"--init", "--force"}, Command::Init, {}, {{"force", ""}}},
      {{"--force", "--init"}, Command::Init, {}, {{"force", ""}}},
      {{"--send-test", "05321112233", "Deneme mesajı"}, Command::SendTest, {"05321112233", "Deneme mesajı"}},
      {{"--send-test", "--", "-1", "--eksi"}, Command::SendTest, {"-1", "--eksi"}},
      {{"--held"}, Command::Held},
      {{"--install-service"}, Command::InstallService},
      {{"--uninstall-service"}, Command::UninstallService},
      {{"--install-service", "now"}, Command::Invalid, {}, {}, "--install-service başka argüman almaz: now"},
      {{"--install-service", "--uninstall-service"}, Command::Invalid},
      {{"--release", "42"}, Command::Release, {"42"}},
      {{"--mark-sent=42"}, Command::MarkSent, {"42"}},
      {{"--report"}, Command::Report},
      {{"--report", "--from=01.12.2026", "--to", "2026-12-07"}, Command::Report, {}, {{"from", "01.12.2026"}, {"to", "2026-12-07"}}},
      {{"--to", "7.1.2027", "--report"}, Command::Report, {}, {{"to", "7.1.2027"}}},
      // Usage errors: nothing starts, no display is touched.
      {{"status"}, Command::Invalid, {}, {}, "bilinmeyen argüman: status (şunu mu demek istediniz: --status)"},
      {{"belge.txt"}, Command::Invalid, {}, {}, "bilinmeyen argüman: belge.txt"},
      {{"--service", "--foo"}, Command::Invalid, {}, {}, "--service için bilinmeyen seçenek: --foo"},
      {{"--service", "fazla"}, Command::Invalid, {}, {}, "--service başka argüman almaz: fazla"},
      {{"--servis"}, Command::Invalid, {}, {}, "bilinmeyen seçenek: --servis"},
      {{"-x"}, Command::Invalid, {}, {}, "bilinmeyen seçenek: -x"},
      {{"--service", "--check"}, Command::Invalid, {}, {}, "yalnız bir komut verilir: --service, --check"},
      {{"--service=1"}, Command::Invalid, {}, {}, "--service bir değer almaz"},
      {{"--init", "--force=evet"}, Command::Invalid, {}, {}, "--force bir değer almaz"},
      {{"--init", "--force", "--force"}, Command::Invalid, {}, {}, "--force iki kez verildi"},
      {{"--check", "--force"}, Command::Invalid, {}, {}, "--check için bilinmeyen seçenek: --force"},
      {{"--send-test", "05321112233"}, Command::Invalid},
      {{"--report", "--from", "31.11.2026"}, Command::Invalid, {}, {}, "--from için geçersiz tarih: \"31.11.2026\" (gg.aa.yyyy ya da yyyy-aa-gg)"},
      {{"--report", "--to=12/07/2026"}, Command::Invalid},
      {{"--report", "--from="}, Command::Invalid},
      {{"--report", "--to"}, Command::Invalid, {}, {}, "--to bir değer ister"},
      {{"--report", "2026-12-07"}, Command::Invalid},
      {{"--send-test", "1", "2", "3"}, Command::Invalid},
      {{"--release"}, Command::Invalid, {}, {}, "--release için bekletilen mesajın anahtarı (ID) gerekir"},
      {{"--held=3"}, Command::Invalid, {}, {}, "--held bir değer almaz"},
      {{"--mark-sent=1", "--release", "2"}, Command::Invalid, {}, {}, "yalnız bir komut verilir: --mark-sent, --release"},
      {{"-platform", "offscreen", "--check"}, Command::Invalid, {}, {}, "--check pencere seçenekleriyle birlikte verilmez"},
      {{"-platform"}, Command::Invalid, {}, {}, "-platform bir değer ister"},
      {{"-style", "fusion", "status"}, Command::Invalid, {}, {}, "bilinmeyen argüman: status"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const Invocation inv = parseArguments(c.args);
    EXPECT_EQ(inv.command, c.command) << inv.error.toStdString();
    EXPECT_EQ(inv.args, c.words);
    EXPECT_EQ(inv.options, c.options);
    // error is empty exactly when the line is accepted.
    EXPECT_EQ(inv.error.isEmpty(), c.command != Command::Invalid);
    // Cases without a text check only that the line is refused.
    if (!c.error.isEmpty()) {
      EXPECT_EQ(inv.error, c.error);
    }
  }
}

// Options that take a value, as commands to come will have them (a report's period): one more
// row of the table, "name=" in its options.
TEST(CommandLine, optionsTakeTheirValueAfterAnEqualsSignOrAsTheNextWord) {
  // A table of two commands. The trailing = in "from=,to=" marks options that take a value, while
  // csv takes none. --report gives Command::Status here, so every accepted line shows as Status.
  static const CommandSpec table[] = {{"--report", 0, Command::Status, 0, "from=,to=,csv"},
                                      {"--help", 'h', Command::Help, 0, ""}};
  struct Case {
    QStringList args;
    QMap<QString, QString> options;
    QString error = {};
  };
  const Case cases[] = {
      {{"--report", "--from=2026-07-01", "--to", "2026-07-14"}, {{"from", "2026-07-01"}, {"to", "2026-07-14"}}},
      {{"--from", "2026-07-01", "--report", "--csv"}, {{"from", "2026-07-01"}, {"csv", ""}}},
      {{"--report", "--from="}, {{"from", ""}}},
      {{"--report", "--from"}, {}, "--from bir değer ister"},
      {{"--report", "--csv=1"}, {}, "--csv bir değer almaz"},
      {{"--report", "--until=2026-07-14"}, {}, "--report için bilinmeyen seçenek: --until=2026-07-14"},
      {{"--report", "2026-07-14"}, {}, "--report başka argüman almaz: 2026-07-14"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const Invocation inv = parseArguments(c.args, table);
    // Compared exactly, so an empty expected error means the line must be accepted. "--from=" with
    // nothing after it is accepted here with an empty value; the real table refuses the same line,
    // so that refusal comes from what the real table adds.
    EXPECT_EQ(inv.error, c.error);
    EXPECT_EQ(inv.command, c.error.isEmpty() ? Command::Status : Command::Invalid);
    if (c.error.isEmpty()) {
      EXPECT_EQ(inv.options, c.options);
    }
  }
}
