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

}  // namespace
