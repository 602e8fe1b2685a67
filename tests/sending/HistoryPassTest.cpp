// The send pass and the status check with the send history: what each sent message leaves in
// it, and that a history that cannot be written (deleted, read-only, held by another process,
// on a full disk) never stops a send or sends anything twice; a clock set back an hour during
// a batch leaves no negative duration.
#include <QFile>
#include <QScopeGuard>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <functional>

#include "SendFixture.h"
#include "platform/Clock.h"
#include "report/Report.h"
#include "sending/Outbox.h"
#include "sending/SendHistory.h"
#include "support/SmallDisk.h"
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {


class HistoryPassTest : public SendTest {
 protected:
  void SetUp() override {
    SendTest::Setup s;
    s.firma = "2";
    s.yeni = "1";
    start(s);
    sender->setHistoryPatience({0, 0, 0});
    server.setHandler([this](const RecordedRequest& r) {
      if (soapOperation(r) == "GetStatus")
        return soap11(kTempuri, "GetStatus", "<GetStatusResult>0|1</GetStatusResult>");
      return soap11(kTempuri, "SendSms", "<SendSmsResult>0|" + std::to_string(++m_ids) + "</SendSmsResult>");
    });
  }
  QString historyPath() const { return dir.file("Ulakhan.History.db"); }
  int sendsOf(const std::string& text) {
    int n = 0;
    for (const RecordedRequest& r : server.requests())
      n += soapOperation(r) == "SendSms" && xmlText(r.body, "messageContent") == QString::fromStdString(text);
    return n;
  }
  // Every message went out exactly once, every row is marked with its LOG line, and the
  // journal keeps nothing: the history's trouble changed nothing of the sending.
  void expectEachSentOnce(const QStringList& texts) {
    for (const QString& t : texts)
      EXPECT_EQ(sendsOf(t.toStdString()), 1) << t;
    EXPECT_EQ(count("SELECT COUNT(*) FROM SMS WHERE DURUM<>1"), 0);
    EXPECT_EQ(logRows().size(), count("SELECT COUNT(*) FROM SMS"));
    Outbox box(TSender::outboxPath());
    box.setQueue(Outbox::queueIdOf(dm->CurrentConnectionString, dm->SMSTable, dm->KeyField));
    EXPECT_TRUE(box.all().isEmpty());
    EXPECT_TRUE(op.messages.isEmpty()) << op.messages.join('\n');  // no box for the history
  }
  QStringList addRows(const QString& prefix, int n) {
    QStringList texts;
    for (int i = 0; i < n; ++i) {
      texts << prefix + QString::number(i);
      addRow("90532" + QString::number(1000000 + i), texts.last());
    }
    return texts;
  }
  int recorded() { return rowsOfFile(historyPath(), "SELECT COUNT(*) FROM sends")[0][0].toInt(); }
  int troubles() const {
    return int(std::count_if(op.historyTroubles.begin(), op.historyTroubles.end(),
                             [](const QString& t) { return !t.isEmpty(); }));
  }

  std::atomic<int> m_ids{0};
};

TEST_F(HistoryPassTest, eachSentMessageIsRecorded_andTheStatusCheckAddsItsFirstState) {
  const int a = addRow("905321112233", "bir");
  sql("UPDATE SMS SET SMSTUR='CIN', GTARIH=datetime('now','localtime','-120 seconds') WHERE ID=?", {a});
  const int b = addRow("905321112234", "iki");  // a NULL kind
  sql("UPDATE SMS SET SMSTUR=NULL WHERE ID=?", {b});
  EXPECT_FALSE(QFile::exists(historyPath()));

  sender->LBAktarClick();
  const auto rows = rowsOfFile(historyPath(), "SELECT rowkey, phone, kind, provider, waited, operatorid, answer, "
                                               "outcome, parts FROM sends ORDER BY id");
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0][0].toString(), QString::number(a));
  EXPECT_EQ(rows[0][1].toString(), "********2233");
  EXPECT_EQ(rows[0][2].toString(), "CIN");
  EXPECT_EQ(rows[0][3].toString(), "FastApi");
  EXPECT_GE(rows[0][4].toInt(), 120);
  EXPECT_LE(rows[0][4].toInt(), 130);
  EXPECT_EQ(rows[0][5].toString(), row(a)["OPERATORSMSID"].toString());
  EXPECT_EQ(rows[0][6].toString(), row(a)["SONUC"].toString());
  EXPECT_EQ(SendHistory::Outcome(rows[0][7].toInt()), SendHistory::Outcome::NoStateYet);
  EXPECT_EQ(rows[0][8].toInt(), 1);
  EXPECT_EQ(rows[1][2].toString(), "");  // no kind: an empty one, as the reports group it

  sender->SMSDurumKontrol();
  EXPECT_EQ(row(a)["OPERATORSMSRESULT"].toString(), "1");
  const auto states = rowsOfFile(historyPath(), "SELECT outcome, state, took FROM sends ORDER BY id");
  for (const QVariantList& s : states) {
    EXPECT_EQ(SendHistory::Outcome(s[0].toInt()), SendHistory::Outcome::Delivered);
    EXPECT_EQ(s[1].toString(), "1");
    EXPECT_GE(s[2].toInt(), 0);
  }
  EXPECT_TRUE(op.historyTroubles.isEmpty()) << op.historyTroubles.join('\n');

  // The report reads it: the provider that sent them, their times.
  report::Source src = report::sourceOf(*dm, Clock::now());
  const report::Report r = report::build(src, {QDate::currentDate(), QDate::currentDate()});
  EXPECT_EQ(r.historyFrom, QDate::currentDate());
  ASSERT_EQ(r.byProvider.size(), 1);
  EXPECT_EQ(r.byProvider[0].counts.delivered, 2);
  EXPECT_EQ(r.waited.count, 2);
  EXPECT_EQ(r.took.count, 2);
}

// An id longer than its column is stored cut (and a CHAR column gives it back padded): the
// status check's state still reaches the message's record.
TEST_F(HistoryPassTest, aProviderIdCutToItsColumn_stillGetsItsDeliveryState) {
  const std::string longId(600, '7');
  server.setHandler([&](const RecordedRequest& r) {
    if (soapOperation(r) == "GetStatus")
      return soap11(kTempuri, "GetStatus", "<GetStatusResult>0|1</GetStatusResult>");
    return soap11(kTempuri, "SendSms", "<SendSmsResult>0|" + longId + "</SendSmsResult>");
  });
  const int a = addRow("905321112233", "uzun kimlik");
  sender->LBAktarClick();
  ASSERT_EQ(row(a)["OPERATORSMSID"].toString().size(), 500);
  sender->SMSDurumKontrol();
  const auto states = rowsOfFile(historyPath(), "SELECT outcome, state FROM sends");
  ASSERT_EQ(states.size(), 1);
  EXPECT_EQ(SendHistory::Outcome(states[0][0].toInt()), SendHistory::Outcome::Delivered);
  EXPECT_EQ(states[0][1].toString(), "1");
}

enum class Fault { Deleted, ReadOnly, Locked, FullDisk };

class HistoryFaultTest : public HistoryPassTest, public ::testing::WithParamInterface<Fault> {};

// Each fault under a pass of five messages; the file works again for a second pass.
TEST_P(HistoryFaultTest, aHistoryThatCannotBeWritten_neverStopsOrRepeatsASend) {
  const Fault fault = GetParam();
  // Where the disk must fill or turn read-only, the history is a link into a small file
  // system of its own (the journal stays on the healthy one).
  std::unique_ptr<SmallDisk> disk;
  if (fault == Fault::ReadOnly || fault == Fault::FullDisk) {
#ifdef Q_OS_LINUX
    disk = std::make_unique<SmallDisk>(dir.file("disk"), "size=512k");
    if (!disk->ok())
      disk.reset();
    else
      ASSERT_TRUE(QFile::link(disk->file("Ulakhan.History.db"), historyPath()));
#endif
    if (!disk && fault == Fault::FullDisk)
      GTEST_SKIP() << "a full disk needs a small file system, which only root mounts";
#ifdef Q_OS_UNIX
    if (!disk && ::geteuid() == 0)
      GTEST_SKIP() << "as root only a read-only file system stops a write, and none could be mounted";
#endif
  }
#ifdef Q_OS_WIN
  if (fault == Fault::Locked)
    GTEST_SKIP() << "no sqlite3 shell to hold the file from another process";
#endif
  QStringList texts = addRows("ilk", 1);
  sender->LBAktarClick();
  ASSERT_EQ(recorded(), 1);

  QProcess shell;
  switch (fault) {
    case Fault::Deleted:
      ASSERT_TRUE(QFile::remove(historyPath()));
      break;
    case Fault::ReadOnly:
      if (disk)
        ASSERT_TRUE(disk->remount("size=512k", true));
      else
        ASSERT_TRUE(QFile::setPermissions(historyPath(), QFileDevice::ReadOwner));
      break;
    case Fault::Locked:
      shell.start(QStringLiteral("sqlite3"), {historyPath()});
      ASSERT_TRUE(shell.waitForStarted()) << "sqlite3 (scripts/packages.txt) not found";
      shell.write("BEGIN EXCLUSIVE; SELECT 'held';\n");
      ASSERT_TRUE(shell.waitForReadyRead(5000));
      break;
    case Fault::FullDisk:
      disk->fill();
      break;
  }
  texts += addRows("kampanya", 5);
  sender->LBAktarClick();
  expectEachSentOnce(texts);
  // Told once (a deleted file is made anew at once, and that is told too).
  EXPECT_EQ(troubles(), 1) << op.historyTroubles.join('\n');

  switch (fault) {
    case Fault::Deleted: break;
    case Fault::ReadOnly:
      if (disk)
        ASSERT_TRUE(disk->remount("size=512k", false));
      else
        ASSERT_TRUE(QFile::setPermissions(historyPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
      break;
    case Fault::Locked:
      shell.write("COMMIT;\n.quit\n");
      shell.closeWriteChannel();
      ASSERT_TRUE(shell.waitForFinished(5000));
      break;
    case Fault::FullDisk: ASSERT_TRUE(QFile::remove(disk->file("filler"))); break;
  }
  texts += addRows("sonra", 2);
  sender->LBAktarClick();
  expectEachSentOnce(texts);
  EXPECT_EQ(troubles(), 1) << op.historyTroubles.join('\n');
  // The waiting records came out with the new ones; a deleted file lost only its first.
  EXPECT_EQ(recorded(), fault == Fault::Deleted ? 7 : 8);
  ASSERT_FALSE(op.historyTroubles.isEmpty());
  EXPECT_TRUE(op.historyTroubles.last().isEmpty());  // over, and said so
}

std::string faultName(const ::testing::TestParamInfo<Fault>& i) {
  static const char* const names[] = {"Deleted", "ReadOnly", "Locked", "FullDisk"};
  return names[int(i.param)];
}

INSTANTIATE_TEST_SUITE_P(Faults, HistoryFaultTest,
                         ::testing::Values(Fault::Deleted, Fault::ReadOnly, Fault::Locked, Fault::FullDisk), faultName);

// The clock set back an hour after the second of five messages: every message waited its ten
// minutes in the history, none a negative time, and the report's median says so.
TEST_F(HistoryPassTest, clockSetBackAnHourDuringABatch_noNegativeTimes) {
  QDateTime now = QDateTime::currentDateTime();
  const QDateTime queued = now.addSecs(-600);
  Clock::setNowOverride([&now] { return now; });
  const auto restore = qScopeGuard([] { Clock::setNowOverride({}); });
  for (const QString& t : addRows("saat", 5))
    sql("UPDATE SMS SET GTARIH=?, SMSTUR='KAMPANYA' WHERE MESAJ=?", {queued.toString("yyyy-MM-dd HH:mm:ss"), t});
  op.onProcessEvents = [&](int call) {
    if (call == 2)
      now = now.addSecs(-3600);
  };
  sender->LBAktarClick();
  EXPECT_EQ(count("SELECT COUNT(*) FROM SMS WHERE DURUM=1"), 5);
  const auto waited = rowsOfFile(historyPath(), "SELECT waited FROM sends ORDER BY id");
  ASSERT_EQ(waited.size(), 5);
  for (const QVariantList& w : waited) {
    EXPECT_GE(w[0].toInt(), 600);
    EXPECT_LE(w[0].toInt(), 610);
  }
  const report::Report r = report::build(report::sourceOf(*dm, now), {queued.date(), queued.date()});
  EXPECT_GE(r.waited.median, 600);
  EXPECT_LE(r.waited.p95, 610);
}

}  // namespace
