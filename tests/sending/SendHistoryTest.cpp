// The send history's file: what a record holds, the totals and durations the reports read,
// trimming, a clock that moves during a batch, and every way the file can fail (deleted,
// read-only, held by another process, a full disk, not a database): none raises, records
// wait in memory, one message says so.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <functional>
#include <memory>

#include "platform/Clock.h"
#include "sending/SendHistory.h"
#include "support/TestEnv.h"

#include "support/SmallDisk.h"
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

using Outcome = SendHistory::Outcome;
using Reader = SendHistory::Reader;

const QString kQueue = QStringLiteral("queue-a");
const QDateTime kStart(QDate(2026, 3, 10), QTime(9, 0));

// The clock of a test: a moment that moves only when told.
class FakeClock {
 public:
  explicit FakeClock(const QDateTime& at) : m_at(at) {
    Clock::setNowOverride([this] { return m_at; });
  }
  ~FakeClock() { Clock::setNowOverride({}); }
  void set(const QDateTime& at) { m_at = at; }

 private:
  QDateTime m_at;
};

SendHistory::Sent sent(const QString& key, const QDateTime& queued, const QString& kind = QStringLiteral("CIN"),
                       const QString& provider = QStringLiteral("FastApi")) {
  SendHistory::Sent s;
  s.key = key;
  s.phone = QStringLiteral("+90 532 111 22 33");
  s.kind = kind;
  s.provider = provider;
  s.queued = queued;
  s.day = queued.isValid() ? queued.date() : kStart.date();
  s.operatorId = QStringLiteral("id-") + key;
  s.answer = QStringLiteral("0|id-") + key;
  s.parts = 2;
  return s;
}

class SendHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    history = std::make_unique<SendHistory>(path());
    history->setQueue(kQueue);
    history->setPatience({0, 0, 0});
    history->onTrouble = [this](const QString& t) { troubles << t; };
  }
  QString path() const { return dir.file(QStringLiteral("Ulakhan.History.db")); }

  ScopedExeDir dir;
  FakeClock clock{kStart};
  std::unique_ptr<SendHistory> history;
  QStringList troubles;
};

TEST_F(SendHistoryTest, aRecordHoldsTheMessageAndItsFirstDeliveryState) {
  history->beginPass();
  SendHistory::Sent seven = sent(QStringLiteral("7"), kStart.addSecs(-90));
  seven.answer = QStringLiteral("0|id-7 \"tırnak\" \\ ters\nsatır\t");  // kept as it came
  history->recordSent(seven);
  SendHistory::Sent noKind = sent(QStringLiteral("8"), QDateTime(), QString());
  noKind.operatorId.reset();
  noKind.answer.reset();
  history->recordSent(noKind);
  EXPECT_EQ(history->waiting(), 2);
  EXPECT_FALSE(QFile::exists(path()));  // nothing written per message
  history->flush();
  EXPECT_EQ(history->waiting(), 0);
  EXPECT_TRUE(troubles.isEmpty()) << troubles.join('\n');

  clock.set(kStart.addSecs(45));
  history->beginPass();
  history->recordDelivery(QStringLiteral("7"), QStringLiteral("id-7"), QStringLiteral("İletildi"));
  history->recordDelivery(QStringLiteral("7"), QStringLiteral("id-7"), QStringLiteral("İletilemedi"));  // not the first
  history->recordDelivery(QStringLiteral("9"), QStringLiteral("id-9"), QStringLiteral("1"));  // no such record
  history->flush();

  const auto rows = rowsOfFile(path(), QStringLiteral("SELECT rowkey, phone, kind, provider, day, queued, sent, waited, "
                                                  "operatorid, answer, outcome, state, stateat, took, parts "
                                                  "FROM sends ORDER BY rowkey"));
  ASSERT_EQ(rows.size(), 2);
  const QVariantList& r = rows[0];
  EXPECT_EQ(r[0].toString(), "7");
  EXPECT_EQ(r[1].toString(), "+** *** *** 22 33");  // masked as the log masks it
  EXPECT_EQ(r[2].toString(), "CIN");
  EXPECT_EQ(r[3].toString(), "FastApi");
  EXPECT_EQ(r[4].toString(), "2026-03-10");
  EXPECT_EQ(r[5].toLongLong(), kStart.addSecs(-90).toMSecsSinceEpoch());
  EXPECT_EQ(r[6].toLongLong(), kStart.toMSecsSinceEpoch());
  EXPECT_EQ(r[7].toInt(), 90);
  EXPECT_EQ(r[8].toString(), "id-7");
  EXPECT_EQ(r[9].toString(), *seven.answer);
  EXPECT_EQ(Outcome(r[10].toInt()), Outcome::Delivered);
  EXPECT_EQ(r[11].toString(), "İletildi");
  EXPECT_EQ(r[12].toLongLong(), kStart.addSecs(45).toMSecsSinceEpoch());
  EXPECT_EQ(r[13].toInt(), 45);
  EXPECT_EQ(r[14].toInt(), 2);
  // No kind, no date, no id: an empty kind, the send's own day, no report to wait for.
  EXPECT_EQ(rows[1][2].toString(), "");
  EXPECT_TRUE(rows[1][5].isNull());
  EXPECT_TRUE(rows[1][7].isNull());
  EXPECT_EQ(Outcome(rows[1][10].toInt()), Outcome::NoReport);

  {
    Reader reader(path(), kQueue);
    EXPECT_EQ(reader.coveredFrom(), kStart.date());
    QMap<Outcome, qint64> byOutcome;
    for (const Reader::Total& t : reader.totals(kStart.date(), kStart.date())) byOutcome[t.outcome] += t.messages;
    EXPECT_EQ(byOutcome, (QMap<Outcome, qint64>{{Outcome::Delivered, 1}, {Outcome::NoReport, 1}}));
    QList<std::pair<int, qint64>> waits;
    for (const Reader::Wait& w : reader.waits(kStart.date(), kStart.date())) waits << std::pair{int(w.measure), w.seconds};
    EXPECT_EQ(waits, (QList<std::pair<int, qint64>>{{0, 90}, {1, 45}}));
  }
  // Another queue's reader sees nothing of this one.
  Reader other(path(), QStringLiteral("queue-b"));
  EXPECT_FALSE(other.coveredFrom().isValid());
  EXPECT_TRUE(other.totals(kStart.date(), kStart.date()).isEmpty());
}

TEST_F(SendHistoryTest, messagesStillAwaitingAStateAreToldFromTheirDate) {
  history->beginPass();
  history->recordSent(sent(QStringLiteral("1"), kStart.addSecs(-3600)));
  history->recordSent(sent(QStringLiteral("2"), kStart.addDays(-2)));
  SendHistory::Sent refused = sent(QStringLiteral("3"), kStart);
  refused.refused = true;
  history->recordSent(refused);
  history->flush();
  Reader reader(path(), kQueue);
  const auto awaited = reader.awaitedAfter(kStart.addDays(-1), kStart.date().addDays(-3), kStart.date());
  ASSERT_EQ(awaited.size(), 1);
  EXPECT_EQ(awaited[0].day, kStart.date());
  EXPECT_EQ(awaited[0].messages, 1);
}

// A clock set back an hour in the middle of a batch: the batch's times go on from its start,
// no duration is negative, and a state that seems to come before its send is left untimed.
TEST_F(SendHistoryTest, clockSetBackDuringABatch_durationsStayWhole) {
  history->beginPass();
  for (int i = 0; i < 5; ++i) {
    if (i == 2)
      clock.set(kStart.addSecs(-3600));
    history->recordSent(sent(QString::number(i), kStart.addSecs(-60)));
  }
  history->flush();
  // The next pass takes the clock as it now reads: an hour before the first sends.
  history->beginPass();
  history->recordDelivery(QStringLiteral("0"), QStringLiteral("id-0"), QStringLiteral("İletildi"));
  history->flush();
  const auto rows = rowsOfFile(path(), QStringLiteral("SELECT waited, took, outcome FROM sends ORDER BY CAST(rowkey AS INTEGER)"));
  ASSERT_EQ(rows.size(), 5);
  for (const QVariantList& r : rows) {
    EXPECT_GE(r[0].toLongLong(), 60);
    EXPECT_LE(r[0].toLongLong(), 61);
  }
  EXPECT_EQ(Outcome(rows[0][2].toInt()), Outcome::Delivered);
  EXPECT_TRUE(rows[0][1].isNull());
  Reader reader(path(), kQueue);
  for (const Reader::Wait& w : reader.waits(kStart.date().addDays(-1), kStart.date())) {
    EXPECT_GE(w.seconds, 0);
    EXPECT_EQ(w.measure, SendHistory::Measure::QueuedToSent);
  }
}

TEST_F(SendHistoryTest, keptDaysOnly_andTheCoverageFollows) {
  // One message a day, each sent the day it was queued; the history began five days ago.
  history->setKeepDays(3);
  for (int ago : {5, 3, 2, 0}) {
    clock.set(kStart.addDays(-ago));
    history->beginPass();
    history->recordSent(sent(QStringLiteral("k%1").arg(ago), kStart.addDays(-ago)));
    history->flush();
  }
  const auto days = rowsOfFile(path(), QStringLiteral("SELECT DISTINCT day FROM sends ORDER BY day"));
  ASSERT_EQ(days.size(), 2);
  EXPECT_EQ(days[0][0].toString(), "2026-03-08");
  EXPECT_TRUE(rowsOfFile(path(), QStringLiteral("SELECT * FROM totals WHERE day<'2026-03-08'")).isEmpty());
  EXPECT_TRUE(rowsOfFile(path(), QStringLiteral("SELECT * FROM waits WHERE day<'2026-03-08'")).isEmpty());
  EXPECT_EQ(Reader(path(), kQueue).coveredFrom(), QDate(2026, 3, 8));

  // 0 keeps nothing: no new record, and the old ones go at the next day's trim.
  history->setKeepDays(0);
  history->recordSent(sent(QStringLiteral("x"), kStart));
  EXPECT_EQ(history->waiting(), 0);
  clock.set(kStart.addDays(1));
  history->beginPass();
  history->flush();
  EXPECT_TRUE(rowsOfFile(path(), QStringLiteral("SELECT * FROM sends")).isEmpty());
  EXPECT_GT(Reader(path(), kQueue).coveredFrom(), kStart.date().addDays(1));
}

TEST(SendHistoryKeepDays, settingTextsRead) {
  struct Case {
    const char* text;
    std::optional<int> days;
  } cases[] = {{"400", 400}, {" 30 ", 30}, {"0", 0}, {"36500", 36500}, {"36501", std::nullopt},
               {"-1", std::nullopt}, {"1,5", std::nullopt}, {"", std::nullopt}, {"on", std::nullopt},
               {"+7", std::nullopt}, {"٣", std::nullopt}};
  for (const Case& c : cases)
    EXPECT_EQ(SendHistory::keepDaysOf(QString::fromUtf8(c.text)), c.days) << c.text;
}

// ---------------------------------------------------------------------------------------------
// Faults: a file that cannot take the records never raises and never loses what it cannot
// write until memory's limit; one message per trouble, one when it is over.

TEST_F(SendHistoryTest, deletedWhileRunning_goesOnInANewFileAndSaysSoOnce) {
  history->beginPass();
  history->recordSent(sent(QStringLiteral("1"), kStart));
  history->flush();
  ASSERT_TRUE(QFile::remove(path()));
  for (int i = 2; i <= 4; ++i) {
    history->recordSent(sent(QString::number(i), kStart));
    history->flush();
  }
  ASSERT_EQ(troubles.size(), 2) << troubles.join('\n');
  EXPECT_TRUE(troubles[0].contains("silinmiş")) << troubles[0];
  EXPECT_TRUE(troubles[1].isEmpty());  // written again: the trouble is over
  EXPECT_EQ(rowsOfFile(path(), QStringLiteral("SELECT COUNT(*) FROM sends"))[0][0].toInt(), 3);
}

// Made read-only while running: by its mode for a user, by a read-only file system for root
// (whom modes do not stop).
TEST_F(SendHistoryTest, readOnlyFile_recordsWaitAndAreWrittenOnceItIsWritable) {
  std::unique_ptr<SendHistory> h = std::move(history);
  std::function<bool(bool)> setReadOnly;
#ifdef Q_OS_LINUX
  SmallDisk disk(dir.file(QStringLiteral("disk")), "size=4m");
  if (disk.ok()) {
    h = std::make_unique<SendHistory>(disk.file(QStringLiteral("Ulakhan.History.db")));
    setReadOnly = [&](bool ro) { return disk.remount("size=4m", ro); };
  }
#endif
  const QString file = h->path();
  if (!setReadOnly) {
#ifdef Q_OS_UNIX
    if (::geteuid() == 0)
      GTEST_SKIP() << "as root only a read-only file system stops a write, and none could be mounted";
#endif
    setReadOnly = [&](bool ro) {
      return QFile::setPermissions(file, ro ? QFileDevice::ReadOwner : QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    };
  }
  h->setQueue(kQueue);
  h->setPatience({0, 0, 0});
  h->onTrouble = [this](const QString& t) { troubles << t; };
  h->beginPass();
  h->recordSent(sent(QStringLiteral("1"), kStart));
  h->flush();
  ASSERT_TRUE(troubles.isEmpty()) << troubles.join('\n');
  ASSERT_TRUE(setReadOnly(true));
  for (int i = 2; i <= 5; ++i) {
    h->recordSent(sent(QString::number(i), kStart));
    h->flush();
  }
  ASSERT_EQ(troubles.size(), 1) << troubles.join('\n');
  EXPECT_TRUE(troubles[0].contains("yazılamıyor")) << troubles[0];
  EXPECT_EQ(h->waiting(), 4);
  ASSERT_TRUE(setReadOnly(false));
  h->flush();
  EXPECT_EQ(h->waiting(), 0);
  EXPECT_EQ(troubles.size(), 2);
  EXPECT_EQ(rowsOfFile(file, QStringLiteral("SELECT COUNT(*) FROM sends"))[0][0].toInt(), 5);
}

// Another program holds the file (a sqlite3 shell inside a write): a write gives up at once
// and waits for a later one; only a long hold is told.
TEST_F(SendHistoryTest, lockedByAnotherProcess_neverWaitsLong_toldOnlyWhenItLasts) {
  history->beginPass();
  history->recordSent(sent(QStringLiteral("1"), kStart));
  history->flush();
#ifdef Q_OS_WIN
  GTEST_SKIP() << "no sqlite3 shell to hold the file from another process";
#endif
  QProcess shell;
  shell.start(QStringLiteral("sqlite3"), {path()});
  ASSERT_TRUE(shell.waitForStarted()) << "sqlite3 (scripts/packages.txt) not found";
  shell.write("BEGIN EXCLUSIVE; SELECT 'held';\n");
  ASSERT_TRUE(shell.waitForReadyRead(5000));
  ASSERT_EQ(shell.readAllStandardOutput().trimmed(), "held");

  history->setPatience({1000, 0, 0});
  history->recordSent(sent(QStringLiteral("2"), kStart));
  QElapsedTimer t;
  t.start();
  history->flush();
  EXPECT_LT(t.elapsed(), 1000);  // no wait for the lock worth the name
  EXPECT_EQ(history->waiting(), 1);
  EXPECT_TRUE(troubles.isEmpty());  // a report's read looks the same for a moment
  QThread::msleep(1100);
  history->flush();
  ASSERT_EQ(troubles.size(), 1);
  EXPECT_TRUE(troubles[0].contains("başka bir program")) << troubles[0];

  shell.write("COMMIT;\n.quit\n");
  shell.closeWriteChannel();
  ASSERT_TRUE(shell.waitForFinished(5000));
  history->flush();
  EXPECT_EQ(history->waiting(), 0);
  EXPECT_EQ(rowsOfFile(path(), QStringLiteral("SELECT COUNT(*) FROM sends"))[0][0].toInt(), 2);
}

TEST_F(SendHistoryTest, notADatabase_isTroubleNeverACrash) {
  writeTextFile(path(), QByteArray(8192, 'x'));
  history->beginPass();
  history->recordSent(sent(QStringLiteral("1"), kStart));
  history->flush();
  ASSERT_EQ(troubles.size(), 1);
  EXPECT_EQ(history->waiting(), 1);
  EXPECT_THROW(Reader(path(), kQueue), std::exception);
}

TEST_F(SendHistoryTest, tooManyWaiting_theOldestGo) {
  history->beginPass();
  for (int i = 0; i < 10050; ++i)
    history->recordSent(sent(QString::number(i), kStart));
  EXPECT_EQ(history->waiting(), 10000);
}

#ifdef Q_OS_LINUX
// A disk that fills up: a 256 KiB file system of its own. The writes fail, nothing raises or
// brings the process down (the file is never mapped into memory), and the records come out
// once there is room.
TEST_F(SendHistoryTest, fullDisk_recordsWaitUntilThereIsRoom) {
  SmallDisk disk(dir.file(QStringLiteral("small")), "size=256k");
  if (!disk.ok())
    GTEST_SKIP() << "a small file system needs root to mount";
  SendHistory small(disk.file(QStringLiteral("Ulakhan.History.db")));
  small.setQueue(kQueue);
  small.setPatience({0, 0, 0});
  QStringList told;
  small.onTrouble = [&](const QString& t) { told << t; };
  small.beginPass();
  int written = 0;
  for (int i = 0; i < 3000 && told.isEmpty(); ++i) {
    SendHistory::Sent s = sent(QString::number(i), kStart);
    s.answer = QString(200, u'ş');  // fills the disk sooner
    small.recordSent(s);
    if (i % 20 == 19) {
      small.flush();
      if (told.isEmpty())
        written = i + 1;
    }
  }
  ASSERT_EQ(told.size(), 1) << "the disk never filled";
  EXPECT_GT(written, 0) << told[0];
  EXPECT_TRUE(told[0].contains("yazılamıyor")) << told[0];
  EXPECT_GT(small.waiting(), 0);
  small.flush();
  EXPECT_EQ(told.size(), 1);  // told once

  ASSERT_TRUE(disk.remount("size=4m"));  // room again
  small.flush();
  EXPECT_EQ(small.waiting(), 0);
  ASSERT_EQ(told.size(), 2);
  EXPECT_TRUE(told[1].isEmpty());
  EXPECT_GT(rowsOfFile(small.path(), QStringLiteral("SELECT COUNT(*) FROM sends"))[0][0].toInt(), written);
}
#endif

}  // namespace
