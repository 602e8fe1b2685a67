// Every queued message reaches the provider at most once per accepted send, and nothing is
// flagged sent that the provider did not take: faults between the provider call and the
// database writes, a database that cannot be written, a second sender, replies of odd shapes.
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QThread>
#include <atomic>
#include <thread>

#include "SendFixture.h"
#include "data/EException.h"
#include "data/QueueLock.h"
#include "platform/AppPaths.h"
#include "sending/Outbox.h"

namespace {

QString outboxPath() { return QDir(AppPaths::executableDir()).filePath("Ulakhan.Outbox.db"); }

}  // namespace

class DeliveryTest : public SendTest {
 protected:
  void formPostProvider(const ScriptedReply& reply) {
    SendTest::Setup s;
    s.firma = "3";
    s.urlPost = "1";
    start(s);
    server.setReply(reply);
  }
  void fastApiProvider(const std::string& sendResult) {
    SendTest::Setup s;
    s.firma = "2";
    s.yeni = "1";
    start(s);
    server.setHandler([sendResult](const RecordedRequest& r) {
      return soap11(kTempuri, soapOperation(r), "<SendSmsResult>" + sendResult + "</SendSmsResult>");
    });
  }
  // A new data module and sender on the same folder: the program started again.
  void restart() {
    sender.reset();
    dm.reset();
    dm = std::make_unique<TFDM>();
    dm->DataModuleCreate();
    sender = std::make_unique<TSender>(*dm, op);
    sender->setRowPauseMs(0);
  }
  std::unique_ptr<Outbox> journal() {
    auto box = std::make_unique<Outbox>(outboxPath());
    box->setQueue(Outbox::queueIdOf(dm->CurrentConnectionString, dm->SMSTable, dm->KeyField));
    return box;
  }
  size_t requestsFor(const QString& message) {
    size_t n = 0;
    for (const RecordedRequest& r : server.requests()) {
      auto it = r.params.find("mesaj");
      if (it != r.params.end() && QString::fromStdString(it->second) == message)
        ++n;
    }
    return n;
  }
};

// What the pass writes is checked before the first provider call: a queue whose rows could
// not be marked would otherwise send the same message at every tick.
TEST_F(DeliveryTest, unmarkableQueue_sendsNothingAndSaysWhy) {
  const struct {
    const char* name;
    QString extraDb;  // settings
    QString setUp;    // SQL run before the pass
    const char* namedInError;
  } cases[] = {
      {"update table missing", "SMS Table Durum Update Table Name=YOKTABLO\n", "", "YOKTABLO"},
      {"sent-date column misnamed",
       "SMS Table Durum Update Table Name=\nSMS Table tarih Field Name (text)=GONTARIH\n", "",
       "GONTARIH"},
      {"update table is a plain view", "SMS Table Durum Update Table Name=SMSVIEW\n",
       "CREATE VIEW SMSVIEW AS SELECT * FROM SMS", "SMSVIEW"},
      {"flag column misnamed in the update table",
       "SMS Table Durum Update Table Name=DIGER\n",
       "CREATE TABLE DIGER (ID INTEGER PRIMARY KEY, GONDERILDI int)", "DURUM"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedExeDir round;
    SendTest::Setup s;
    s.firma = "3";
    s.urlPost = "1";
    s.extraDb = c.extraDb;
    op = FakeOperator();
    start(s);
    server.clearRequests();
    server.setReply({200, "text/plain", "OK"});
    if (!c.setUp.isEmpty())
      sql(c.setUp);
    const int a = addRow("5321", "bir");
    addRow("5322", "iki");

    for (int tick = 0; tick < 3; ++tick) {
      try {
        sender->LBAktarClick();
        ADD_FAILURE() << "no error";
      } catch (const EException& e) {
        EXPECT_TRUE(e.message().contains("hiçbir mesaj gönderilmedi")) << e.what();
        EXPECT_TRUE(e.message().contains(c.namedInError)) << e.what();
      }
    }
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(row(a)["DURUM"].toInt(), 0);
    EXPECT_TRUE(logRows().isEmpty());
    sender.reset();
    dm.reset();
  }
}

TEST_F(DeliveryTest, readOnlyDatabase_sendsNothing) {
  formPostProvider({200, "text/plain", "OK"});
  const int a = addRow("5321", "bir");
  // The connection refuses every write, as it does on a read-only database file (a file's
  // permissions do not stop the root user these tests may run as).
  sql("PRAGMA query_only=1");
  try {
    sender->LBAktarClick();
    ADD_FAILURE() << "no error";
  } catch (const EException& e) {
    EXPECT_TRUE(e.message().contains("readonly")) << e.what();
  }
  EXPECT_EQ(server.requestCount(), 0u);
  sql("PRAGMA query_only=0");
  EXPECT_EQ(row(a)["DURUM"].toInt(), 0);
}

// The provider took the message but the row could not be marked: the message is never sent
// again; once the database takes writes the row is marked and logged, without a second call,
// in this run or after a restart.
TEST_F(DeliveryTest, acceptedButUnmarked_isMarkedLaterWithoutASecondSend) {
  for (bool restartBetween : {false, true}) {
    SCOPED_TRACE(restartBetween ? "after a restart" : "same run");
    ScopedExeDir round;
    op = FakeOperator();
    formPostProvider({200, "text/plain", "ID:77"});
    server.clearRequests();
    const int a = addRow("5321", "bir");
    const int b = addRow("5322", "iki");
    sql("CREATE TRIGGER flag_fails BEFORE UPDATE OF DURUM ON SMS WHEN NEW.DURUM=1 "
        "BEGIN SELECT RAISE(ABORT, 'kilitli'); END");

    sender->LBAktarClick();
    EXPECT_EQ(op.messages.size(), 1);  // the failed write ends the batch with its box
    // The next pass first repeats the writes, which fail again: it sends nothing at all.
    EXPECT_THROW(sender->LBAktarClick(), EException);
    EXPECT_EQ(requestsFor("bir"), 1u);
    EXPECT_EQ(requestsFor("iki"), 0u);
    EXPECT_EQ(row(a)["DURUM"].toInt(), 0);

    sql("DROP TRIGGER flag_fails");
    if (restartBetween)
      restart();
    sender->LBAktarClick();

    EXPECT_EQ(requestsFor("bir"), 1u);
    EXPECT_EQ(requestsFor("iki"), 1u);
    EXPECT_EQ(row(a)["DURUM"].toInt(), 1);
    EXPECT_EQ(row(a)["SONUC"].toString(), "ID:77");
    EXPECT_EQ(row(b)["DURUM"].toInt(), 1);
    const auto log = logRows();
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0][5], QString::number(a));
    EXPECT_EQ(log[1][5], QString::number(b));
    EXPECT_TRUE(journal()->pending().isEmpty());
    EXPECT_FALSE(journal()->find(QString::number(a)).has_value());
    sender.reset();
    dm.reset();
  }
}

// The hotel system holds a write transaction past the busy time-out just after the provider
// answered: the message is not sent again when the lock goes.
TEST_F(DeliveryTest, databaseLockedAfterTheSend_noSecondSend) {
  formPostProvider({200, "text/plain", "OK"});
  const int a = addRow("5321", "bir");
  const QString dbFile = QDir(AppPaths::executableDir()).filePath("q.db");
  std::atomic<bool> locked{false};
  std::thread holder;
  server.setHandler([&](const RecordedRequest&) {
    if (!holder.joinable()) {
      holder = std::thread([&] {
        {
          QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "hotel-writer");
          db.setDatabaseName(dbFile);
          db.open();
          QSqlQuery q(db);
          q.exec("BEGIN IMMEDIATE");
          q.exec("UPDATE SMS SET KULLANICI='otel' WHERE 1=0");
          locked = true;
          QThread::msleep(7000);  // past the driver's 5 s busy time-out
          q.exec("ROLLBACK");
        }
        QSqlDatabase::removeDatabase("hotel-writer");
      });
      while (!locked) QThread::msleep(5);
    }
    return ScriptedReply(200, "text/plain", "OK");
  });

  sender->LBAktarClick();
  EXPECT_EQ(op.messages.size(), 1);  // the write failed, the operator is told
  EXPECT_EQ(row(a)["DURUM"].toInt(), 0);
  holder.join();

  sender->LBAktarClick();
  EXPECT_EQ(server.requestCount(), 1u);
  EXPECT_EQ(row(a)["DURUM"].toInt(), 1);
  EXPECT_EQ(logRows().size(), 1);
}

// A call that never reported back (a time-out here; a kill in the field) may have reached the
// provider: the row is sent once more, and the journal records that this was a resend.
TEST_F(DeliveryTest, unknownOutcome_isSentAgainOnceAndRecordedAsResend) {
  ScriptedReply late(200, "text/plain", "OK");
  late.delayMs = 1500;
  formPostProvider(late);
  sender->setFormPostTimeoutMs(300);
  const int a = addRow("5321", "bir");

  sender->LBAktarClick();
  EXPECT_EQ(requestsFor("bir"), 1u);
  EXPECT_EQ(row(a)["DURUM"].toInt(), 0);
  const auto entry = journal()->find(QString::number(a));
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->state, Outbox::State::Calling);

  server.setReply({200, "text/plain", "OK"});
  sender->LBAktarClick();
  EXPECT_EQ(requestsFor("bir"), 2u);
  EXPECT_EQ(row(a)["DURUM"].toInt(), 1);
  const auto resends = journal()->resends();
  ASSERT_EQ(resends.size(), 1);
  EXPECT_EQ(resends[0].key, QString::number(a));
  EXPECT_EQ(resends[0].phone, "5321");
  EXPECT_EQ(resends[0].resends, 1);
}

// A message whose resend's outcome is unknown too is never sent again on its own; the queue
// behind it goes on, and the operator either allows one more call or counts it as sent.
TEST_F(DeliveryTest, unknownTwice_isHeldBackUntilTheOperatorDecides) {
  ScriptedReply late(200, "text/plain", "OK");
  late.delayMs = 1500;
  formPostProvider(late);
  sender->setFormPostTimeoutMs(300);
  const int a = addRow("5321", "bir");
  const int b = addRow("5322", "iki");
  // A pass ends at an unknown outcome; the next one resends, and so on down the queue.
  for (int pass = 0; pass < 6 && op.heldBack != 2; ++pass) {
    try {
      sender->LBAktarClick();
    } catch (const std::exception&) {
    }
  }
  ASSERT_EQ(requestsFor("bir"), 2u);
  ASSERT_EQ(requestsFor("iki"), 2u);
  EXPECT_EQ(op.heldBack, 2);

  server.setReply({200, "text/plain", "OK"});
  const int c = addRow("5323", "üç");
  sender->LBAktarClick();
  sender->LBAktarClick();
  EXPECT_EQ(requestsFor("bir"), 2u) << "a held message went out again on its own";
  EXPECT_EQ(requestsFor("iki"), 2u);
  EXPECT_EQ(requestsFor("üç"), 1u) << "the queue behind the held rows stopped";
  EXPECT_EQ(row(c)["DURUM"].toInt(), 1);
  EXPECT_EQ(row(a)["DURUM"].toInt(), 0) << "a held row is left unsent in the hotel's table";
  const QList<Outbox::Entry> held = sender->heldBack();
  ASSERT_EQ(held.size(), 2);
  EXPECT_EQ(held[0].key, QString::number(a));
  EXPECT_EQ(held[0].phone, "5321");

  // One more call for a: sent once, marked, logged.
  const int logBefore = logRows().size();
  ASSERT_TRUE(sender->releaseHeld(QString::number(a)));
  EXPECT_EQ(op.heldBack, 1);
  sender->LBAktarClick();
  EXPECT_EQ(requestsFor("bir"), 3u);
  EXPECT_EQ(row(a)["DURUM"].toInt(), 1);
  sender->LBAktarClick();
  EXPECT_EQ(requestsFor("bir"), 3u);

  // b counted as sent: marked and logged as a pass does, no call.
  ASSERT_TRUE(sender->markHeldSent(QString::number(b)));
  EXPECT_EQ(requestsFor("iki"), 2u);
  EXPECT_EQ(row(b)["DURUM"].toInt(), 1);
  EXPECT_EQ(logRows().size(), logBefore + 2);
  EXPECT_EQ(op.heldBack, 0);
  EXPECT_TRUE(sender->heldBack().isEmpty());
  EXPECT_FALSE(journal()->find(QString::number(b)).has_value());

  // Keys that hold nothing: a key never held, one already decided.
  EXPECT_FALSE(sender->releaseHeld(QString::number(c)));
  EXPECT_FALSE(sender->markHeldSent(QString::number(b)));
  EXPECT_FALSE(sender->markHeldSent("9999"));
}

// A held entry whose row now holds another message (the key reused) is forgotten, and the new
// message is not marked on its behalf.
TEST_F(DeliveryTest, markHeldSent_neverMarksAnotherMessageUnderTheSameKey) {
  ScriptedReply late(200, "text/plain", "OK");
  late.delayMs = 1500;
  formPostProvider(late);
  sender->setFormPostTimeoutMs(300);
  const int a = addRow("5321", "bir");
  for (int pass = 0; pass < 2; ++pass) {
    try {
      sender->LBAktarClick();
    } catch (const std::exception&) {
    }
  }
  ASSERT_EQ(sender->heldBack().size(), 1);
  sql("UPDATE SMS SET MESAJ='başka' WHERE ID=?", {a});
  EXPECT_TRUE(sender->markHeldSent(QString::number(a)));
  EXPECT_EQ(row(a)["DURUM"].toInt(), 0);
  EXPECT_TRUE(sender->heldBack().isEmpty());
}

// A refusal the provider answered, or a call that never left (no connection), leaves no
// doubt: the next send of the row is an ordinary one, not a resend.
TEST_F(DeliveryTest, refusedOrUnsentCalls_areNotResends) {
  formPostProvider({503, "text/plain", "dolu"});
  const int a = addRow("5321", "bir");
  sender->LBAktarClick();
  EXPECT_FALSE(journal()->find(QString::number(a)).has_value());

  int closedPort;
  {
    LocalServer gone;
    closedPort = gone.port();
  }
  writeTextFile(iniPath(), readTextFile(iniPath())
                               .replace(server.url("/post"), QString("http://127.0.0.1:%1/post").arg(closedPort))
                               .toUtf8());
  sender->LBAktarClick();
  EXPECT_FALSE(journal()->find(QString::number(a)).has_value());
  EXPECT_TRUE(journal()->resends().isEmpty());
  EXPECT_EQ(row(a)["DURUM"].toInt(), 0);
}

// A kill after the row's writes were committed but before the journal's entry went: the
// next start finds the row marked and its LOG line there, and writes neither again. An entry
// of an older journal whose flag was committed apart from its LOG line gets that line.
TEST_F(DeliveryTest, interruptedAfterTheCommit_nothingIsWrittenTwice) {
  formPostProvider({200, "text/plain", "OK"});
  const int committed = addRow("5322", "iki", 1);
  sql("INSERT INTO LOG (TARIH,SAAT,[TABLE],[USER],ISLEM,KAYITNO,DEGISIKLIK) VALUES "
      "('01.02.2026','10:00:00','RES','SMS','SMSGONDER',?,'GONDERILDI')",
      {QString::number(committed)});
  const int older = addRow("5321", "bir", 1);
  {
    auto box = journal();
    for (const auto& [id, text] : {std::pair{committed, QString("iki")}, std::pair{older, QString("bir")}}) {
      box->begin(QString::number(id), id == older ? "5321" : "5322", Outbox::hashOf(text),
                 "HTTP POST (form)", QDateTime::currentDateTime());
      box->accepted(QString::number(id), std::nullopt, QString("OK"));
    }
  }
  {
    // What an older version left: the flag committed, only the LOG line to come.
    QSqlDatabase j = QSqlDatabase::addDatabase("QSQLITE", "older-journal");
    j.setDatabaseName(outboxPath());
    ASSERT_TRUE(j.open());
    execOrFail(j, "UPDATE outbox SET state='marked' WHERE rowkey=?", {QString::number(older)});
    j.close();
  }
  QSqlDatabase::removeDatabase("older-journal");
  restart();
  sender->LBAktarClick();
  EXPECT_EQ(server.requestCount(), 0u);
  const auto log = logRows();
  ASSERT_EQ(log.size(), 2);
  EXPECT_EQ(log[0][5], QString::number(committed));
  EXPECT_EQ(log[1][5], QString::number(older));
  EXPECT_TRUE(journal()->pending().isEmpty());
  sender->LBAktarClick();
  EXPECT_EQ(logRows().size(), 2);
}

// An entry left under a key that now holds another message (a deleted row's key used again)
// neither blocks nor marks the new message.
TEST_F(DeliveryTest, staleEntryOfAnotherMessage_doesNotMarkTheNewOne) {
  formPostProvider({200, "text/plain", "OK"});
  const int a = addRow("5321", "yeni mesaj");
  {
    auto box = journal();
    box->begin(QString::number(a), "5399", Outbox::hashOf("eski mesaj"), "HTTP POST (form)",
               QDateTime::currentDateTime());
    box->accepted(QString::number(a), std::nullopt, QString("OK"));
  }
  sender->LBAktarClick();
  EXPECT_EQ(requestsFor("yeni mesaj"), 1u);
  EXPECT_EQ(row(a)["DURUM"].toInt(), 1);
  EXPECT_EQ(logRows().size(), 1);
  EXPECT_TRUE(journal()->resends().isEmpty());
}

TEST_F(DeliveryTest, journalThatCannotBeWritten_stopsTheSendBeforeTheCall) {
  formPostProvider({200, "text/plain", "OK"});
  const int a = addRow("5321", "bir");
  // A folder where the journal file should be.
  QDir().mkpath(outboxPath());
  EXPECT_THROW(sender->LBAktarClick(), EException);
  EXPECT_EQ(server.requestCount(), 0u);
  EXPECT_EQ(row(a)["DURUM"].toInt(), 0);
}

// Two copies on one queue: the one without the lock skips the pass with a note, no box.
TEST_F(DeliveryTest, secondSenderOnTheQueue_skipsThePass) {
  formPostProvider({200, "text/plain", "OK"});
  const int a = addRow("5321", "bir");
  TFDM other;
  other.DataModuleCreate();
  QueueLock held(other);
  ASSERT_TRUE(held.tryAcquire());

  sender->TimerSMSTimer();
  EXPECT_EQ(server.requestCount(), 0u);
  EXPECT_TRUE(op.messages.isEmpty());
  EXPECT_TRUE(lastStatus().endsWith("Bu kuyruktan başka bir Ulakhan gönderim yapıyor; bu tarama atlandı."))
      << lastStatus().toStdString();
  EXPECT_EQ(row(a)["DURUM"].toInt(), 0);

  held.release();
  sender->TimerSMSTimer();
  EXPECT_EQ(server.requestCount(), 1u);
  EXPECT_EQ(row(a)["DURUM"].toInt(), 1);
}

TEST(QueueLockText, sqlServerStatementsAreSessionOwnedAndDoNotWait) {
  EXPECT_EQ(QueueLock::sqlServerAcquireText(),
            "SET NOCOUNT ON; DECLARE @r int; EXEC @r = sp_getapplock @Resource = ?, "
            "@LockMode = 'Exclusive', @LockOwner = 'Session', @LockTimeout = 0; SELECT @r");
  EXPECT_EQ(QueueLock::sqlServerReleaseText(),
            "EXEC sp_releaseapplock @Resource = ?, @LockOwner = 'Session'");
  EXPECT_EQ(QueueLock::resourceName("Sms"), "Ulakhan-SMS");
}

// Replies as they were met on the wire, through a whole pass: what is stored, what is marked.
TEST_F(DeliveryTest, oddRepliesThroughAPass) {
  {
    SCOPED_TRACE("FastApi reply wrapped in blanks and line breaks");
    ScopedExeDir round;
    fastApiProvider("\n 0|5542\n");
    const int a = addRow("5321", "bir");
    sender->LBAktarClick();
    EXPECT_EQ(row(a)["OPERATORSMSID"].toString(), "5542");
    EXPECT_EQ(row(a)["SONUC"].toString(), "\n 0|5542\n");
    sender.reset();
    dm.reset();
  }
  {
    SCOPED_TRACE("empty answers are stored as empty text");
    ScopedExeDir round;
    formPostProvider({200, "text/plain", ""});
    const int a = addRow("5321", "bir");
    sender->LBAktarClick();
    EXPECT_EQ(row(a)["DURUM"].toInt(), 1);
    EXPECT_EQ(count(QString("SELECT typeof(SONUC)='text' AND SONUC='' FROM SMS WHERE ID=%1").arg(a)), 1);
    sender.reset();
    dm.reset();
  }
  {
    SCOPED_TRACE("FastApi reply without a marker: empty id, not NULL");
    ScopedExeDir round;
    fastApiProvider("-1|hata");
    const int a = addRow("5321", "bir");
    sender->LBAktarClick();
    EXPECT_EQ(count(QString("SELECT OPERATORSMSID IS NOT NULL AND OPERATORSMSID='' FROM SMS WHERE ID=%1").arg(a)), 1);
    // A refusal is no error, yet the operator hears of it, in the provider's words.
    EXPECT_TRUE(lastStatus().endsWith("Toplam 1 Adet SMS Gönderildi... 1 ret")) << lastStatus().toStdString();
    ASSERT_EQ(op.messages.size(), 1);
    EXPECT_TRUE(op.messages[0].contains("\"-1|hata\"")) << op.messages[0].toStdString();
    op.messages.clear();
    sender.reset();
    dm.reset();
  }
  {
    SCOPED_TRACE("FigenSoft 2xx of another shape counts as accepted");
    ScopedExeDir round;
    start();
    server.setReply({200, "text/html", "<html><body>Tamam</body></html>"});
    const int a = addRow("5321", "bir");
    sender->LBAktarClick();
    EXPECT_EQ(row(a)["DURUM"].toInt(), 1);
    EXPECT_TRUE(op.messages.isEmpty()) << op.messages.join('\n').toStdString();
    sender.reset();
    dm.reset();
  }
  {
    SCOPED_TRACE("a redirect marks nothing");
    ScopedExeDir round;
    ScriptedReply moved(301, "text/html", "<html>moved</html>");
    moved.headers = {{"Location", "https://yeni.invalid/post"}};
    formPostProvider(moved);
    const int a = addRow("5321", "bir");
    const int b = addRow("5322", "iki");
    sender->LBAktarClick();
    sender->LBAktarClick();
    EXPECT_EQ(row(a)["DURUM"].toInt(), 0);
    EXPECT_EQ(row(b)["DURUM"].toInt(), 0);
    EXPECT_EQ(requestsFor("iki"), 0u);  // the batch ends at the first refusal
    ASSERT_EQ(op.messages.size(), 2);
    EXPECT_TRUE(op.messages[0].contains("Location: https://yeni.invalid/post")) << op.messages[0].toStdString();
    sender.reset();
    dm.reset();
  }
}

// A journal beside a program that was pointed at another database (or queue table) keeps
// that queue's entries to itself: they neither block nor mark rows of this one.
TEST(OutboxTest, entriesBelongToTheirQueue) {
  ScopedExeDir dir;
  Outbox box(dir.file("Ulakhan.Outbox.db"));
  box.setQueue(Outbox::queueIdOf("Provider=SQLite;Data Source=a.db", "SMS", "ID"));
  box.begin("1", "5321", Outbox::hashOf("bir"), "FastApi", QDateTime::currentDateTime());
  box.accepted("1", QString("77"), QString("0|77"));
  ASSERT_EQ(box.pending().size(), 1);
  box.close();  // the journal is open only while it is used

  Outbox other(dir.file("Ulakhan.Outbox.db"));
  other.setQueue(Outbox::queueIdOf("Provider=SQLite;Data Source=b.db", "SMS", "ID"));
  EXPECT_FALSE(other.find("1").has_value());
  EXPECT_TRUE(other.pending().isEmpty());

  other.setQueue(Outbox::queueIdOf("Provider=SQLite;Data Source=a.db", "sms", "id"));
  const auto e = other.find("1");
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->state, Outbox::State::Accepted);
  EXPECT_EQ(e->operatorId, QString("77"));
  EXPECT_EQ(e->sonuc, QString("0|77"));
  // The connection string (which may hold a password) is not in the file.
  EXPECT_FALSE(readTextFile(dir.file("Ulakhan.Outbox.db")).contains("a.db"));
}
