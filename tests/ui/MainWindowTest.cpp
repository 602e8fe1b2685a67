/*
 * Drives the main window through the UiTest fixture and checks what each step leaves behind. A
 * typical test writes settings, calls start(), and then works through actions, keys, tab clicks
 * and the grid. It then reads the dataset dm->tSMS, the SQL table through scalar(), the settings
 * file through setting() or rawSettings(), and the dialogs recorded by modals. Answers for a
 * dialog are queued with then, thenButton or thenReject before the step that opens it. Two
 * parameterized suites cover the scan interval text and the auto-start value. Clock and launcher
 * overrides replace the current time and the process starter.
 */
#include <QApplication>
#include <QStandardItemModel>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include "UiFixture.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Launcher.h"
#include "sending/TSender.h"
#include "ui/QueueGrid.h"
#include "ui/Ribbon.h"
#include "ui/Skins.h"

namespace {
// One expected ribbon command: the action's object name, its text, its tooltip, its shortcut (an
// empty QKeySequence when it has none) and whether it is checkable.
struct Item {
  const char* name;
  const char* caption;
  const char* hint;
  QKeySequence key;
  bool checkable;
};
}  // namespace

// Checks the ribbon and window as a plain start leaves them: the fifteen listed commands, the
// three tabs, the group captions, which buttons are hidden, the fixed sizes and the first status
// texts.
TEST_F(UiTest, ribbonShowsTheCommandsWithTheirCaptionsHintsAndKeys) {
  start();
  const Item items[] = {
      {"LBTemizle", "Listeyi Göster", "Listeyi Göster", QKeySequence(Qt::Key_F5), false},
      {"sbYeni", "&Yeni", "F2 : Gönder", QKeySequence(Qt::Key_F2), false},
      {"SBKaydet", "Kaydet", "Kaydet", QKeySequence(Qt::CTRL | Qt::Key_F2), false},
      {"LBAktar", "Gönder", "F3 Aktar", QKeySequence(Qt::Key_F3), false},
      {"SBAra", "Yazdır", "F4 Yazdır", QKeySequence(Qt::Key_F4), false},
      {"btnTarama", "Gönderimi Başlat", "Gönderimi Başlat", QKeySequence(), true},
      {"dxBarButton2", "SMS Durum Kontrol", "SMS Durum Kontrol", QKeySequence(), false},
      {"LBKapat", "Kapat", "Programı Kapatır", QKeySequence(Qt::Key_F11), false},
      {"SBAyar", "Genel Ayarlar", "Genel Ayarlar", QKeySequence(), false},
      {"sbOtelBaglanti", "DB Bağlantısı", "Otel Bağlantı Tanımı", QKeySequence(), false},
      {"sbGorevler", "Otomatik Gorevler", "Otomatik Gorevler", QKeySequence(), false},
      {"sbRapor", "Raporlar", "Gönderim Raporları", QKeySequence(Qt::CTRL | Qt::Key_R), false},
      {"btnStdAktif", "Açılışta tarama aktif başlasın", "Açılışta tarama aktif başlasın", QKeySequence(), true},
      {"btnfilitre", "Listede Filitreleme Aktif", "Listede Filitreleme Aktif", QKeySequence(), true},
      {"cbTema", "Her Gün Yeni Bir Tema", "Her Gün Yeni Bir Tema", QKeySequence(), true},
  };
  // SCOPED_TRACE adds the action name to any failure, because the loop otherwise gives no hint
  // which entry failed.
  for (const Item& it : items) {
    SCOPED_TRACE(it.name);
    QAction* a = action(it.name);
    // An ASSERT returns from the whole test, so once one action is missing, no later entries are
    // checked.
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(), QString::fromUtf8(it.caption));
    EXPECT_EQ(a->toolTip(), QString::fromUtf8(it.hint));
    EXPECT_EQ(a->shortcut(), it.key);
    EXPECT_EQ(a->isCheckable(), it.checkable);
  }
  Ribbon* r = w->NarvistaRibbon;
  ASSERT_EQ(r->count(), 3);
  EXPECT_EQ(r->tabText(0), QStringLiteral("İşlemler"));
  EXPECT_EQ(r->tabText(1), QStringLiteral("Tanımlamalar"));
  EXPECT_EQ(r->tabText(2), QStringLiteral("Yardım"));
  EXPECT_EQ(r->currentIndex(), 0);
  EXPECT_EQ(r->height(), 126);
  QStringList groups;
  // findChildren returns groups in creation order, so both lists are sorted before they are
  // compared and the order of the groups on screen does not matter.
  for (RibbonGroup* g : r->findChildren<RibbonGroup*>()) groups << g->caption();
  groups.sort();
  // The first caption has two spaces and must match exactly; the group count of seven is fixed by
  // this list.
  QStringList expected{"SMS  İşlemleri", "Filtre", "Rapor", "Program", "Tanımlar", "Görünüm", "Yardım"};
  expected.sort();
  EXPECT_EQ(groups, expected);
  // The help group is hidden even though its tab "Yardım" is listed above.
  EXPECT_TRUE(r->findChild<RibbonGroup*>("grpYardim")->isHidden());
  // The hidden items have no visible button.
  EXPECT_TRUE(r->findChild<QToolButton*>("LBAktar")->isHidden());
  EXPECT_TRUE(r->findChild<QToolButton*>("SBAra")->isHidden());
  EXPECT_EQ(r->findChild<QToolButton*>("btnTarama")->width(), 100);
  EXPECT_EQ(w->mnuSkins->width(), 130);
  // The daily theme switch starts checked when the settings file does not turn it off; the
  // daily-theme switch test depends on this.
  EXPECT_TRUE(action("cbTema")->isChecked());

  EXPECT_EQ(w->windowTitle(), QStringLiteral("Ulakhan"));
  EXPECT_EQ(w->TabDurum->count(), 2);
  EXPECT_EQ(w->TabDurum->tabText(0), QStringLiteral("Gönderilecekler"));
  EXPECT_EQ(w->TabDurum->tabText(1), QStringLiteral("Gönderilmişler"));
  EXPECT_EQ(w->TabDurum->currentIndex(), 0);
  // "Mesaj" is the status text before any list is opened; the F5 test expects it to stay after the
  // first open.
  EXPECT_EQ(w->statusText(), QStringLiteral("Mesaj"));
  EXPECT_EQ(w->progressText(), QStringLiteral("Gönderim Durduruldu ..."));
  EXPECT_FALSE(w->progressMarquee());
}

// A click outside the splitter's hot zone does nothing; each click at the hot zone's center
// switches the ribbon's visibility, so two clicks bring it back.
TEST_F(UiTest, splitterHotZoneHidesAndRestoresTheRibbon) {
  start();
  SplitterBar* bar = w->cxSplitter1;
  EXPECT_EQ(bar->height(), 8);
  // The center is taken from hotZone() rather than fixed, so the test follows wherever the bar
  // places the zone.
  const QPoint mid = bar->hotZone().center();
  QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(2, 4));  // outside the hot zone
  EXPECT_TRUE(w->NarvistaRibbon->isVisible());
  QTest::mouseClick(bar, Qt::LeftButton, {}, mid);
  EXPECT_FALSE(w->NarvistaRibbon->isVisible());
  QTest::mouseClick(bar, Qt::LeftButton, {}, mid);
  EXPECT_TRUE(w->NarvistaRibbon->isVisible());
}

// ---- first show ----

struct IntervalCase {
  // value is the raw text written under the interval key, accepted tells whether start takes it,
  // intervalMs is the expected timer interval, and label is the expected text of LBLSure.
  const char* value;
  bool accepted;
  int intervalMs;
  const char* label;
};

// Combines the UI fixture with a gtest parameter, so each IntervalCase runs as its own test with a
// fresh window.
class FirstShowInterval : public UiTest, public ::testing::WithParamInterface<IntervalCase> {};

// An accepted value sets the label and a timer interval of seconds times 1000; for example, "30"
// gives 30000 ms. A refused value brings up exactly one box quoting the raw text. The label then
// keeps its default, which differs from the accepted form only by the missing trailing dot.
TEST_P(FirstShowInterval, setsTimerAndLabelOrRefusesWithTheConversionError) {
  const IntervalCase c = GetParam();
  // The last two arguments supply credentials and an auto-start value of "1". That is why an
  // accepted interval also leaves btnTarama checked at the check below.
  writeSettings("[Tarama]\r\nVeritabanı Kontral Aralığı (Sn)=" + QByteArray(c.value) + "\r\n", true, "1");
  start();
  EXPECT_EQ(w->LBLSure->text(), QString::fromUtf8(c.label));
  if (c.accepted) {
    EXPECT_TRUE(modals->errors().isEmpty()) << modals->errors().join('|').toStdString();
    EXPECT_EQ(w->sender().TimerSMS.interval(), c.intervalMs);
    EXPECT_TRUE(action("btnTarama")->isChecked());
  } else {
    // Comparing the whole list proves that no second box appeared beside the conversion error.
    EXPECT_EQ(modals->errors(),
              QStringList{QStringLiteral("'%1' is not a valid integer value.").arg(QString::fromUtf8(c.value))});
    // The remaining steps are skipped: both toggles up, the scan off.
    EXPECT_FALSE(action("btnTarama")->isChecked());
    EXPECT_FALSE(action("btnStdAktif")->isChecked());
    EXPECT_FALSE(w->sender().TimerSMS.isActive());
  }
}

// "-5" is refused with the same integer message as "abc". "0" is accepted with a 0 ms interval,
// which the next test shows never scans.
INSTANTIATE_TEST_SUITE_P(Values, FirstShowInterval,
                         ::testing::Values(IntervalCase{"30", true, 30000, "Süre : 30 sn."},
                                           IntervalCase{"0", true, 0, "Süre : 0 sn."},
                                           IntervalCase{"abc", false, 0, "Süre : 30 sn"},
                                           IntervalCase{"-5", false, 0, "Süre : 30 sn"}));

// The zero interval is accepted and auto-start is on, yet the timer stays off. The unsent row
// inserted afterwards, with DURUM 0, still has DURUM 0 after the 30 ms wait, so no send ran.
TEST_F(UiTest, zeroIntervalNeverScansEvenWhenStarted) {
  writeSettings("[Tarama]\r\nVeritabanı Kontral Aralığı (Sn)=0\r\n", true, "1");
  start();
  run(QStringLiteral("INSERT INTO SMS (TEL,MESAJ,DURUM) VALUES ('555','x',0)"));
  QTest::qWait(30);
  EXPECT_FALSE(w->sender().TimerSMS.isActive());
  EXPECT_EQ(scalar(QStringLiteral("SELECT DURUM FROM SMS")).toInt(), 0);
}

// value is the text written as the auto-start setting; down is whether both toggles, the timer and
// the marquee are expected on.
struct AutoStartCase {
  const char* value;
  bool down;
};
class FirstShowAutoStart : public UiTest, public ::testing::WithParamInterface<AutoStartCase> {};

// Only the exact text "1" starts the scan: "yes", "0" and an empty value all leave it stopped. All
// five indicators must agree in each case.
TEST_P(FirstShowAutoStart, onlyExactlyOneStartsTheScan) {
  // The empty first argument adds no extra section, while the credentials are written, so only the
  // auto-start value varies.
  writeSettings({}, true, GetParam().value);
  start();
  EXPECT_EQ(action("btnStdAktif")->isChecked(), GetParam().down);
  EXPECT_EQ(action("btnTarama")->isChecked(), GetParam().down);
  EXPECT_EQ(w->sender().TimerSMS.isActive(), GetParam().down);
  EXPECT_EQ(w->progressMarquee(), GetParam().down);
  EXPECT_EQ(w->progressText(), GetParam().down ? QStringLiteral("Gönderim Aktif ...")
                                               : QStringLiteral("Gönderim Durduruldu ..."));
}

INSTANTIATE_TEST_SUITE_P(Values, FirstShowAutoStart,
                         ::testing::Values(AutoStartCase{"1", true}, AutoStartCase{"yes", false},
                                           AutoStartCase{"0", false}, AutoStartCase{"", false}));

// Without credentials, an auto-start of "1" gives a single error box asking for the provider's
// username and password. The scan stays off, and the window is still shown rather than closed.
TEST_F(UiTest, missingCredentialsRefuseTheAutomaticStart) {
  writeSettings({}, false, "1");
  start();
  EXPECT_EQ(modals->errors(), QStringList{QStringLiteral(
                                  "Lütfen Önce Genel Ayarlarda SMS Sağlayacınızın Username ve Password "
                                  "alanlarını doldurunuz.")});
  EXPECT_FALSE(w->sender().TimerSMS.isActive());
  EXPECT_TRUE(w->isVisible());
}

// ---- close ----

TEST_F(UiTest, closeAsksAndOnlyYesEnds) {
  // F11 and a plain close() ask the same question; No, Cancel and Escape each keep the window
  // open, and only Yes closes it.
  start();
  // The answer is queued before the key, because the question is asked inside the key handling and
  // would otherwise find no scripted reply.
  modals->thenButton(QMessageBox::No);
  key(Qt::Key_F11);
  EXPECT_TRUE(w->isVisible());
  modals->thenButton(QMessageBox::Cancel);
  w->close();
  EXPECT_TRUE(w->isVisible());
  ASSERT_EQ(modals->questions(), (QStringList{"Program kapatılacak ; Emin misiniz ?",
                                              "Program kapatılacak ; Emin misiniz ?"}));
  // The last shown box offers Yes, No and Cancel and carries the window title as its caption.
  const ShownModal& q = modals->shown.back();
  EXPECT_EQ(q.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  EXPECT_EQ(q.title, w->windowTitle());
  // Escape on a box that has a Cancel button acts as Cancel in QMessageBox, so the window must
  // stay open.
  modals->then([](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); });
  w->close();
  EXPECT_TRUE(w->isVisible());
  modals->thenButton(QMessageBox::Yes);
  w->close();
  EXPECT_FALSE(w->isVisible());
  // allAnswered confirms that every queued reply was used, so no dialog was skipped.
  EXPECT_TRUE(modals->allAnswered());
  w.reset();  // closed already
}

// ---- commands ----

TEST_F(UiTest, f5ReopensTheListOfTheSelectedTab) {
  // start() leaves the list closed. F5 opens the first tab, which shows only rows with DURUM 0: of
  // the four inserted rows, '1' and '4' match, hence the count of two. The status text is left as
  // it was.
  start();
  run(QStringLiteral("INSERT INTO SMS (TEL,MESAJ,DURUM) VALUES ('1','a',0),('2','b',1),('3','c',2),('4','d',0)"));
  EXPECT_FALSE(dm->tSMS.active());
  key(Qt::Key_F5);
  ASSERT_TRUE(dm->tSMS.active());
  EXPECT_EQ(dm->tSMS.recordCount(), 2);
  EXPECT_EQ(w->dbg->model()->rowCount(), 2);
  EXPECT_EQ(w->statusText(), QStringLiteral("Mesaj"));
}

// With the scan running from auto-start, F2 stops it and puts the dataset in Insert. Ctrl+F2 then
// posts the row, returns to Browse, and the row reaches the table.
TEST_F(UiTest, f2StopsSendingAndStartsANewRowThatCtrlF2Saves) {
  writeSettings({}, true, "1");
  start();
  ASSERT_TRUE(action("btnTarama")->isChecked());
  key(Qt::Key_F2);
  EXPECT_FALSE(action("btnTarama")->isChecked());
  EXPECT_FALSE(w->sender().TimerSMS.isActive());
  ASSERT_EQ(dm->tSMS.state(), Dataset::State::Insert);
  dm->tSMS.setValue(QStringLiteral("TEL"), QStringLiteral("5551234"));
  dm->tSMS.setValue(QStringLiteral("DURUM"), 0);
  key(Qt::Key_F2, Qt::ControlModifier);
  EXPECT_EQ(dm->tSMS.state(), Dataset::State::Browse);
  EXPECT_EQ(scalar(QStringLiteral("SELECT TEL FROM SMS")).toString(), QStringLiteral("5551234"));
}

// Saving with no list open cannot post anything and is reported in exactly one error box.
TEST_F(UiTest, ctrlF2WithTheListClosedShowsTheErrorBox) {
  start();
  key(Qt::Key_F2, Qt::ControlModifier);
  EXPECT_EQ(modals->errors().size(), 1);
}

// F4 belongs to a hidden command and leaves the status untouched. F3 runs one scan; with an empty
// table it reports in the status bar and shows no dialog of any kind.
TEST_F(UiTest, f3RunsOneScanAndHiddenF4DoesNothing) {
  start();
  key(Qt::Key_F4);
  EXPECT_EQ(w->statusText(), QStringLiteral("Mesaj"));
  key(Qt::Key_F3);
  EXPECT_TRUE(w->statusText().endsWith(QStringLiteral(" : Gönderilecek Kayıt Bulunumadı")))
      << w->statusText().toStdString();
  EXPECT_TRUE(modals->shown.isEmpty());
}

// Each trigger of the start/stop action switches the timer, the progress marquee and the progress
// text together.
TEST_F(UiTest, startStopButtonStartsAndStopsTheScan) {
  start();
  action("btnTarama")->trigger();
  EXPECT_TRUE(w->sender().TimerSMS.isActive());
  EXPECT_TRUE(w->progressMarquee());
  EXPECT_EQ(w->progressText(), QStringLiteral("Gönderim Aktif ..."));
  action("btnTarama")->trigger();
  EXPECT_FALSE(w->sender().TimerSMS.isActive());
  EXPECT_FALSE(w->progressMarquee());
}

TEST_F(UiTest, statusCheckButtonReachesTheCheck) {
  // The Firma value is written before start so that the window reads it at start-up. The table is
  // dropped afterwards, so the check's query fails.
  WriteIniValue(settingsFilePath(), ini::Firma, QStringLiteral("2"));
  start();
  run(QStringLiteral("DROP TABLE SMS"));
  action("dxBarButton2")->trigger();
  EXPECT_EQ(modals->errors().size(), 1);  // the check's query meets the missing table
}

// The starter override records the program and its arguments instead of launching a process, and
// returns true as a successful start. It is cleared right after the trigger.
TEST_F(UiTest, settingsCommandOpensTheSettingsFileInTheEditor) {
  QStringList started;
  launcher::setStarterOverride([&](const QString& program, const QStringList& args) {
    started << program << args;
    return true;
  });
  start();
  action("SBAyar")->trigger();
  launcher::setStarterOverride({});
  ASSERT_FALSE(started.isEmpty());
  // The last recorded argument must be the settings file path, whatever editor program is chosen.
  EXPECT_TRUE(started.last().endsWith(QStringLiteral("Ulakhan.Ini"))) << started.join(' ').toStdString();
}

// The connection dialog writes its text whichever button closes it. A reject with an empty field
// leaves the old value; typing and then Cancel still stores the typed string.
TEST_F(UiTest, connectionDialogStoresTheTextWhicheverButtonClosedIt) {
  start();
  const QString before = setting(ini::ConnectionStr);
  modals->thenReject();  // closed with nothing typed
  action("sbOtelBaglanti")->trigger();
  EXPECT_EQ(setting(ini::ConnectionStr), before);
  modals->then([](QDialog& d) {
    // The field opens empty and masked, so the stored connection string is neither prefilled nor
    // shown.
    EXPECT_EQ(d.findChild<QLineEdit*>("EditConnection")->text(), QString());
    EXPECT_EQ(d.findChild<QLineEdit*>("EditConnection")->echoMode(), QLineEdit::Password);
    typeInto(d.findChild<QLineEdit*>("EditConnection"), "Provider=SQLite;Data Source=other.db");
    d.reject();  // Cancel
  });
  action("sbOtelBaglanti")->trigger();
  EXPECT_EQ(setting(ini::ConnectionStr), QStringLiteral("Provider=SQLite;Data Source=other.db"));
  EXPECT_EQ(modals->count(QStringLiteral("ConnectionDialog")), 2);
}

// The jobs command opens its dialog once and also opens the jobs dataset.
TEST_F(UiTest, jobsCommandOpensTheJobsEditor) {
  start();
  action("sbGorevler")->trigger();
  EXPECT_EQ(modals->count(QStringLiteral("FSMSGOREV")), 1);
  EXPECT_TRUE(dm->tSMSJOBS.active());
}

// The start-up switch writes "1" when checked and "0" when unchecked, and never starts or stops
// the timer itself.
TEST_F(UiTest, startUpSwitchWritesOneOrZeroAndLeavesSendingAlone) {
  start();
  action("btnStdAktif")->trigger();
  EXPECT_EQ(setting(ini::TaramaOtomatikAktif), QStringLiteral("1"));
  EXPECT_FALSE(w->sender().TimerSMS.isActive());
  action("btnStdAktif")->trigger();
  EXPECT_EQ(setting(ini::TaramaOtomatikAktif), QStringLiteral("0"));
}

// The switch starts checked, so the first trigger writes "0" and the second writes "1". The skin
// in use stays the same, because the switch only affects later starts.
TEST_F(UiTest, dailyThemeSwitchWritesZeroThenOneWithoutChangingTheSkin) {
  start();
  const QString skin = w->Skin.skinName();
  action("cbTema")->trigger();
  EXPECT_EQ(setting(ini::HergunFarkliTema), QStringLiteral("0"));
  action("cbTema")->trigger();
  EXPECT_EQ(setting(ini::HergunFarkliTema), QStringLiteral("1"));
  EXPECT_EQ(w->Skin.skinName(), skin);
}

TEST_F(UiTest, themeBoxAppliesAKnownSkinAndKeepsTheCurrentOneForAnUnknownName) {
  start();
  // textActivated is emitted by hand, because QComboBox emits it only on user interaction, not on
  // setCurrentText.
  auto choose = [&](const QString& name) {
    w->mnuSkins->setCurrentText(name);
    emit w->mnuSkins->textActivated(name);
  };
  choose(QStringLiteral("Black"));
  EXPECT_EQ(w->Skin.skinName(), QStringLiteral("Black"));
  EXPECT_EQ(w->NarvistaRibbon->colorSchemeName(), QStringLiteral("Black"));
  EXPECT_EQ(setting(ini::Tema), QStringLiteral("Black"));
  // Applying a skin also replaces the application palette with the skin's color table.
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), Skins::colors("Black").window);
  // An unknown name changes neither the skin nor the stored theme.
  choose(QStringLiteral("No Such Skin"));
  EXPECT_EQ(w->Skin.skinName(), QStringLiteral("Black"));
  EXPECT_EQ(setting(ini::Tema), QStringLiteral("Black"));
}

// The box is editable: text typed into its line edit and confirmed with Return is applied like a
// chosen entry.
TEST_F(UiTest, themeNameTypedIntoTheBoxIsAppliedOnEnter) {
  start();
  auto type = [&](const char* name) {
    w->mnuSkins->lineEdit()->selectAll();
    QTest::keyClicks(w->mnuSkins->lineEdit(), name);
    QTest::keyClick(w->mnuSkins->lineEdit(), Qt::Key_Return);
  };
  type("Black");
  EXPECT_EQ(w->Skin.skinName(), QStringLiteral("Black"));
  EXPECT_EQ(setting(ini::Tema), QStringLiteral("Black"));
  // The file is changed behind the window's back, so the later check proves that the window itself
  // wrote the stored value.
  WriteIniValue(settingsFilePath(), ini::Tema, QStringLiteral("Lilian"));
  type("No Such Skin");  // the skin in effect is what gets stored
  EXPECT_EQ(w->Skin.skinName(), QStringLiteral("Black"));
  EXPECT_EQ(setting(ini::Tema), QStringLiteral("Black"));
}

// With the daily switch off, the stored theme is applied at start and shown in the box and the
// ribbon's color scheme.
TEST_F(UiTest, storedThemeIsAppliedWhenTheDailySwitchIsOff) {
  writeSettings("[Gorunum]\r\nTema=Lilian\r\nHergun farkli Tema=0\r\n");
  start();
  EXPECT_EQ(w->Skin.skinName(), QStringLiteral("Lilian"));
  EXPECT_EQ(w->mnuSkins->currentText(), QStringLiteral("Lilian"));
  EXPECT_EQ(w->NarvistaRibbon->colorSchemeName(), QStringLiteral("Lilian"));
}

TEST_F(UiTest, dailyThemeTakesTheSkinOfTheDayNumber) {
  // 2026-01-01 is day 46023 of the 1899-12-30 count.
  Clock::setNowOverride([] { return QDateTime(QDate(2026, 1, 1), QTime(12, 0)); });
  start();
  const QStringList names = Skins::names();
  // The skin is chosen as the day number modulo the length of the skin list; the combo box lists
  // every skin in the same list.
  EXPECT_EQ(w->Skin.skinName(), names.at(46023 % names.size()));
  EXPECT_TRUE(action("cbTema")->isChecked());
  EXPECT_EQ(w->mnuSkins->count(), names.size());
}

// ---- list tabs and grid ----

TEST_F(UiTest, tabChangeIsRefusedWhileSending) {
  // With the scan running, a tab change is undone: the index returns to 0, the status bar asks to
  // stop first, and no list is opened.
  writeSettings({}, true, "1");
  start();
  w->TabDurum->setCurrentIndex(1);
  EXPECT_EQ(w->TabDurum->currentIndex(), 0);
  EXPECT_EQ(w->statusText(), QStringLiteral("Önce Taramayı Durdurunuz !"));
  EXPECT_FALSE(dm->tSMS.active());
}

// Tab 1 shows rows with DURUM 1 (two of the four) and tab 0 shows DURUM 0 (one). The DURUM 2 row
// appears on neither. The wait cursor is removed after each open.
TEST_F(UiTest, tabChangeShowsItsTextAndTheRowsOfThatTab) {
  start();
  run(QStringLiteral("INSERT INTO SMS (TEL,MESAJ,DURUM) VALUES ('1','a',0),('2','b',1),('3','c',1),('4','d',2)"));
  w->TabDurum->setCurrentIndex(1);
  EXPECT_TRUE(w->statusText().startsWith(QStringLiteral("Arşiv Açıldı : 2 "))) << w->statusText().toStdString();
  EXPECT_EQ(dm->tSMS.recordCount(), 2);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  w->TabDurum->setCurrentIndex(0);
  EXPECT_EQ(w->statusText(), QStringLiteral("Yeni Eklenen SMS Listesi Açıldı ..."));
  EXPECT_EQ(dm->tSMS.recordCount(), 1);
}

// A cell still being typed into a new row is saved by F5 with the rest of the row, unsent.
// The window reads the appearance and authorization keys but never writes their defaults:
// the file keeps the order of first use, without "Gorunum" or "Yetki".
TEST_F(UiTest, startAndTheDefinitionsTabWriteNoAppearanceOrAuthorizationDefaults) {
  // Switching the ribbon to its definitions tab must not write defaults either; only [Tarama] is
  // written after this start.
  start();
  w->NarvistaRibbon->setCurrentIndex(1);
  const QString file = rawSettings();
  EXPECT_FALSE(file.contains(QStringLiteral("[Gorunum]"))) << file.toStdString();
  EXPECT_FALSE(file.contains(QStringLiteral("[Yetki]"))) << file.toStdString();
  EXPECT_TRUE(file.contains(QStringLiteral("[Tarama]")));
}

// Insert on an empty list adds row 0. The text left in the open editor is not yet committed, and
// the second F5 posts it with the rest of the row as an unsent row with DURUM 0.
TEST_F(UiTest, f5SavesTheRowBeingTypedIntoTheList) {
  start();
  key(Qt::Key_F5);
  w->dbg->setFocus();
  QTest::keyClick(w->dbg, Qt::Key_Insert);
  QAbstractItemModel* m = w->dbg->model();
  const QModelIndex cell = m->index(0, dm->tSMS.fieldIndex(QStringLiteral("MESAJ")));
  w->dbg->setCurrentIndex(cell);
  w->dbg->edit(cell);
  auto* editor = w->dbg->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->setText(QStringLiteral("elle yazıldı"));
  key(Qt::Key_F5);
  EXPECT_TRUE(modals->errors().isEmpty());
  EXPECT_EQ(scalar(QStringLiteral("SELECT MESAJ || '/' || DURUM FROM SMS")).toString(),
            QStringLiteral("elle yazıldı/0"));
  EXPECT_EQ(m->rowCount(), 1);
}

// The trigger makes every insert fail, so the tab change cannot post the new row. It shows one
// error quoting the database message, keeps tab 0, and leaves the row in Insert with its typed
// value.
TEST_F(UiTest, tabChangeWithARowThatCannotBeSavedKeepsTheListAndSaysWhy) {
  start();
  run(QStringLiteral("CREATE TRIGGER no_insert BEFORE INSERT ON SMS BEGIN SELECT RAISE(ABORT,'kilitli'); END"));
  key(Qt::Key_F5);
  dm->tSMS.append();
  dm->tSMS.setValue(QStringLiteral("MESAJ"), QStringLiteral("yazılan"));
  w->TabDurum->setCurrentIndex(1);
  ASSERT_EQ(modals->errors().size(), 1);
  EXPECT_TRUE(modals->errors().first().contains(QStringLiteral("liste yenilenmedi")));
  EXPECT_TRUE(modals->errors().first().contains(QStringLiteral("kilitli")));
  EXPECT_EQ(w->TabDurum->currentIndex(), 0);
  EXPECT_EQ(dm->tSMS.state(), Dataset::State::Insert);
  EXPECT_EQ(dm->tSMS.text(QStringLiteral("MESAJ")), QStringLiteral("yazılan"));
}

// The grid takes its column list from the first open. A column added to the table later is present
// in the dataset but hidden in the grid, while TEL stays visible.
TEST_F(UiTest, gridColumnsComeFromTheFirstOpenAndStay) {
  start();
  EXPECT_EQ(w->dbg->model()->rowCount(), 0);
  key(Qt::Key_F5);
  const QStringList first = w->dbg->keptColumns();
  EXPECT_TRUE(first.contains(QStringLiteral("TEL")));
  run(QStringLiteral("ALTER TABLE SMS ADD COLUMN EXTRA int"));
  key(Qt::Key_F5);
  EXPECT_EQ(w->dbg->keptColumns(), first);
  const int extra = dm->tSMS.fieldIndex(QStringLiteral("EXTRA"));
  ASSERT_GE(extra, 0);
  EXPECT_TRUE(w->dbg->isColumnHidden(extra));
  EXPECT_FALSE(w->dbg->isColumnHidden(dm->tSMS.fieldIndex(QStringLiteral("TEL"))));
}

// Filter editors appear only while the filter action is checked. Typing "MERH" leaves only
// 'merhaba', so the match ignores case. Hiding the row clears its effect after the debounce.
TEST_F(UiTest, filterButtonShowsAndHidesTheFilterRowWhichFilters) {
  start();
  run(QStringLiteral("INSERT INTO SMS (TEL,MESAJ,DURUM) VALUES ('5551','merhaba',0),('5552','iyi günler',0)"));
  key(Qt::Key_F5);
  FilterHeader* header = w->dbg->filterHeader();
  const int msg = dm->tSMS.fieldIndex(QStringLiteral("MESAJ"));
  EXPECT_FALSE(header->filtersVisible());
  action("btnfilitre")->trigger();
  EXPECT_TRUE(header->filtersVisible());
  QLineEdit* edit = header->filterEditor(msg);
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(edit->isVisible());
  QTest::keyClicks(edit, "MERH");
  EXPECT_EQ(w->dbg->model()->rowCount(), 2);  // debounced
  QTRY_COMPARE_WITH_TIMEOUT(w->dbg->model()->rowCount(), 1, 2000);
  action("btnfilitre")->trigger();
  EXPECT_FALSE(header->filtersVisible());
  EXPECT_FALSE(edit->isVisible());
  QTRY_COMPARE_WITH_TIMEOUT(w->dbg->model()->rowCount(), 2, 2000);  // a hidden filter row filters nothing
}

// Each Delete asks a question: No keeps both rows and Yes deletes the selected one.
TEST_F(UiTest, deleteKeyAsksAndDeletesOnlyOnYes) {
  start();
  run(QStringLiteral("INSERT INTO SMS (TEL,MESAJ,DURUM) VALUES ('1','a',0),('2','b',0)"));
  key(Qt::Key_F5);
  w->dbg->setFocus();
  w->dbg->selectRow(0);
  modals->thenButton(QMessageBox::No);
  QTest::keyClick(w->dbg, Qt::Key_Delete);
  EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM SMS")).toInt(), 2);
  modals->thenButton(QMessageBox::Yes);
  QTest::keyClick(w->dbg, Qt::Key_Delete);
  EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM SMS")).toInt(), 1);
  EXPECT_EQ(modals->questions().size(), 2);
}

// For a new row, untyped or typed, Delete with Yes only cancels the insert. The dataset returns to
// Browse, two rows remain, and the table still holds a and b with nothing posted or removed.
TEST_F(UiTest, deletingTheRowBeingInsertedDropsOnlyThatRow) {
  start();
  run(QStringLiteral("INSERT INTO SMS (TEL,MESAJ,DURUM) VALUES ('1','a',0),('2','b',0)"));
  key(Qt::Key_F5);
  QAbstractItemModel* m = w->dbg->model();
  const int mesaj = dm->tSMS.fieldIndex(QStringLiteral("MESAJ"));
  for (const bool typed : {false, true}) {
    w->dbg->setFocus();
    QTest::keyClick(w->dbg, Qt::Key_Insert);
    if (typed) {
      ASSERT_TRUE(m->setData(m->index(2, mesaj), QStringLiteral("yeni")));
    }
    w->dbg->selectRow(2);
    modals->thenButton(QMessageBox::Yes);
    QTest::keyClick(w->dbg, Qt::Key_Delete);
    EXPECT_EQ(dm->tSMS.state(), Dataset::State::Browse) << typed;
    EXPECT_EQ(m->rowCount(), 2) << typed;
    EXPECT_EQ(scalar(QStringLiteral("SELECT GROUP_CONCAT(MESAJ) FROM SMS")).toString(), QStringLiteral("a,b"))
        << typed;
  }
  EXPECT_TRUE(modals->errors().isEmpty());
}

// The dataset's record number drives the grid's current row, and it counts from zero: setRecNo(2)
// selects the third row.
TEST_F(UiTest, currentRowFollowsTheDataset) {
  start();
  run(QStringLiteral("INSERT INTO SMS (TEL,MESAJ,DURUM) VALUES ('1','a',0),('2','b',0),('3','c',0)"));
  key(Qt::Key_F5);
  dm->tSMS.setRecNo(2);
  EXPECT_EQ(w->dbg->currentIndex().row(), 2);
  dm->tSMS.first();
  EXPECT_EQ(w->dbg->currentIndex().row(), 0);
}

// setData on the grid's model writes straight to the table with no separate save step; Insert adds
// a second row in Insert state.
TEST_F(UiTest, gridEditsInPlaceAndInsertKeyStartsANewRow) {
  start();
  run(QStringLiteral("INSERT INTO SMS (TEL,MESAJ,DURUM) VALUES ('1','a',0)"));
  key(Qt::Key_F5);
  QAbstractItemModel* m = w->dbg->model();
  const int tel = dm->tSMS.fieldIndex(QStringLiteral("TEL"));
  ASSERT_TRUE(m->setData(m->index(0, tel), QStringLiteral("5559")));
  EXPECT_EQ(scalar(QStringLiteral("SELECT TEL FROM SMS")).toString(), QStringLiteral("5559"));
  w->dbg->setFocus();
  QTest::keyClick(w->dbg, Qt::Key_Insert);
  EXPECT_EQ(dm->tSMS.state(), Dataset::State::Insert);
  EXPECT_EQ(m->rowCount(), 2);
}

// The update trigger refuses the edit. The commit is queued, so the error is awaited. The row
// stays in Edit with the typed text shown until Escape cancels it, restores 'a', and leaves the
// table unchanged.
TEST_F(UiTest, gridEditTheDatabaseRefusesStaysInTheRowUntilEscape) {
  start();
  run(QStringLiteral("INSERT INTO SMS (TEL,MESAJ,DURUM) VALUES ('1','a',0)"));
  run(QStringLiteral("CREATE TRIGGER no_update BEFORE UPDATE ON SMS BEGIN SELECT RAISE(ABORT,'kilitli'); END"));
  key(Qt::Key_F5);
  QAbstractItemModel* m = w->dbg->model();
  const QModelIndex cell = m->index(0, dm->tSMS.fieldIndex(QStringLiteral("MESAJ")));
  w->dbg->setFocus();
  w->dbg->setCurrentIndex(cell);
  w->dbg->edit(cell);
  auto* editor = w->dbg->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->setText(QStringLiteral("yeni"));
  QTest::keyClick(editor, Qt::Key_Return);  // the delegate commits in a queued call
  QTRY_COMPARE_WITH_TIMEOUT(modals->errors().size(), 1, 2000);
  EXPECT_TRUE(modals->errors().first().contains(QStringLiteral("kilitli")));
  EXPECT_EQ(dm->tSMS.state(), Dataset::State::Edit);
  EXPECT_EQ(m->data(cell).toString(), QStringLiteral("yeni"));
  QTest::keyClick(w->dbg, Qt::Key_Escape);
  EXPECT_EQ(dm->tSMS.state(), Dataset::State::Browse);
  EXPECT_EQ(m->data(cell).toString(), QStringLiteral("a"));
  EXPECT_EQ(scalar(QStringLiteral("SELECT MESAJ FROM SMS")).toString(), QStringLiteral("a"));
}

TEST_F(UiTest, hotKeyRestoresAndRaisesTheWindow) {
  start();
#ifdef Q_OS_WIN
  EXPECT_NE(w->hotkey_id, 0);  // Windows registers the key whatever the screen
#else
  EXPECT_EQ(w->hotkey_id, 0);  // no X display here: no key, and no complaint
#endif
  EXPECT_TRUE(modals->errors().isEmpty());
  w->showMinimized();
  // hotKeyPressed is called directly, so the restore is checked on every platform whether or not a
  // key was registered.
  w->hotKeyPressed();
  EXPECT_FALSE(w->isMinimized());
  EXPECT_TRUE(w->isVisible());
}

// The action's text gains two spaces when running, and its icon text splits over two lines for the
// ribbon button.
TEST_F(UiTest, startStopCaptionFollowsTheScanState) {
  start();
  EXPECT_EQ(action("btnTarama")->text(), QStringLiteral("Gönderimi Başlat"));
  action("btnTarama")->trigger();
  EXPECT_EQ(action("btnTarama")->text(), QStringLiteral("Gönderimi  Durdur"));
  EXPECT_EQ(action("btnTarama")->iconText(), QStringLiteral("Gönderimi\nDurdur"));
}

// With the table dropped and a 1 ms interval, the first tick fails. Its error names the table, and
// the timer keeps running; the last trigger stops it so it cannot keep failing after the test.
TEST_F(UiTest, anErrorInATickGoesToTheErrorBoxAndTheTimerRunsOn) {
  start();
  run(QStringLiteral("DROP TABLE SMS"));
  w->sender().TimerSMS.setInterval(1);
  action("btnTarama")->trigger();
  QTRY_VERIFY_WITH_TIMEOUT(!modals->errors().isEmpty(), 2000);
  EXPECT_TRUE(modals->errors().first().contains(QStringLiteral("SMS"))) << modals->errors().first().toStdString();
  EXPECT_TRUE(w->sender().TimerSMS.isActive());
  action("btnTarama")->trigger();
}

namespace {
// A widget whose mouse press throws, used to reach the guard that catches exceptions at event
// dispatch.
class Throwing final : public QWidget {
 protected:
  void mousePressEvent(QMouseEvent*) override { throw std::runtime_error("kaput"); }
};
}  // namespace

// No window fixture: a bare ModalScript records the box. The exception text "kaput" is shown as
// "kaput." in a critical box with only OK, and the click returns normally.
TEST(GuardTest, anExceptionFromAnyEventHandlerIsShownAndStopsAtTheLoop) {
  ModalScript modals;
  Throwing t;
  t.resize(50, 50);
  t.show();
  QTest::mouseClick(&t, Qt::LeftButton);
  EXPECT_EQ(modals.errors(), QStringList{QStringLiteral("kaput.")});
  ASSERT_EQ(modals.shown.size(), 1);
  EXPECT_EQ(modals.shown[0].icon, QMessageBox::Critical);
  EXPECT_EQ(modals.shown[0].buttons, QMessageBox::Ok);
}

TEST_F(UiTest, columnChooserHidesAndShowsColumnsAcrossReopens) {
  start();
  key(Qt::Key_F5);
  const int tel = dm->tSMS.fieldIndex(QStringLiteral("TEL"));
  // The caller owns the returned menu, so unique_ptr deletes it at the end of the test.
  std::unique_ptr<QMenu> menu(w->dbg->columnChooser());
  QAction* telEntry = nullptr;
  for (QAction* a : menu->actions())
    if (a->text() == QStringLiteral("TEL")) telEntry = a;
  ASSERT_NE(telEntry, nullptr);
  // There is one entry per kept column, and each entry is checked while its column is shown.
  EXPECT_EQ(menu->actions().size(), w->dbg->keptColumns().size());
  EXPECT_TRUE(telEntry->isChecked());
  telEntry->trigger();
  EXPECT_TRUE(w->dbg->isColumnHidden(tel));
  // The hidden state survives a reopen, and the same menu entry still controls the column
  // afterwards.
  key(Qt::Key_F5);
  EXPECT_TRUE(w->dbg->isColumnHidden(tel));
  telEntry->trigger();
  EXPECT_FALSE(w->dbg->isColumnHidden(tel));
}

// A real click on the archive tab while sending leaves tab 0 selected with the warning. After
// stopping, the same click selects the tab and opens the archive.
TEST_F(UiTest, aClickOnTheOtherListTabWhileSendingNeverSelectsIt) {
  writeSettings({}, true, "1");
  start();
  QTabBar* bar = w->TabDurum;
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
  EXPECT_EQ(bar->currentIndex(), 0);
  EXPECT_EQ(w->statusText(), QStringLiteral("Önce Taramayı Durdurunuz !"));
  action("btnTarama")->trigger();  // stop
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
  EXPECT_EQ(bar->currentIndex(), 1);
  EXPECT_TRUE(w->statusText().startsWith(QStringLiteral("Arşiv Açıldı"))) << w->statusText().toStdString();
  EXPECT_TRUE(dm->tSMS.active());
}
