// The window with a hotel's long archive: read in pages, the operator's place kept across the
// scans' refreshes, and a start-up that never waits for the database server.
#include <QAbstractButton>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTest>

#include "UiFixture.h"
#include "data/DbThread.h"
#include "platform/Clock.h"
#include "support/SilentServer.h"
#include "ui/DeliveryColumn.h"
#include "ui/PartsColumnModel.h"
#include "ui/QueueGrid.h"
#include "ui/StatusPanels.h"

namespace {

class LargeList : public UiTest {
 protected:
  int column(const QString& name) const {
    QAbstractItemModel* m = w->dbg->model();
    for (int c = 0; c < m->columnCount(); ++c)
      if (m->headerData(c, Qt::Horizontal).toString() == name) return c;
    return -1;
  }
  // count sent rows, one a minute, the newest a minute ago.
  void sent(int count, int newestMinutesAgo = 1) {
    run(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%1) "
                       "INSERT INTO SMS (TEL, MESAJ, DURUM, GTARIH, OPERATORSMSID, OPERATORSMSRESULT) "
                       "SELECT '0532' || (1000000 + i), 'Sayın misafirimiz, oda ' || i, 1, "
                       "datetime('now', 'localtime', '-' || (i + %2) || ' minutes'), 'ID' || i, '1' FROM n")
            .arg(count)
            .arg(newestMinutesAgo - 1));
  }
  // The list's rows on the screen, each with a value in every shown cell.
  bool screenFilled() {
    QAbstractItemModel* m = w->dbg->model();
    const int first = w->dbg->rowAt(0);
    int last = w->dbg->rowAt(w->dbg->viewport()->height() - 1);
    if (last < 0) last = m->rowCount() - 1;
    if (first < 0) return false;
    for (int r = first; r <= last; ++r)
      for (const char* c : {"ID", "TEL"})
        if (m->index(r, column(QString::fromLatin1(c))).data().toString().isEmpty()) return false;
    return true;
  }
  void settle() {
    for (int i = 0; i < 5; ++i) {
      QApplication::processEvents();
      ASSERT_TRUE(dm->tSMS.waitForReads());
    }
  }
};

TEST_F(LargeList, theArchiveIsReadInPagesAndTheScansKeepTheOperatorsPlace) {
  start();
  sent(20000);
  w->TabDurum->setCurrentIndex(1);
  EXPECT_TRUE(w->statusText().startsWith(QStringLiteral("Arşiv Açıldı : 20000 "))) << w->statusText().toStdString();
  ASSERT_EQ(w->dbg->model()->rowCount(), 20000);
  settle();
  EXPECT_TRUE(screenFilled());
  EXPECT_LT(dm->tSMS.heldRows(), 1000);

  // The computed columns for the rows shown.
  const QModelIndex top = w->dbg->model()->index(0, column(PartsColumnModel::columnLabel()));
  EXPECT_EQ(top.data().toInt(), 1);
  EXPECT_EQ(w->dbg->model()->index(0, column(DeliveryStateProxy::columnTitle())).data().toString(),
            QStringLiteral("İletildi"));

  // Far down, a row chosen.
  QScrollBar* bar = w->dbg->verticalScrollBar();
  bar->setValue(bar->maximum() / 2);
  settle();
  ASSERT_TRUE(screenFilled());
  const int row = w->dbg->rowAt(w->dbg->viewport()->height() / 2);
  w->dbg->setCurrentIndex(w->dbg->model()->index(row, column(QStringLiteral("TEL"))));
  dm->tSMS.setRecNo(row);
  const QString tel = w->dbg->currentIndex().data().toString();
  const int scrolled = bar->value();
  EXPECT_LT(dm->tSMS.heldRows(), 1000);

  // Three messages sent meanwhile come on top; the scan's refresh leaves the screen where it
  // was and moves the selection with its row.
  run(QStringLiteral("INSERT INTO SMS (TEL, MESAJ, DURUM, GTARIH) VALUES ('05330000001','yeni',1,datetime('now','localtime')),"
                     "('05330000002','yeni',1,datetime('now','localtime')),('05330000003','yeni',1,datetime('now','localtime'))"));
  w->refreshList();
  settle();
  EXPECT_EQ(w->dbg->model()->rowCount(), 20003);
  EXPECT_EQ(bar->value(), scrolled);
  EXPECT_EQ(w->dbg->currentIndex().row(), row + 3);
  EXPECT_EQ(w->dbg->currentIndex().data().toString(), tel);
  EXPECT_EQ(dm->tSMS.recNo(), row + 3);
  EXPECT_TRUE(screenFilled());
}

// A cell being typed into keeps the typing through the scans' refreshes and the pages that
// come meanwhile; Return saves it.
TEST_F(LargeList, aCellBeingTypedIntoKeepsItsTypingThroughRefreshesAndPages) {
  start();
  run(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<3000) "
                     "INSERT INTO SMS (TEL, MESAJ, DURUM) SELECT '0532' || i, 'bekleyen ' || i, 0 FROM n"));
  key(Qt::Key_F5);
  settle();
  const QModelIndex cell = w->dbg->model()->index(2, column(QStringLiteral("MESAJ")));
  w->dbg->setFocus();
  w->dbg->setCurrentIndex(cell);
  w->dbg->edit(cell);
  auto* editor = w->dbg->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->setText(QStringLiteral("yarım kalan"));
  run(QStringLiteral("UPDATE SMS SET MESAJ='başkası yazdı' WHERE ID=3"));
  run(QStringLiteral("INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES ('0533','yeni',0)"));
  for (int i = 0; i < 3; ++i) {
    w->refreshList();
    dm->tSMS.setShownRows(0, 300);  // pages around the screen come meanwhile
    settle();
  }
  EXPECT_EQ(editor->text(), QStringLiteral("yarım kalan"));
  QTest::keyClick(editor, Qt::Key_Return);
  QTRY_COMPARE_WITH_TIMEOUT(scalar(QStringLiteral("SELECT MESAJ FROM SMS WHERE ID=3")).toString(),
                            QStringLiteral("yarım kalan"), 2000);
  EXPECT_TRUE(modals->errors().isEmpty());
}

TEST_F(LargeList, aColumnWorkedOutOnScreenNeitherSortsNorFilters) {
  start();
  sent(50);
  w->TabDurum->setCurrentIndex(1);
  action("btnfilitre")->trigger();
  for (const QString& name : {PartsColumnModel::columnLabel(), DeliveryStateProxy::columnTitle()}) {
    QLineEdit* box = w->dbg->filterHeader()->filterEditor(column(name));
    ASSERT_NE(box, nullptr) << name.toStdString();
    EXPECT_FALSE(box->isEnabled()) << name.toStdString();
  }
  EXPECT_TRUE(w->dbg->filterHeader()->filterEditor(column(QStringLiteral("TEL")))->isEnabled());
}

// The first show stops at a scan interval that is no number (its box says so); the database
// is still reached and set up, and the scan stays off.
TEST_F(LargeList, startUpWithABadIntervalStillSetsUpTheDatabaseButDoesNotScan) {
  writeSettings("[Tarama]\r\nVeritabanı Kontral Aralığı (Sn)=otuz\r\n", true, "1");
  dm = std::make_unique<TFDM>();
  dm->readHeldSettings();
  w = std::make_unique<TFMain>(*dm);
  w->show();
  QTRY_VERIFY_WITH_TIMEOUT(dm->schemaSetUp(), 5000);
  ASSERT_EQ(modals->errors().size(), 1);
  EXPECT_TRUE(modals->errors().first().contains(QStringLiteral("otuz"))) << modals->errors().first().toStdString();
  EXPECT_FALSE(w->sender().TimerSMS.isActive());
  key(Qt::Key_F5);
  EXPECT_TRUE(dm->tSMS.active());
}

#ifndef Q_OS_WIN
// As the program starts: the window first, the database after, on the database thread.
TEST_F(LargeList, startUpShowsTheWindowAtOnceWhileTheServerDoesNotAnswer) {
  SilentServer server;
  ASSERT_NE(server.port(), 0);
  writeTextFile(dir.file(QStringLiteral("Ulakhan.Ini")),
                QStringLiteral("[Veritabani]\r\nConnectionStr=Provider=SQLOLEDB.1;Data Source=127.0.0.1,%1;"
                               "User ID=sa;Password=Gizli5ifre;Connect Timeout=2\r\n"
                               "[SMS]\r\nSMS Username=user\r\nSMS Password=secret\r\n"
                               "[Acilis]\r\nTarama Otomatik Aktif=1\r\n")
                    .arg(server.port())
                    .toUtf8());
  dbthread::setEnabled(true);
  struct Off {
    ~Off() { dbthread::setEnabled(false); }
  } off;
  QElapsedTimer clock;
  clock.start();
  dm = std::make_unique<TFDM>();
  dm->readHeldSettings();
  w = std::make_unique<TFMain>(*dm);
  w->show();
  // Shown, and saying so, before the database is even asked (that comes from the event loop).
  EXPECT_TRUE(w->isVisible());
  EXPECT_LT(clock.elapsed(), 1000);
  EXPECT_TRUE(w->statusText().startsWith(QStringLiteral("Veritabanına bağlanılıyor: 127.0.0.1,%1").arg(server.port())))
      << w->statusText().toStdString();
  EXPECT_FALSE(w->statusText().contains(QStringLiteral("Gizli5ifre")));
  EXPECT_EQ(w->dbg->model()->rowCount(), 0);
  // Nothing scans yet, and the toggle does not claim otherwise.
  EXPECT_FALSE(action("btnTarama")->isChecked());
  EXPECT_EQ(w->progressText(), QStringLiteral("Gönderim Durduruldu ..."));

  // F11 is answered while the login waits.
  qint64 asked = -1, answered = -1;
  bool waiting = false;
  QTimer::singleShot(300, [&] {
    waiting = dbthread::waiting();
    asked = clock.elapsed();
    QTest::keyClick(w.get(), Qt::Key_F11);
  });
  modals->then([&](QDialog& d) {
    answered = clock.elapsed();
    qobject_cast<QMessageBox*>(&d)->button(QMessageBox::No)->click();
  });
  QTRY_VERIFY_WITH_TIMEOUT(answered >= 0, 5000);
  EXPECT_TRUE(waiting);
  EXPECT_LT(answered - asked, 100);

  // Out of reach: said in the status bar with the time of the next try; no box, no scan.
  QTRY_VERIFY_WITH_TIMEOUT(w->statusText().contains(QStringLiteral("yeniden denenecek")), 20000);
  EXPECT_TRUE(modals->errors().isEmpty()) << modals->errors().join(QStringLiteral(" | ")).toStdString();
  EXPECT_FALSE(w->sender().TimerSMS.isActive());

  // The server answers at last (here: the settings now name a file): the tables are set up
  // and scanning begins, as at every start.
  writeTextFile(dir.file(QStringLiteral("t.db")), QByteArray());
  WriteIniValue(settingsFilePath(), ini::ConnectionStr, QStringLiteral("Provider=SQLite;Data Source=t.db"));
  const QDateTime later = QDateTime::currentDateTime().addSecs(120);
  Clock::setNowOverride([later] { return later; });
  QTRY_VERIFY_WITH_TIMEOUT(w->sender().TimerSMS.isActive(), 5000);
  EXPECT_TRUE(action("btnTarama")->isChecked());
  EXPECT_EQ(w->progressText(), QStringLiteral("Gönderim Aktif ..."));
  EXPECT_TRUE(dm->schemaSetUp());
  EXPECT_TRUE(w->statusText().startsWith(QStringLiteral("Veritabanına bağlanıldı: t.db"))) << w->statusText().toStdString();
  EXPECT_TRUE(modals->errors().isEmpty()) << modals->errors().join(QStringLiteral(" | ")).toStdString();
}
#endif

}  // namespace
