// --send-test: one message through the configured provider, the queue left as it was.
#include "ConsoleFixture.h"
#include "console/SendTest.h"

namespace {

// Wraps the given result text as the SendSmsResult of a SendSms SOAP 1.1 answer, which is what the
// FastApi cases below reply with.
ScriptedReply fastApiReply(const std::string& result) {
  return soap11("http://tempuri.org/", "SendSms", "<SendSmsResult>" + result + "</SendSmsResult>");
}

}  // namespace

TEST_F(ConsoleTest, sendTest_sendsOneMessageAndLeavesTheQueueAlone) {
  addRow("905320000001", "Kuyrukta bekleyen");
  addRow("905320000002", "Gönderilmiş", 1);
  // Snapshots of the queue, log and job tables taken before the send, so the end of the test can
  // show the send left all three unchanged.
  const QStringList sms = dump("SMS"), logRows = dump("LOG"), jobs = dump("DTSMSJOBS");
  QStringList out;
  // Turkish letters, an ampersand and a tag in the text check that the form field reaches the
  // server exactly as given.
  const int rc = console::sendTest("905321112233", "Deneme: ğüşıöç & <b>", [&](const QString& l) { out << l; });
  EXPECT_EQ(rc, 0) << out.join("\n").toStdString();
  ASSERT_EQ(server.requestCount(), 1u);
  const RecordedRequest r = server.lastRequest();
  EXPECT_EQ(r.path, "/post");
  EXPECT_EQ(r.params.find("numaralar")->second, "905321112233");
  EXPECT_EQ(r.params.find("mesaj")->second, "Deneme: ğüşıöç & <b>");
  EXPECT_EQ(r.params.find("user")->second, "otel");
  EXPECT_EQ(out, (QStringList{"Sağlayıcı:            HTTP POST (form alanları)",
                              "Alıcı:                905321112233", "Yanıt (SONUC):        ID:1",
                              "Sonuç: istek iletildi; yanıtın anlamı sağlayıcının belgesindedir."}));
  EXPECT_EQ(dump("SMS"), sms);
  EXPECT_EQ(dump("LOG"), logRows);
  EXPECT_EQ(dump("DTSMSJOBS"), jobs);
}

TEST_F(ConsoleTest, sendTest_tellsAcceptanceFromRefusalByTheProvidersAnswer) {
  // Firma 2 with FastSmsYeniVersiyon 1 selects the FastApi provider, whose address is pointed at
  // the local server.
  setSetting(ini::Firma, "2");
  setSetting(ini::FastSmsYeniVersiyon, "1");
  setSetting("Servis Adresleri", "FastApi", server.url("/FastApi.asmx"));
  struct Case {
    std::string reply;
    int rc;
    QString idLine, verdict;
  };
  // The answer "0|5542" ends with status 0 and message id 5542; "20|7" ends with status 1 and an
  // empty id line.
  const Case cases[] = {
      {"0|5542", 0, "İleti kimliği:        5542", "Sonuç: sağlayıcı mesajı kabul etti."},
      {"20|7", 1, "İleti kimliği:        ", "Sonuç: sağlayıcı mesajı almadı (yanıtında ileti kimliği yok)."},
  };
  // The saved job with JOBID 7 supplies the message number 7, which both requests must carry as
  // msgSpecialId.
  sql("INSERT INTO DTSMSJOBS (JOBID, GOREVADI, SELECTSQL, UPDATESQL, AKTIF) VALUES (7, 'Görev', 'SELECT 1', 'SELECT 1', 1)");
  const QStringList sms = dump("SMS"), jobs = dump("DTSMSJOBS");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    server.setReply(fastApiReply(c.reply));
    QStringList out;
    EXPECT_EQ(console::sendTest("905321112233", "Deneme", [&](const QString& l) { out << l; }), c.rc);
    EXPECT_EQ(out, (QStringList{"Sağlayıcı:            FastApi", "Alıcı:                905321112233",
                                "İleti numarası:       7", "Yanıt (SONUC):        " + QString::fromStdString(c.reply),
                                c.idLine, c.verdict}));
    EXPECT_NE(server.lastRequest().body.find("<phone>905321112233</phone>"), std::string::npos);
    // The message id of a pass: the last saved job's.
    EXPECT_NE(server.lastRequest().body.find("<msgSpecialId>7</msgSpecialId>"), std::string::npos)
        << server.lastRequest().body;
  }
  EXPECT_EQ(server.requestCount(), 2u);
  EXPECT_EQ(dump("SMS"), sms);
  EXPECT_EQ(dump("DTSMSJOBS"), jobs);
}

TEST_F(ConsoleTest, sendTest_failsWithTheReasonWhenNothingCanBeSent) {
  struct Case {
    const char* name;
    std::function<void()> setUp;
    QString phone;
    QString reason;  // the start of the error line
  };
  const QList<Case> cases{
      {"no phone", [] {}, " ", "HATA: telefon numarası boş"},
      {"unknown provider", [&] { setSetting(ini::Firma, "dataport"); }, "905321112233",
       "HATA: Ayarlardaki SMS sağlayıcısı tanınmıyor: \"dataport\""},
      {"provider unreachable",
       [&] {
         // The server is destroyed when the lambda returns, so the settings point at an address
         // nothing answers on; the error then starts with that loopback URL.
         LocalServer gone;
         setSetting(ini::PostUrl, gone.url("/post"));
       },
       "905321112233", "HATA: <http://127.0.0.1:"},
  };
  // The settings as they were, written back after each case so one case's change cannot leak into
  // the next.
  const QByteArray good = readTextFile(iniPath()).toUtf8();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.setUp();
    QStringList out;
    EXPECT_EQ(console::sendTest(c.phone, "Deneme", [&](const QString& l) { out << l; }), 1);
    ASSERT_FALSE(out.isEmpty());
    EXPECT_TRUE(out.last().startsWith(c.reason)) << out.join("\n").toStdString();
    writeTextFile(iniPath(), good);
  }
  // No case gets as far as the main test server.
  EXPECT_EQ(server.requestCount(), 0u);
}
