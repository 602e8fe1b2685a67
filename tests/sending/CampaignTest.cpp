// Campaigns: which rows go first, one connection per provider for a batch, and how far a long
// batch has come.
#include <QFileInfo>
#include <QThread>

#include "SendFixture.h"
#include "platform/Clock.h"
#include "platform/HttpClient.h"
#include "sending/BatchProgress.h"
#include "sending/SendRules.h"
#include "settings/Settings.h"

namespace {

using sendrules::KindPriority;

struct RankCase {
  const char* setting;
  const char* kind;
  int rank;  // -1: not listed
};

TEST(KindPriorityTest, ranksKindsByTheList_withoutRegardToCaseBlanksAndTurkishI) {
  const RankCase cases[] = {
      {"CHECKIN, VIP*, iptal", "checkin", 0},
      {"CHECKIN, VIP*, iptal", " Check In ", 0},
      {"CHECKIN, VIP*, iptal", "CHECKİN", 0},
      {"CHECKIN, VIP*, iptal", "checkın", 0},
      {"CHECKIN, VIP*, iptal", "VIP", 1},
      {"CHECKIN, VIP*, iptal", "vip-giriş", 1},
      {"CHECKIN, VIP*, iptal", "İPTAL", 2},
      {"CHECKIN, VIP*, iptal", "IPTAL", 2},
      {"CHECKIN, VIP*, iptal", "iptal edildi", -1},  // an exact entry is no prefix
      {"CHECKIN, VIP*, iptal", "KAMPANYA", -1},
      {"CHECKIN, VIP*, iptal", "", -1},              // NULL reads as empty text
      {"ÇIKIŞ, UÇUŞ*", "çıkış", 0},
      {"ÇIKIŞ, UÇUŞ*", "Uçuş Hatırlatma", 1},
      {"ÇIKIŞ, UÇUŞ*", "UCUS", -1},                  // ç and ş are letters of their own
      {" , ,CIN,, ", "cin", 0},                      // empty entries count for nothing
      {"CIN, cin , CIN", "KAMPANYA", -1},
      {"CIN, *, COU", "COU", 1},                     // "*" alone: every kind, in its place
      {"CIN, *, COU", "", 1},
      {"*", "", 0},
      {"", "CIN", -1},
  };
  for (const RankCase& c : cases) {
    SCOPED_TRACE(std::string(c.setting) + " / " + c.kind);
    const KindPriority p(QString::fromUtf8(c.setting));
    const int rank = p.rank(QString::fromUtf8(c.kind));
    EXPECT_EQ(rank < p.unlisted() ? rank : -1, c.rank);
  }
}

TEST(KindPriorityTest, repeatsAndEntriesBehindAStarAlone_areNamedAsIneffective) {
  const KindPriority p(QStringLiteral("CIN, cin , VIP*, *, COU, vip*"));
  EXPECT_EQ(p.entries(), (QStringList{"CIN", "VIP*", "*"}));
  EXPECT_EQ(p.ineffective(), (QStringList{"cin", "COU", "vip*"}));
  EXPECT_TRUE(KindPriority(QStringLiteral(" , ")).isEmpty());
}

TEST(RowPauseTest, aWholeNumberFromZeroTo60000_elseNone) {
  EXPECT_EQ(sendrules::rowPauseMs("0"), 0);
  EXPECT_EQ(sendrules::rowPauseMs(" 500 "), 500);
  EXPECT_EQ(sendrules::rowPauseMs("60000"), 60000);
  for (const char* bad : {"", "60001", "-1", "+5", "1.5", "5e2", "beş", "99999999999"})
    EXPECT_FALSE(sendrules::rowPauseMs(QString::fromUtf8(bad))) << bad;
}

class CampaignTest : public SendTest {
 protected:
  // A form-post provider whose requests name the message text.
  void startFormPost() {
    SendTest::Setup s;
    s.firma = "3";
    s.urlPost = "1";
    start(s);
    server.setReply({200, "text/plain", "OK"});
  }
  int addKind(const QString& msg, const QVariant& kind) {
    sql("INSERT INTO SMS (TEL, MESAJ, DURUM, SMSTUR) VALUES ('5321', ?, 0, ?)", {msg, kind});
    return count("SELECT MAX(ID) FROM SMS");
  }
};

TEST_F(CampaignTest, aQueueTableWithoutTheKindColumn_sendsInQueueOrderAndSaysSoOnce) {
  SendTest::Setup s;
  s.firma = "3";
  s.urlPost = "1";
  s.extraDb = "SMS Table name=OTELSMS\nSMS Table Durum Update Table Name=OTELSMS\n";
  start(s);
  server.setReply({200, "text/plain", "OK"});
  sql("CREATE TABLE OTELSMS (ID INTEGER PRIMARY KEY, TEL TEXT, MESAJ TEXT, DURUM INT, GTARIH TEXT, "
      "OPERATORSMSID TEXT, SONUC TEXT)");
  WriteIniValue(iniPath(), ini::OncelikliMesajTurleri, "CIN");
  for (const char* m : {"bir", "iki", "üç"})
    sql("INSERT INTO OTELSMS (TEL, MESAJ, DURUM) VALUES ('5321', ?, 0)", {QString::fromUtf8(m)});

  sender->LBAktarClick();
  sql("INSERT INTO OTELSMS (TEL, MESAJ, DURUM) VALUES ('5321', 'dört', 0)");
  sender->LBAktarClick();

  EXPECT_EQ(server.requestCount(), 4u);
  EXPECT_EQ(count("SELECT COUNT(*) FROM OTELSMS WHERE DURUM=1"), 4);
  ASSERT_EQ(op.messages.size(), 1) << op.messages.join('\n').toStdString();
  EXPECT_TRUE(op.messages[0].contains("SMSTUR sütunu yok")) << op.messages[0].toStdString();
}

// The HTTP POST provider over HTTPS (form fields and the XML template), FastApi over HTTP:
// each batch keeps one connection per endpoint, whatever client the gateway makes per message.
class OneConnectionTest : public CampaignTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(OneConnectionTest, aBatchOverHttpsKeepsOneConnection) {
  ScopedEnv env;
  env.clearProxies();
  LocalServer https(LocalServer::Scheme::Https);
  HttpClient::setDefaultCaBundle(LocalServer::caBundlePath());
  https.setReply({200, "text/plain", "OK"});
  SendTest::Setup s;
  s.firma = "3";
  s.urlPost = GetParam();
  start(s);
  WriteIniValue(iniPath(), ini::PostUrl, https.url("/post"));
  for (int i = 0; i < 12; ++i)
    addRow("53211" + QString::number(i), "m" + QString::number(i));
  sender->LBAktarClick();
  HttpClient::setDefaultCaBundle(QString());
  EXPECT_EQ(https.requestCount(), 12u);
  EXPECT_EQ(https.connectionCount(), 1u);
  EXPECT_EQ(count("SELECT COUNT(*) FROM SMS WHERE DURUM=0"), 0);
  EXPECT_TRUE(op.messages.isEmpty()) << op.messages.join('\n').toStdString();
}
INSTANTIATE_TEST_SUITE_P(FormAndXml, OneConnectionTest, ::testing::Values("1", "0"));

TEST_F(CampaignTest, aProviderClosingItsConnections_getsNewOnes_eachMessageOnce) {
  SendTest::Setup s;
  s.firma = "2";
  s.yeni = "1";
  start(s);
  server.setHandler([](const RecordedRequest& r) {
    return soap11(kTempuri, soapOperation(r), "<SendSmsResult>0|77</SendSmsResult>");
  });
  server.setRequestsPerConnection(3);
  for (int i = 0; i < 10; ++i)
    addRow("53212" + QString::number(i), "f" + QString::number(i));
  sender->LBAktarClick();
  EXPECT_EQ(server.requestCount(), 10u);
  EXPECT_EQ(server.connectionCount(), 4u);
  EXPECT_EQ(count("SELECT COUNT(*) FROM SMS WHERE DURUM=1"), 10);
  EXPECT_TRUE(op.messages.isEmpty()) << op.messages.join('\n').toStdString();
}

// More than 50 rows: sent / remaining and the time left, as it goes, and a record for --status
// that goes when the batch ends. A wall clock set back an hour in the middle changes nothing.
TEST_F(CampaignTest, aLongBatchTellsItsProgress_evenWithTheClockSetBack) {
  startFormPost();
  for (int i = 0; i < 60; ++i)
    addRow("5321", "m" + QString::number(i));
  const QString record = batchprogress::recordPath();
  bool recordSeen = false;
  QDateTime shifted;
  op.onProcessEvents = [&](int call) {
    if (call == 40) {
      const QDateTime back = QDateTime::currentDateTime().addSecs(-3600);
      Clock::setNowOverride([back] { return back; });
    }
    // Rows take no time here: give the estimate some.
    QThread::msleep(20);
  };
  op.onBatchProgress = [&](const BatchProgress& p) {
    if (!p.done && QFileInfo::exists(record))
      recordSeen = recordSeen || batchprogress::readRecord(record, Clock::now()).has_value();
  };

  sender->LBAktarClick();
  Clock::setNowOverride({});

  ASSERT_GE(op.batches.size(), 2);
  EXPECT_EQ(op.batches.first().sent, 0);
  EXPECT_EQ(op.batches.first().remaining, 60);
  EXPECT_TRUE(op.batches.last().done);
  EXPECT_EQ(op.batches.last().sent, 60);
  EXPECT_EQ(op.batches.last().remaining, 0);
  int previousSent = -1;
  for (const BatchProgress& p : op.batches) {
    EXPECT_EQ(p.sent + p.remaining, 60);
    EXPECT_GE(p.sent, previousSent);
    previousSent = p.sent;
    if (p.secondsLeft)
      EXPECT_GE(*p.secondsLeft, 0);
  }
  EXPECT_TRUE(recordSeen);
  EXPECT_FALSE(QFileInfo::exists(record));
  EXPECT_EQ(server.requestCount(), 60u);

  // A batch of 50 says nothing of its progress.
  op.onProcessEvents = nullptr;
  op.batches.clear();
  for (int i = 0; i < 50; ++i)
    addRow("5321", "k" + QString::number(i));
  sender->LBAktarClick();
  EXPECT_TRUE(op.batches.isEmpty());
}

TEST(BatchProgressTest, aRecordCountsOnlyWhileFresh_eitherWayOfTheClock) {
  ScopedExeDir dir;
  const QString path = batchprogress::recordPath();
  const QDateTime at = QDateTime::currentDateTime();
  batchprogress::writeRecord(path, {120, 880, 45, false}, 2, at);
  for (const int offset : {-10, -1, 0, 5, 10}) {
    const std::optional<batchprogress::Record> r = batchprogress::readRecord(path, at.addSecs(offset));
    ASSERT_TRUE(r) << offset;
    EXPECT_EQ(r->progress.sent, 120);
    EXPECT_EQ(r->progress.remaining, 880);
    EXPECT_EQ(r->progress.secondsLeft, 45);
    EXPECT_EQ(r->held, 2);
  }
  // A dead copy's record, or one from before the clock was set an hour either way.
  for (const int offset : {11, 3600, -3600})
    EXPECT_FALSE(batchprogress::readRecord(path, at.addSecs(offset))) << offset;
  EXPECT_EQ(batchprogress::text({120, 880, 45, false}), "120 gönderildi / 880 kalan, tahmini kalan süre 45 sn");
  EXPECT_EQ(batchprogress::text({1, 99, std::nullopt, false}), "1 gönderildi / 99 kalan, kalan süre hesaplanıyor");
  batchprogress::removeRecord(path);
  EXPECT_FALSE(batchprogress::readRecord(path, at));
}

}  // namespace
