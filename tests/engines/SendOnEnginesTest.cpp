// The scan on both engines: the automatic jobs fill the queue, the send pass hands each row to
// the provider simulator and writes answer, flag and LOG line, the status check stores the
// delivery states; the queue lock keeps a second sender out.
#include <QSqlError>
#include <QSqlQuery>

#include "EngineFixture.h"
#include "data/QueueLock.h"
#include "platform/Clock.h"
#include "report/Report.h"
#include "data/SqlStatement.h"
#include "platform/DatabaseFileLock.h"

namespace {

class SendOnEngines : public EngineTest {
 protected:
  void SetUp() override {
    if (setUpProgramOnHotelTables())
      op.down = true;
  }
  QString concat() const { return tsql() ? QStringLiteral(" + ") : QStringLiteral(" || "); }
};

TEST_P(SendOnEngines, jobsFillTheQueue_passSendsAndMarks_statusCheckStoresDeliveryStates) {
  db->exec("INSERT INTO MISAFIR (MID, ADI, SOYAD, TEL2) VALUES (1, 'Ayşe', 'Yılmaz', '05321110001')");
  db->exec("INSERT INTO MISAFIR (MID, ADI, SOYAD, TEL2) VALUES (2, 'Mehmet', 'Öz', '05321110002')");
  // A job as an operator writes one: queue a welcome for every guest not queued yet.
  db->exec("INSERT INTO DTSMSJOBS (GOREVADI, SELECTSQL, UPDATESQL, AKTIF) VALUES (?, ?, ?, 1)",
           {QStringLiteral("Hoş geldiniz"),
            QString(QStringLiteral("INSERT INTO SMS (TEL, MESAJ, DURUM, KAYITNO, SMSTUR) SELECT TEL2, "
                                   "'Hoş geldiniz ' ") +
                    concat() +
                    QStringLiteral(" ADI, 0, MID, 'CIN' FROM MISAFIR WHERE MID NOT IN "
                                   "(SELECT KAYITNO FROM SMS WHERE KAYITNO IS NOT NULL)")),
            QStringLiteral("UPDATE MISAFIR SET ADI = ADI WHERE 1 = 0")});

  sender->TimerSMSTimer();

  EXPECT_EQ(sim->received(), (QStringList{"Hoş geldiniz Ayşe", "Hoş geldiniz Mehmet"}));
  const auto rows = db->rows("SELECT KAYITNO, DURUM, OPERATORSMSID, SONUC FROM SMS ORDER BY KAYITNO");
  ASSERT_EQ(rows.size(), 2);
  for (const QVariantList& r : rows) {
    EXPECT_EQ(r[1].toInt(), 1);
    EXPECT_FALSE(r[2].toString().isEmpty());
    EXPECT_EQ(r[3].toString(), "0|" + r[2].toString());
  }
  EXPECT_EQ(logRows(), 2);
  EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM LOG WHERE ISLEM='SMSGONDER' AND DEGISIKLIK='GONDERILDI'").toInt(), 2);
  EXPECT_TRUE(op.messages.isEmpty()) << op.messages.join('\n');

  // The first status query of a message gets "no report yet", the next "delivered".
  sender->TimerSMSTimer();
  sender->TimerSMSTimer();
  EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM SMS WHERE OPERATORSMSRESULT='1'").toInt(), 2);
  // Nothing was sent twice, and the job queued nobody twice.
  EXPECT_EQ(sim->received().size(), 2);
  EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM SMS").toInt(), 2);
  EXPECT_TRUE(op.messages.isEmpty()) << op.messages.join('\n');
}

TEST_P(SendOnEngines, aRowThatCannotBeSent_isToldOnceAndTheRestGoOut) {
  const int bad = int(db->insert("INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES (NULL, 'numarasız', 0)"));
  const int good = addRow("05321110003", "bir");
  sender->TimerSMSTimer();
  sender->TimerSMSTimer();
  EXPECT_EQ(sim->received(), QStringList{"bir"});
  EXPECT_EQ(flagOf(good), 1);
  EXPECT_EQ(flagOf(bad), 0);
  EXPECT_TRUE(valueOf(bad, "SONUC").isNull());
  ASSERT_EQ(op.messages.size(), 1);
  EXPECT_TRUE(op.messages[0].contains(QStringLiteral("ID=%1 satırı: telefon numarası boş").arg(bad)))
      << op.messages[0];
}

// Another sender holds the queue (on SQL Server its application lock, on SQLite the lock
// file): the pass is skipped with a note, and goes ahead once the lock is free.
TEST_P(SendOnEngines, anotherSessionHoldingTheQueueLock_makesThePassWait) {
  const int id = addRow("05321110004", "bekleyen");
  std::unique_ptr<DatabaseFileLock> fileLock;
  QSqlDatabase other;
  if (tsql()) {
    other = db->newSession(QStringLiteral("other-sender"));
    const auto r = sqlstatement::run(other, QueueLock::sqlServerAcquireText(),
                                     {QueueLock::resourceName(QStringLiteral("SMS"))});
    ASSERT_FALSE(r.rows.isEmpty());
    ASSERT_GE(r.rows.first().value(0).toInt(), 0);
  } else {
    fileLock = std::make_unique<DatabaseFileLock>(db->name(), QueueLock::resourceName(QStringLiteral("SMS")));
    ASSERT_TRUE(fileLock->tryLock());
  }

  sender->TimerSMSTimer();
  EXPECT_TRUE(sim->received().isEmpty());
  EXPECT_TRUE(op.statusTexts.last().endsWith(
      QStringLiteral("Bu kuyruktan başka bir Ulakhan gönderim yapıyor; bu tarama atlandı.")))
      << op.statusTexts.last();
  EXPECT_EQ(flagOf(id), 0);

  if (tsql())
    sqlstatement::run(other, QueueLock::sqlServerReleaseText(), {QueueLock::resourceName(QStringLiteral("SMS"))});
  else
    fileLock.reset();
  sender->TimerSMSTimer();
  EXPECT_EQ(sim->received(), QStringList{"bekleyen"});
  EXPECT_EQ(flagOf(id), 1);
}

// The send history on each engine: the row's date (a datetime on SQL Server, text on SQLite)
// and kind go into each record, the status check adds the first state, and the report reads
// the provider and the times back, in the window's report and in --report's new columns.
TEST_P(SendOnEngines, sendHistoryRecordsEachMessage_andTheReportsReadIt) {
  const int a = addRow("05321110005", "geçmiş bir");
  const int b = addRow("05321110006", "geçmiş iki");
  db->exec(QStringLiteral("UPDATE SMS SET SMSTUR='CIN', GTARIH=") + db->hoursAgo(1) + QStringLiteral(" WHERE ID=?"), {a});
  db->exec("UPDATE SMS SET SMSTUR=NULL WHERE ID=?", {b});
  for (int i = 0; i < 3; ++i)
    sender->TimerSMSTimer();  // sent, then asked until delivered
  EXPECT_EQ(sim->received().size(), 2);
  EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM SMS WHERE OPERATORSMSRESULT='1'").toInt(), 2);
  EXPECT_TRUE(op.historyTroubles.isEmpty()) << op.historyTroubles.join('\n');

  const QDate today = QDate::currentDate();
  const report::Report r = report::build(report::sourceOf(*dm, Clock::now()), {today.addDays(-1), today});
  EXPECT_TRUE(r.historyNote.isEmpty()) << r.historyNote;
  ASSERT_EQ(r.byProvider.size(), 1);
  EXPECT_EQ(r.byProvider[0].provider, "FastApi");
  EXPECT_EQ(r.byProvider[0].counts.delivered, 2);
  // The hour row a waited, to the second on either engine's dates.
  EXPECT_EQ(r.waited.count, 2);
  EXPECT_GE(r.waited.p95, 3595);
  EXPECT_LE(r.waited.p95, 3700);
  EXPECT_EQ(r.took.count, 2);
  QStringList kinds;
  for (const report::Line& l : r.kinds)
    kinds << l.kind;
  EXPECT_EQ(kinds, (QStringList{"", "CIN"}));

  stopProgram();
  const Run csv = runProgram({"--report", "--from", today.addDays(-1).toString("dd.MM.yyyy")});
  ASSERT_EQ(csv.exitCode, 0) << csv.err;
  QString providerLine;
  for (const QString& line : csv.out.split("\r\n"))
    if (line.startsWith(QStringLiteral("Sağlayıcı;")))
      providerLine = line;
  const QStringList f = providerLine.split(';');
  ASSERT_EQ(f.size(), 18) << providerLine;
  EXPECT_EQ(f.mid(3, 3), (QStringList{"FastApi", "2", "2"}));
  EXPECT_GE(f[15].toInt(), 3595) << providerLine;  // queued -> sent, 95 in 100
  EXPECT_FALSE(f[16].isEmpty()) << providerLine;   // sent -> delivered
}

ULAKHAN_ON_BOTH_ENGINES(SendOnEngines);

}  // namespace
