// The main window as an operator reads it all day: list columns, status bar, skins, Qt's own
// texts in Turkish, the filter row's Turkish letters, and the boxes that explain a refusal.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include "UiFixture.h"
#include "ui/Guard.h"
#include "ui/Icons.h"
#include "ui/QueueGrid.h"
#include "ui/Ribbon.h"
#include "ui/Skins.h"
#include "ui/StatusPanels.h"
#include "ui/TFSifreSor.h"

namespace {

const char* const kLongMessage =
    "Sayın misafirimiz, 214 numaralı odanızın çıkış saati yarın 12:00'dir. Havalimanı "
    "transferiniz için lütfen resepsiyonla görüşünüz. İyi yolculuklar dileriz.";

class ReadableWindow : public UiTest {
 protected:
  void queue(int rows) {
    QSqlQuery q(dm->DB());
    ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO SMS (TEL,MESAJ,DURUM,SONUC) VALUES (?,?,0,'')")));
    for (int i = 0; i < rows; ++i) {
      q.addBindValue(QStringLiteral("0532%1").arg(1000000 + i));
      q.addBindValue(QString::fromUtf8(kLongMessage));
      ASSERT_TRUE(q.exec());
    }
  }
  int column(const char* name) { return dm->tSMS.fieldIndex(QString::fromLatin1(name)); }
  QHeaderView* header() { return w->dbg->horizontalHeader(); }
  // Drags the right edge of a column's label by dx pixels, as the operator does.
  void dragColumnEdge(int c, int dx) {
    QWidget* vp = header()->viewport();
    const int edge = header()->sectionViewportPosition(c) + header()->sectionSize(c) - 1;
    const QPoint from(edge, header()->height() / 2);
    QTest::mousePress(vp, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(dx, 0)), vp->mapToGlobal(QPointF(from + QPoint(dx, 0))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, from + QPoint(dx, 0));
  }
};

// ---- list columns ----

TEST_F(ReadableWindow, columnsFitTheirLabelsAndContentAndTheMessageTakesTheRoom) {
  start();
  queue(3);
  key(Qt::Key_F5);
  QueueGrid* g = w->dbg;
  QHeaderView* h = header();
  const QFontMetrics fm(h->font());
  int others = 0;
  for (int c = 0; c < h->count(); ++c) {
    if (h->isSectionHidden(c)) continue;
    const QString label = g->model()->headerData(c, Qt::Horizontal).toString();
    SCOPED_TRACE(label.toStdString());
    EXPECT_GE(h->sectionSize(c), fm.horizontalAdvance(label)) << "label cut";
    if (c != column("MESAJ")) others += h->sectionSize(c);
  }
  EXPECT_GE(h->sectionSize(column("TEL")), QFontMetrics(g->font()).horizontalAdvance("05321000000"));
  const int room = g->viewport()->width();
  EXPECT_EQ(h->sectionSize(column("MESAJ")), std::max(room - others, room * 3 / 5));
  EXPECT_EQ(h->sectionResizeMode(column("MESAJ")), QHeaderView::Interactive);
  // The whole text is the cell's tooltip.
  const QModelIndex cell = g->model()->index(0, column("MESAJ"));
  EXPECT_EQ(g->model()->data(cell, Qt::ToolTipRole).toString(), QString::fromUtf8(kLongMessage));
  EXPECT_FALSE(g->model()->data(g->model()->index(0, column("SONUC")), Qt::ToolTipRole).isValid());
}

TEST_F(ReadableWindow, draggedWidthsAreKeptPerTabAcrossScansAndRestarts) {
  start();
  queue(2);
  run(QStringLiteral("INSERT INTO SMS (TEL,MESAJ,DURUM) VALUES ('1','gönderildi',1)"));
  key(Qt::Key_F5);
  const int tel = column("TEL");
  const int before = header()->sectionSize(tel);
  dragColumnEdge(tel, 60);
  EXPECT_EQ(header()->sectionSize(tel), before + 60);
  key(Qt::Key_F5);  // a reopen keeps it
  EXPECT_EQ(header()->sectionSize(tel), before + 60);
  QTRY_COMPARE_WITH_TIMEOUT(setting(ini::KolonlarGonderilecekler), QStringLiteral("TEL=%1").arg(before + 60), 3000);

  // The other tab has widths of its own: fitted to its rows until dragged.
  w->TabDurum->setCurrentIndex(1);
  const int archive = header()->sectionSize(tel);
  EXPECT_NE(archive, before + 60);
  dragColumnEdge(tel, 20);
  w->TabDurum->setCurrentIndex(0);  // a pending write of the tab left is not lost
  EXPECT_EQ(setting(ini::KolonlarGonderilmisler), QStringLiteral("TEL=%1").arg(archive + 20));
  EXPECT_EQ(header()->sectionSize(tel), before + 60);

  // The next run starts with them.
  modals->thenButton(QMessageBox::Yes);
  w->close();
  w.reset();
  dm.reset();
  start();
  key(Qt::Key_F5);
  EXPECT_EQ(header()->sectionSize(column("TEL")), before + 60);
}

TEST(ColumnWidthsText, readsPairsAndSkipsWhatIsMalformed) {
  EXPECT_EQ(parseColumnWidths("TEL=120, mesaj = 300 ,X=,=5,Y=abc,Z=-4,W=99999"),
            (QMap<QString, int>{{"TEL", 120}, {"MESAJ", 300}}));
  EXPECT_EQ(formatColumnWidths({{"TEL", 120}, {"SONUC", 80}}), QStringLiteral("SONUC=80,TEL=120"));
  EXPECT_TRUE(parseColumnWidths(QString()).isEmpty());
}

// ---- filter row ----

TEST(FilterFold, turkishIsAreOneLetterAndCaseIsFolded) {
  struct {
    const char* typed;
    const char* text;
    bool found;
  } cases[] = {
      {"KAPALI", "Resepsiyon kapalı", true},
      {"SAYIN", "Sayın misafirimiz", true},
      {"sayın", "SAYIN MİSAFİRİMİZ", true},
      {"İSTANBUL", "istanbul", true},
      {"istanbul", "İSTANBUL", true},
      {"ÇIKIŞ", "çıkış saatiniz", true},
      {"ğüşöç", "ĞÜŞÖÇ", true},
      {"kapalı", "kapanış", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(foldForFilter(QString::fromUtf8(c.text)).contains(foldForFilter(QString::fromUtf8(c.typed))), c.found)
        << c.typed << " in " << c.text;
}

TEST_F(ReadableWindow, filterRowFindsTurkishTextTypedInCapitals) {
  start();
  run(QStringLiteral("INSERT INTO SMS (TEL,MESAJ,DURUM) VALUES ('1','Sayın misafirimiz',0),"
                     "('2','Resepsiyon kapalı',0),('3','Hoş geldiniz',0)"));
  key(Qt::Key_F5);
  action("btnfilitre")->trigger();
  QLineEdit* edit = w->dbg->filterHeader()->filterEditor(column("MESAJ"));
  ASSERT_NE(edit, nullptr);
  typeInto(edit, QStringLiteral("KAPALI"));
  QTRY_COMPARE_WITH_TIMEOUT(w->dbg->model()->rowCount(), 1, 2000);
  edit->clear();
  typeInto(edit, QStringLiteral("SAYIN"));
  QTRY_COMPARE_WITH_TIMEOUT(w->dbg->model()->data(w->dbg->model()->index(0, column("TEL"))).toString(),
                            QStringLiteral("1"), 2000);
  EXPECT_EQ(w->dbg->model()->rowCount(), 1);
}

TEST_F(ReadableWindow, filterBoxesAreMadeOnceAndKeepTheirTextsAcrossScans) {
  start();
  key(Qt::Key_F5);
  EXPECT_TRUE(w->dbg->filterHeader()->findChildren<QLineEdit*>().isEmpty());  // hidden row: no boxes
  action("btnfilitre")->trigger();
  const QList<QLineEdit*> boxes = w->dbg->filterHeader()->findChildren<QLineEdit*>();
  // A box per column: the table's fields, PARÇA and the delivery state.
  ASSERT_EQ(boxes.size(), dm->tSMS.fieldNames().size() + 2);
  ASSERT_EQ(boxes.size(), w->dbg->model()->columnCount());
  typeInto(boxes[column("TEL")], QStringLiteral("0532"));
  for (int i = 0; i < 3; ++i) {
    key(Qt::Key_F5);
    w->sender().LBAktarClick();
  }
  EXPECT_EQ(w->dbg->filterHeader()->findChildren<QLineEdit*>(), boxes);
  EXPECT_EQ(boxes[column("TEL")]->text(), QStringLiteral("0532"));
}

// ---- what a scan of an empty queue repaints ----

namespace {
class PaintCounter final : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    paints += e->type() == QEvent::Paint;
    return false;
  }
};
}  // namespace

TEST_F(ReadableWindow, aScanOfAnEmptyQueueLeavesTheListAlone) {
  start();
  key(Qt::Key_F5);
  QTest::qWait(100);  // the reopened list's layout and first paint
  int resets = 0;
  QObject::connect(w->dbg->model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
  PaintCounter list;
  w->dbg->viewport()->installEventFilter(&list);
  w->dbg->horizontalHeader()->viewport()->installEventFilter(&list);
  for (int i = 0; i < 3; ++i) {
    w->sender().TimerSMSTimer();
    QApplication::processEvents();
  }
  EXPECT_EQ(resets, 0);
  EXPECT_EQ(list.paints, 0);
  EXPECT_TRUE(w->statusText().endsWith(QStringLiteral(" : Gönderilecek Kayıt Bulunumadı")));
  // Rows arriving do reach the list.
  queue(1);
  guarded([this] { w->sender().LBAktarClick(); });  // the provider's address is a placeholder
  ASSERT_TRUE(dm->tSMS.waitForReads());
  EXPECT_EQ(w->dbg->model()->rowCount(), 1);
}

// ---- status bar ----

TEST_F(ReadableWindow, statusPanelsShowTheSummaryWholeAndHintsNeverReplaceThem) {
  start();
  StatusPanels* p = w->statusPanels;
  const QString summary = QStringLiteral("15.12.2026 08:12:49 Toplam 7 Adet SMS Gönderildi...");
  w->setStatusText(summary);
  if (fontsResolve(p->font()))
    EXPECT_GE(p->panelRect(0).width() - 8, QFontMetrics(p->font()).horizontalAdvance(summary));
  // A narrow window still shows the bar whole, sharing out the room.
  w->resize(700, 565);
  QApplication::processEvents();
  EXPECT_LE(p->panelRect(1).right(), p->width());
  EXPECT_GT(w->progBar->width(), 100);
  // Ribbon hints are tooltips only: nothing puts them into the status bar.
  for (QAction* a : w->findChildren<QAction*>()) EXPECT_TRUE(a->statusTip().isEmpty()) << a->objectName().toStdString();
  QToolButton* b = w->NarvistaRibbon->findChild<QToolButton*>("LBTemizle");
  QTest::mouseMove(b);
  QApplication::processEvents();
  EXPECT_TRUE(w->RStatusBar->currentMessage().isEmpty());
  EXPECT_TRUE(p->isVisible());
  EXPECT_EQ(w->statusText(), summary);
}

TEST_F(ReadableWindow, theMarqueeStepsWithTheScansAndRestsWhenStopped) {
  writeSettings({}, true, "1");
  start();
  MarqueeBar* bar = w->progBar;
  ASSERT_TRUE(bar->marquee());
  QImage first = bar->grab().toImage();
  w->setStatusText(QStringLiteral("a"));
  QImage second = bar->grab().toImage();
  EXPECT_NE(first, second);  // a scan's status text moves the marquee
  action("btnTarama")->trigger();
  EXPECT_FALSE(bar->marquee());
  first = bar->grab().toImage();
  w->setStatusText(QStringLiteral("b"));
  EXPECT_EQ(bar->grab().toImage(), first);
}

// ---- skins ----

namespace {
// Share of an icon's opaque pixels that stand out from the background: a colour distance of
// at least 100 (of 441).
double contrastWith(const QIcon& icon, const QColor& background) {
  const QImage img = icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
  int opaque = 0, visible = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor c = QColor::fromRgba(img.pixel(x, y));
      if (c.alpha() < 128) continue;
      ++opaque;
      const int dr = c.red() - background.red(), dg = c.green() - background.green(),
                db = c.blue() - background.blue();
      visible += dr * dr + dg * dg + db * db >= 100 * 100;
    }
  return opaque ? double(visible) / opaque : 0;
}
}  // namespace

TEST_F(ReadableWindow, aDarkSkinTurnsBlackPicturesLightAndAPaleOneBringsThemBack) {
  start();
  auto choose = [&](const QString& name) {
    w->mnuSkins->setCurrentText(name);
    emit w->mnuSkins->textActivated(name);
  };
  QList<QAction*> pictured;
  for (QToolButton* b : w->NarvistaRibbon->findChildren<QToolButton*>())
    if (b->defaultAction() && !b->defaultAction()->icon().isNull()) pictured << b->defaultAction();
  ASSERT_GE(pictured.size(), 8);
  for (const char* skin : {"Black", "Caramel", "Office 2007 Black"}) {
    choose(QString::fromLatin1(skin));
    const QColor background = Skins::colors(skin).ribbonTab;
    // Black symbols (start, close) stand out as a whole; on a dark ribbon every picture
    // shows a part of it.
    for (const char* symbol : {"btnTarama", "LBKapat"})
      EXPECT_GE(contrastWith(action(symbol)->icon(), background), 0.6) << skin << " " << symbol;
    if (background.lightness() >= 128) continue;  // the pictures are drawn for pale ribbons
    for (QAction* a : pictured)
      EXPECT_GE(contrastWith(a->icon(), background), 0.15) << skin << " " << a->objectName().toStdString();
  }
  // The large database picture is a large picture.
  EXPECT_EQ(Icons::database().actualSize(QSize(32, 32)), QSize(32, 32));
}

TEST_F(ReadableWindow, changingTheSkinRepaintsTheListAndItsHeader) {
  start();
  queue(3);
  key(Qt::Key_F5);
  QApplication::processEvents();
  PaintCounter list, head;
  w->dbg->viewport()->installEventFilter(&list);
  w->dbg->horizontalHeader()->viewport()->installEventFilter(&head);
  w->mnuSkins->setCurrentText(QStringLiteral("Black"));
  emit w->mnuSkins->textActivated(QStringLiteral("Black"));
  QApplication::processEvents();
  EXPECT_GT(list.paints, 0);
  EXPECT_GT(head.paints, 0);
  const QImage shot = w->dbg->viewport()->grab().toImage();
  EXPECT_EQ(QColor(shot.pixel(shot.width() - 5, shot.height() - 5)).lightness(),
            Skins::colors("Black").base.lightness());
}

TEST_F(ReadableWindow, themeBoxShowsWholeSkinNames) {
  start();
  QComboBox* box = w->mnuSkins;
  EXPECT_EQ(box->width(), 130);
  const QFontMetrics fm(box->view()->font());
  for (const QString& name : Skins::names())
    EXPECT_LE(fm.horizontalAdvance(name), box->view()->minimumWidth() - 2 * box->view()->frameWidth())
        << name.toStdString();
}

// ---- Qt's own texts ----

TEST_F(ReadableWindow, standardButtonsReadInTurkish) {
  start();
  QStringList seen;
  modals->then([&](QDialog& d) {
    for (QAbstractButton* b : d.findChildren<QAbstractButton*>()) seen << b->text().remove(QLatin1Char('&'));
    static_cast<QMessageBox&>(d).button(QMessageBox::No)->click();
  });
  key(Qt::Key_F11);
  seen.sort();
  EXPECT_EQ(seen, (QStringList{"Evet", "Hayır", "İptal"}));
  QMessageBox box(QMessageBox::NoIcon, "t", "x", QMessageBox::Ok);
  EXPECT_EQ(box.button(QMessageBox::Ok)->text().remove(QLatin1Char('&')), QStringLiteral("Tamam"));
}

// ---- refusals that explain themselves ----

TEST_F(ReadableWindow, aRefusedStartReleasesTheToggleAndShowsTheStoppedState) {
  writeSettings({}, false, "1");
  start();
  ASSERT_EQ(modals->errors().size(), 1);
  EXPECT_FALSE(action("btnTarama")->isChecked());
  EXPECT_EQ(action("btnTarama")->text(), QStringLiteral("Gönderimi Başlat"));
  EXPECT_EQ(w->progressText(), QStringLiteral("Gönderim Durduruldu ..."));
  EXPECT_FALSE(w->progressMarquee());
  // Nothing scans, so the list tabs change.
  w->TabDurum->setCurrentIndex(1);
  EXPECT_EQ(w->TabDurum->currentIndex(), 1);
  EXPECT_TRUE(w->statusText().startsWith(QStringLiteral("Arşiv Açıldı"))) << w->statusText().toStdString();
  // A press of the toggle is refused the same way.
  action("btnTarama")->trigger();
  EXPECT_EQ(modals->errors().size(), 2);
  EXPECT_FALSE(action("btnTarama")->isChecked());
  EXPECT_FALSE(w->sender().TimerSMS.isActive());
}

TEST_F(ReadableWindow, settingsCommandWithNoEditorForTheFileSaysSoAndNamesIt) {
  // A stand-in for the system's opener that finds no program for the file, as xdg-open does.
  const QString bin = dir.file(QStringLiteral("bin"));
  QDir().mkpath(bin);
  writeTextFile(bin + QStringLiteral("/xdg-open"), "#!/bin/sh\necho \"no method available\" >&2\nexit 3\n");
  QFile::setPermissions(bin + QStringLiteral("/xdg-open"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", bin.toLocal8Bit() + ":" + path);
  start();
  action("SBAyar")->trigger();
  QTRY_COMPARE_WITH_TIMEOUT(modals->messages().size(), 1, 5000);
  EXPECT_TRUE(modals->messages().first().contains(QDir::toNativeSeparators(settingsFilePath())))
      << modals->messages().first().toStdString();
  EXPECT_TRUE(modals->messages().first().startsWith(QStringLiteral("Ayarlar dosyasını açacak bir metin düzenleyici")));

  // An opener that finds one says nothing.
  writeTextFile(bin + QStringLiteral("/xdg-open"), "#!/bin/sh\nexit 0\n");
  action("SBAyar")->trigger();
  QTest::qWait(300);
  EXPECT_EQ(modals->messages().size(), 1);
  qputenv("PATH", path);
}

TEST_F(ReadableWindow, aHandEditedAuthorizationValueIsReportedOnceWithTheRemedy) {
  WriteIniValue(settingsFilePath(), ini::YetkiSifreHash, QStringLiteral("gizli123"));
  start();
  ASSERT_FALSE(Yetki::storedHashIsOurs());
  w->NarvistaRibbon->setCurrentIndex(1);
  EXPECT_EQ(w->NarvistaRibbon->currentIndex(), 0);
  ASSERT_EQ(modals->messages().size(), 1);
  const QString text = modals->messages().first();
  EXPECT_TRUE(text.contains(QStringLiteral("[Yetki]"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("\"Yetki Sifresi\""))) << text.toStdString();
  EXPECT_EQ(modals->count(QStringLiteral("FSifreSor")), 0);
  // Later tries prompt as before, and are refused: the typed text is no key to the tab.
  modals->thenPassword(QStringLiteral("gizli123"));
  w->NarvistaRibbon->setCurrentIndex(1);
  EXPECT_EQ(w->NarvistaRibbon->currentIndex(), 0);
  EXPECT_EQ(modals->messages().size(), 1);
  EXPECT_EQ(modals->errors(), QStringList{QStringLiteral("Yetki Şifreniz Hatalı.")});
  // A hash the program made is no such case.
  Yetki::setPassword(QStringLiteral("doğru"));
  EXPECT_TRUE(Yetki::storedHashIsOurs());
}

}  // namespace
