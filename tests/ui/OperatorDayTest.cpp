#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QPushButton>
#include <QSet>
#include <QStyle>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "UiFixture.h"
#include "data/DbThread.h"
#include "data/ErrorText.h"
#include "data/Utils.h"
#include "sending/Outbox.h"
#include "support/SilentServer.h"
#include "ui/DeliveryColumn.h"
#include "ui/HeldBackDialog.h"
#include "ui/QueueGrid.h"
#include "ui/StatusPanels.h"

namespace {

// The operator's day with the window: the archive, the widths, the status bar, the held-back
// messages, the errors they read, and a database server that does not answer.
class OperatorDay : public UiTest {
 protected:
  // The column headed name in the list (logical index), -1 when none.
  int column(const QString& name) const {
    QAbstractItemModel* m = w->dbg->model();
    for (int c = 0; c < m->columnCount(); ++c)
      if (m->headerData(c, Qt::Horizontal).toString() == name) return c;
    return -1;
  }
  // The shown texts of a column, top to bottom.
  QStringList shown(const QString& name) const {
    QStringList out;
    QAbstractItemModel* m = w->dbg->model();
    const int c = column(name);
    for (int r = 0; r < m->rowCount(); ++r) out << m->index(r, c).data().toString();
    return out;
  }
  void clickHeader(const QString& name) {
    QHeaderView* h = w->dbg->horizontalHeader();
    const int c = column(name);
    w->dbg->scrollTo(w->dbg->model()->index(0, c));
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                      QPoint(h->sectionViewportPosition(c) + h->sectionSize(c) / 2, h->height() / 2));
  }
  // A sent row dated hoursAgo before now, with the provider's id and status answer.
  void insertSent(const QString& tel, int hoursAgo, const QString& id, const QString& result) {
    const QString date = QDateTime::currentDateTime().addSecs(-3600 * hoursAgo).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const auto literal = [](const QString& v) {
      return v.isNull() ? QStringLiteral("NULL") : QLatin1Char('\'') + v + QLatin1Char('\'');
    };
    run(QStringLiteral("INSERT INTO SMS (TEL,MESAJ,DURUM,GTARIH,OPERATORSMSID,OPERATORSMSRESULT) "
                       "VALUES ('%1','m',1,'%2',%3,%4)")
            .arg(tel, date, literal(id), literal(result)));
  }
};

// ---- the archive ----

TEST_F(OperatorDay, archiveOpensNewestFirstSortsByAnyHeaderAndShowsTheDeliveryStateInView) {
  // FastApi: every accepted message has an id, and the status check asks for a day.
  writeSettings("[SMS]\r\nSMS Username=user\r\nSMS Password=secret\r\n"
                "SMS Firma (1-FigenSoft / 2-FastSMS / 3-Diger)=2\r\nFastSMS Yeni Versiyon Aktif=1\r\n",
                false);
  start();
  insertSent(QStringLiteral("5302"), 48, QStringLiteral("id-2"), QStringLiteral("UNDELIVERED"));
  insertSent(QStringLiteral("5301"), 1, QStringLiteral("id-1"), QString());
  insertSent(QStringLiteral("5304"), 72, QStringLiteral(""), QString());
  insertSent(QStringLiteral("5303"), 25, QStringLiteral("id-3"), QStringLiteral("1"));
  run(QStringLiteral("INSERT INTO SMS (TEL,MESAJ,DURUM) VALUES ('5309','unsent',0)"));

  w->TabDurum->setCurrentIndex(1);
  // The text says what happened, not what was about to.
  EXPECT_TRUE(w->statusText().startsWith(QStringLiteral("Arşiv Açıldı : 4"))) << w->statusText().toStdString();
  EXPECT_EQ(shown(QStringLiteral("TEL")), (QStringList{"5301", "5303", "5302", "5304"}));

  // The state in words, where it is seen without scrolling: no answer yet within the day the
  // check asks, the provider's "1", its "undelivered", and no id from a provider that gives one.
  const int state = column(DeliveryStateProxy::columnTitle());
  ASSERT_GE(state, 0);
  EXPECT_FALSE(w->dbg->isColumnHidden(state));
  QHeaderView* h = w->dbg->horizontalHeader();
  EXPECT_LT(h->sectionViewportPosition(state) + h->sectionSize(state), w->dbg->viewport()->width());
  EXPECT_EQ(shown(DeliveryStateProxy::columnTitle()), (QStringList{"Bekliyor", "İletildi", "İletilemedi", "Ret"}));
  // Fitted to its words, as the other columns are.
  EXPECT_GT(h->sectionSize(state), QFontMetrics(w->dbg->font()).horizontalAdvance(QStringLiteral("İletilemedi")));
  // The state is worked out for the rows on screen, so no statement can order by it: a click
  // on its header leaves the order, and the indicator, as they were.
  clickHeader(DeliveryStateProxy::columnTitle());
  ASSERT_TRUE(dm->tSMS.waitForReads());
  EXPECT_EQ(shown(QStringLiteral("TEL")), (QStringList{"5301", "5303", "5302", "5304"}));
  EXPECT_NE(h->sortIndicatorSection(), state);

  // Any column of the table sorts, in the statement: ascending, then descending.
  clickHeader(QStringLiteral("TEL"));
  ASSERT_TRUE(dm->tSMS.waitForReads());
  EXPECT_EQ(shown(QStringLiteral("TEL")), (QStringList{"5301", "5302", "5303", "5304"}));
  clickHeader(QStringLiteral("TEL"));
  ASSERT_TRUE(dm->tSMS.waitForReads());
  EXPECT_EQ(shown(QStringLiteral("TEL")), (QStringList{"5304", "5303", "5302", "5301"}));
  // The order holds when the list is read again.
  key(Qt::Key_F5);
  EXPECT_EQ(shown(QStringLiteral("TEL")), (QStringList{"5304", "5303", "5302", "5301"}));

  // The unsent rows: in the order they go out, without a delivery state.
  w->TabDurum->setCurrentIndex(0);
  EXPECT_TRUE(w->dbg->isColumnHidden(column(DeliveryStateProxy::columnTitle())));
  EXPECT_EQ(shown(QStringLiteral("TEL")), QStringList{"5309"});
  // And newest first again when the archive is opened anew.
  w->TabDurum->setCurrentIndex(1);
  EXPECT_EQ(shown(QStringLiteral("TEL")), (QStringList{"5301", "5303", "5302", "5304"}));
}

// ---- widths ----

TEST_F(OperatorDay, columnWidthsFitTheRowsOfEveryReadButKeepTheOperatorsWidths) {
  start();
  for (int i = 0; i < 5; ++i) run(QStringLiteral("INSERT INTO SMS (TEL,MESAJ,DURUM) VALUES ('5','a',0)"));
  key(Qt::Key_F5);
  w->dbg->setOperatorWidths({{QStringLiteral("TEL"), 37}});
  const int id = column(QStringLiteral("ID"));
  const int narrow = w->dbg->columnWidth(id);

  // 100 rows after 5, longer texts in two columns: every read fits anew.
  for (int i = 0; i < 95; ++i)
    run(QStringLiteral("INSERT INTO SMS (TEL,MESAJ,DURUM,KULLANICI) VALUES ('5','a',0,'resepsiyon-gece-vardiyasi')"));
  key(Qt::Key_F5);
  ASSERT_EQ(dm->tSMS.recordCount(), 100);
  const int kullanici = column(QStringLiteral("KULLANICI"));
  const QFontMetrics fm(w->dbg->font());
  EXPECT_GT(w->dbg->columnWidth(id), fm.horizontalAdvance(QStringLiteral("100")));
  EXPECT_GE(w->dbg->columnWidth(kullanici),
            std::min(fm.horizontalAdvance(QStringLiteral("resepsiyon-gece-vardiyasi")), int(QueueGrid::kMaxFitted)));
  EXPECT_GE(w->dbg->columnWidth(id), narrow);
  EXPECT_EQ(w->dbg->columnWidth(column(QStringLiteral("TEL"))), 37);
}

// ---- the status bar ----

TEST_F(OperatorDay, statusBarSharesItsRoomAt1024AndGivesCutTextsWholeAsTooltips) {
  start();
  w->resize(1024, 700);
  QApplication::processEvents();
  StatusPanels* p = w->statusPanels;
  const QString other = dateTimeText(QDateTime::currentDateTime()) +
                        QStringLiteral(" : Bu kuyruktan başka bir Ulakhan gönderim yapıyor; bu tarama atlandı.");
  w->setStatusText(other);
  if (fontsResolve(p->font())) {
    EXPECT_FALSE(p->isCut(0));
  }
  EXPECT_TRUE(p->toolTipAt(p->panelRect(0).center()).isEmpty());
  // The empty third panel takes no room; the text panel has most of the bar.
  EXPECT_EQ(p->panelRect(2).width(), 0);
  EXPECT_GE(p->panelRect(0).width(), p->width() * 3 / 5);
  EXPECT_EQ(w->progBar->geometry().left(), p->panelRect(1).left() + 1);

  const QString longText = other + QStringLiteral(" ") + QString(200, QLatin1Char('x'));
  w->setStatusText(longText);
  EXPECT_TRUE(p->isCut(0));
  EXPECT_EQ(p->toolTipAt(p->panelRect(0).center()), longText);

  // A text in the third panel takes its room from the first.
  const int before = p->panelRect(0).width();
  w->setHeldBack(2);
  EXPECT_EQ(p->text(2), QStringLiteral("Bekletilen: 2 mesaj"));
  EXPECT_GT(p->panelRect(2).width(), 0);
  EXPECT_LT(p->panelRect(0).width(), before);
  if (fontsResolve(p->font())) {
    EXPECT_FALSE(p->isCut(2));
  }
  w->setHeldBack(0);
  EXPECT_EQ(p->panelRect(2).width(), 0);
}

TEST_F(OperatorDay, statusTextsTellTheStateAsItIs) {
  writeSettings("[Tarama]\r\nVeritabanı Kontral Aralığı (Sn)=0\r\n", true, "1");
  start();
  // The toggle is down but a period of 0 never scans: said so, and the bar stands still.
  EXPECT_TRUE(action("btnTarama")->isChecked());
  EXPECT_EQ(w->progressText(), QStringLiteral("Tarama Kapalı (Süre 0 sn) ..."));
  EXPECT_FALSE(w->progressMarquee());
  // A list never read does not claim to be empty.
  EXPECT_TRUE(w->dbg->emptyText().startsWith(QStringLiteral("Liste henüz okunmadı")));
  key(Qt::Key_F5);
  EXPECT_EQ(w->dbg->emptyText(), QStringLiteral("Kayıt Yok"));

  // Yeni stops sending; after Kaydet the row waits and the bar says sending is stopped.
  key(Qt::Key_F2);
  EXPECT_FALSE(action("btnTarama")->isChecked());
  EXPECT_TRUE(w->statusText().startsWith(QStringLiteral("Gönderim durduruldu"))) << w->statusText().toStdString();
  dm->tSMS.setValue(QStringLiteral("TEL"), QStringLiteral("5321"));
  dm->tSMS.setValue(QStringLiteral("MESAJ"), QStringLiteral("hoş geldiniz"));
  key(Qt::Key_F2, Qt::ControlModifier);
  EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM SMS WHERE DURUM=0")).toInt(), 1);
  EXPECT_TRUE(w->statusText().contains(QStringLiteral("gönderim durdurulmuş"))) << w->statusText().toStdString();
}

// ---- held-back messages ----

TEST_F(OperatorDay, heldBackMessagesAreCountedListedAndDecidedPerRow) {
  start();
  run(QStringLiteral("CREATE TABLE LOG (TARIH, SAAT, [TABLE], [USER], ISLEM, KAYITNO, DEGISIKLIK)"));
  run(QStringLiteral("INSERT INTO SMS (ID,TEL,MESAJ,DURUM) VALUES (7,'5321','oda hazır',0),(8,'5322','iyi yolculuklar',0)"));
  {
    // Two messages whose outcome stayed unknown after their resend, as a pass leaves them.
    dm->DB();
    Outbox box(TSender::outboxPath());
    box.setQueue(Outbox::queueIdOf(dm->CurrentConnectionString, dm->SMSTable, dm->KeyField));
    const QDateTime at = QDateTime::currentDateTime();
    box.begin(QStringLiteral("7"), QStringLiteral("5321"), Outbox::hashOf(QStringLiteral("oda hazır")), "FastApi", at);
    box.hold(QStringLiteral("7"));
    box.begin(QStringLiteral("8"), QStringLiteral("5322"), Outbox::hashOf(QStringLiteral("iyi yolculuklar")), "FastApi", at);
    box.hold(QStringLiteral("8"));
    box.close();
  }
  QStringList listed;
  modals->then([&](QDialog& d) {
    auto* dialog = qobject_cast<HeldBackDialog*>(&d);
    ASSERT_NE(dialog, nullptr) << d.objectName().toStdString();
    for (int r = 0; r < dialog->table->rowCount(); ++r) {
      QStringList cells;
      for (int c = 0; c < 3; ++c) cells << dialog->table->item(r, c)->text();
      listed << cells.join(QLatin1Char('|'));
      EXPECT_FALSE(dialog->table->item(r, 3)->text().isEmpty());  // when
      EXPECT_TRUE(dialog->table->item(r, 4)->text().startsWith(QStringLiteral("Sonucu bilinmiyor")));
    }
    dialog->table->selectRow(0);
    dialog->btnMarkSent->click();  // asks first
    dialog->table->selectRow(0);   // now row 8 only
    dialog->btnSendAgain->click();
    EXPECT_EQ(dialog->table->rowCount(), 0);
  });
  modals->thenButton(QMessageBox::Yes);
  action("btnBekletilen")->trigger();

  EXPECT_EQ(listed, (QStringList{"7|5321|oda hazır", "8|5322|iyi yolculuklar"}));
  EXPECT_EQ(modals->questions().size(), 1);
  // Marked as a pass marks a sent row, with its LOG line; nothing else about it changed.
  EXPECT_EQ(scalar(QStringLiteral("SELECT DURUM FROM SMS WHERE ID=7")).toInt(), 1);
  EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM LOG WHERE KAYITNO='7'")).toInt(), 1);
  EXPECT_EQ(scalar(QStringLiteral("SELECT DURUM FROM SMS WHERE ID=8")).toInt(), 0);
  EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM LOG")).toInt(), 1);
  Outbox box(TSender::outboxPath());
  box.setQueue(Outbox::queueIdOf(dm->CurrentConnectionString, dm->SMSTable, dm->KeyField));
  EXPECT_FALSE(box.find(QStringLiteral("7")).has_value());
  ASSERT_TRUE(box.find(QStringLiteral("8")).has_value());
  EXPECT_EQ(box.find(QStringLiteral("8"))->state, Outbox::State::Released);
  box.close();
  EXPECT_EQ(w->heldBackCount(), 0);
  EXPECT_TRUE(w->statusPanels->text(2).isEmpty());
}

// ---- errors in Turkish, boxes named like the window ----

TEST_F(OperatorDay, anErrorBoxSaysInTurkishWhatFailedAndWhatToDoThenTheLibrarysText) {
  start();
  key(Qt::Key_F2, Qt::ControlModifier);  // Kaydet with the list never opened
  ASSERT_EQ(modals->shown.size(), 1);
  const ShownModal& box = modals->shown.first();
  EXPECT_EQ(box.title, QStringLiteral("Ulakhan"));
  EXPECT_EQ(box.title, w->windowTitle());
  EXPECT_TRUE(box.text.startsWith(QStringLiteral("Mesaj listesi açık olmadığı için"))) << box.text.toStdString();
  EXPECT_TRUE(box.text.contains(QString::fromUtf16(kErrorDetail) +
                                QStringLiteral("tSMS: Cannot perform this operation on a closed dataset")));
}

// ---- small things ----

TEST_F(OperatorDay, dailyThemeSwitchShowsTheSettingAndTheToggleIconFollowsItsCaption) {
  for (const char* value : {"0", "1"}) {
    SCOPED_TRACE(value);
    writeSettings(QByteArray("[Gorunum]\r\nHergun farkli Tema=") + value + "\r\n");
    start();
    EXPECT_EQ(action("cbTema")->isChecked(), QByteArray(value) == "1");
    TearDown();
    SetUp();
  }
  start();
  const auto same = [this](QStyle::StandardPixmap sp) {
    return action("btnTarama")->icon().pixmap(16).toImage() == w->style()->standardIcon(sp).pixmap(16).toImage();
  };
  EXPECT_TRUE(same(QStyle::SP_MediaPlay));
  action("btnTarama")->trigger();
  EXPECT_EQ(action("btnTarama")->text(), QStringLiteral("Gönderimi  Durdur"));
  EXPECT_TRUE(same(QStyle::SP_MediaStop));
  action("btnTarama")->trigger();
  EXPECT_TRUE(same(QStyle::SP_MediaPlay));
}

// ---- a database server that does not answer ----

#ifndef Q_OS_WIN
// The login waits on the database thread: the window answers F11 at once, and while the
// server stays out of reach further uses fail at once, naming the time of the next try.
TEST_F(OperatorDay, aSilentDatabaseServerNeverHoldsTheWindow) {
  SilentServer server;
  ASSERT_NE(server.port(), 0);
  start();
  dbthread::setEnabled(true);
  struct Off {
    ~Off() { dbthread::setEnabled(false); }
  } off;
  WriteIniValue(settingsFilePath(), ini::ConnectionStr,
                QStringLiteral("Provider=SQLOLEDB.1;Data Source=127.0.0.1,%1;User ID=sa;Password=x;Connect Timeout=3")
                    .arg(server.port()));
  dm->dropConnection();

  QElapsedTimer clock;
  qint64 askedAt = -1, questionAt = -1;
  bool waitingThen = false;
  QTimer::singleShot(200, [&] {
    waitingThen = dbthread::waiting();
    askedAt = clock.elapsed();
    key(Qt::Key_F11);
  });
  modals->then([&](QDialog& d) {
    questionAt = clock.elapsed();
    qobject_cast<QMessageBox*>(&d)->button(QMessageBox::No)->click();
  });
  clock.start();
  key(Qt::Key_F5);  // the list is read: a login that will never be answered
  const qint64 loginEnded = clock.elapsed();

  EXPECT_TRUE(waitingThen);
  ASSERT_GE(questionAt, 0) << "F11 was not answered during the login";
  EXPECT_LT(questionAt - askedAt, 100);  // generous on a loaded machine: blocking would take seconds
  EXPECT_GE(loginEnded, 2500);           // the F5 did wait for its login, without holding the window
  ASSERT_FALSE(modals->errors().isEmpty());
  EXPECT_TRUE(modals->errors().last().contains(QStringLiteral("yeniden denenecek"))) << modals->errors().last().toStdString();

  // Out of reach: the next uses do not wait at all until the time of the next try.
  clock.restart();
  key(Qt::Key_F5);
  EXPECT_LT(clock.elapsed(), 100);
  ASSERT_TRUE(dm->nextConnectAttempt().isValid());
  EXPECT_GE(QDateTime::currentDateTime().secsTo(dm->nextConnectAttempt()), 3);
  // A tick says so in the status bar, not in a box.
  const int boxes = int(modals->shown.size());
  w->sender().TimerSMS.setInterval(20);
  w->sender().TimerSMS.start();
  QTest::qWait(100);
  w->sender().TimerSMS.stop();
  EXPECT_EQ(int(modals->shown.size()), boxes);
  EXPECT_TRUE(w->statusText().contains(dm->nextConnectAttempt().toString(QStringLiteral("HH:mm:ss"))))
      << w->statusText().toStdString();
}
#endif

}  // namespace
