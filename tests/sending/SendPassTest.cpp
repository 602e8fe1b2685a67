/*
 * Tests of the sending pass, run against a local scripted server and a test database. Each test
 * sets the provider through SendTest::Setup, adds SMS rows and then fires LBAktarClick,
 * TimerSMSTimer, btnTaramaClick or sbYeniClick. It then checks the requests the server recorded,
 * the DURUM, SONUC and OPERATORSMSID columns, the LOG rows, and what the fake window op was told.
 * The op.onProcessEvents hook runs between rows, which is how tests stage changes in the middle of
 * a batch. FixedClock pins Clock's current time so that dates in requests, LOG rows and status
 * texts compare exactly. Looping tests give each round its own program folder and reset sender and
 * dm before the round ends, so the next start() builds both anew.
 */
#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <atomic>

#include "SendFixture.h"
#include "data/EException.h"
#include "data/Utils.h"
#include "platform/Clock.h"

namespace {

const QString kCountTail = QStringLiteral(" Adet SMS Gönderildi...");

// The status line ends with this text, so tests check the count with endsWith; for example,
// countText(3) gives " Toplam 3 Adet SMS Gönderildi...".
QString countText(int n) { return " Toplam " + QString::number(n) + kCountTail; }

// LOG values every sent row gets, apart from the time and the key.
void expectLogRow(const QStringList& r, const QString& key, const QDateTime& now) {
  ASSERT_EQ(r.size(), 7);
  QString tarih = SQLDateText(now);
  // SQLDateText gives the date with one enclosing character at each end; mid(1, size-2) drops the
  // first and last characters so the bare date can be compared with the stored value.
  tarih = tarih.mid(1, tarih.size() - 2);
  EXPECT_EQ(r[0], tarih);
  EXPECT_TRUE(QRegularExpression("^\\d\\d\\.\\d\\d\\.\\d{4}$").match(r[0]).hasMatch()) << r[0].toStdString();
  EXPECT_EQ(r[1], longTimeText(now));
  EXPECT_EQ(r.mid(2, 3), (QStringList{"RES", "SMS", "SMSGONDER"}));
  EXPECT_EQ(r[5], key);
  EXPECT_EQ(r[6], "GONDERILDI");
}

// Unlike a movable clock, this one answers with one moment for its whole life; the destructor
// clears the override so later tests read the real time again.
struct FixedClock {
  explicit FixedClock(const QDateTime& t) { Clock::setNowOverride([t] { return t; }); }
  ~FixedClock() { Clock::setNowOverride({}); }
};

// At 22:30:05 the four-hour expiry falls on the next day, which the first test checks.
const QDateTime kNow(QDate(2026, 7, 14), QTime(22, 30, 5));

}  // namespace

TEST_F(SendTest, figenSoft_sendsEachRowAndMarksItSentAndLogged) {
  FixedClock clock(kNow);
  // start() without a Setup uses the provider the fixture sets by default; that provider's send is
  // the SmsInsert_1_N SOAP operation.
  start();
  server.setHandler([](const RecordedRequest& r) {
    return soap11(kFigenNs, soapOperation(r), "<SmsInsert_1_NResult><string>99</string></SmsInsert_1_NResult>");
  });
  const int a = addRow("905321112233", "Hoş geldiniz");
  // A row with no number and no text is skipped and reported in op.messages, and its DURUM stays
  // 0.
  const int b = addRow("", "");
  // The timer is started beforehand so the test can show that a normal pass leaves it running.
  sender->TimerSMS.start(30000);

  // One request is expected for the two rows: the empty row makes no call, and this provider gets
  // no status query after the pass.
  sender->TimerSMSTimer();

  const auto reqs = server.requests();
  // The row without a number or text is not sent (and no status query for provider 1).
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].path, "/api_ws/smsservice.asmx");
  EXPECT_EQ(soapOperation(reqs[0]), "SmsInsert_1_N");
  EXPECT_EQ(xmlText(reqs[0].body, "Username"), "otel");
  EXPECT_EQ(xmlText(reqs[0].body, "Recepients"), "905321112233");
  EXPECT_EQ(xmlText(reqs[0].body, "Message"), "Hoş geldiniz");
  const QString sendDate = *xmlText(reqs[0].body, "SendDate");
  const QString expire = *xmlText(reqs[0].body, "ExpireDate");
  EXPECT_TRUE(sendDate.startsWith("2026-07-14T22:30:05")) << sendDate.toStdString();
  // ExpireDate is SendDate plus four hours: 22:30:05 on 14 July becomes 02:30:05 on 15 July.
  // startsWith accepts any fraction or zone suffix.
  EXPECT_TRUE(expire.startsWith("2026-07-15T02:30:05")) << expire.toStdString();

  const auto r = row(a);
  EXPECT_EQ(r["DURUM"].toInt(), 1);
  // This provider's reply carries "99", yet SONUC and OPERATORSMSID stay null; only the flag and
  // the LOG line are written.
  EXPECT_TRUE(r["SONUC"].isNull());
  EXPECT_TRUE(r["OPERATORSMSID"].isNull());
  EXPECT_EQ(row(b)["DURUM"].toInt(), 0);
  const auto log = logRows();
  ASSERT_EQ(log.size(), 1);
  expectLogRow(log[0], QString::number(a), kNow);
  // The status text is the pinned time's dateTimeText followed by the count of rows sent.
  EXPECT_EQ(lastStatus(), dateTimeText(kNow) + countText(1));
  ASSERT_EQ(op.messages.size(), 1);
  EXPECT_TRUE(op.messages[0].contains(QString("ID=%1 satırı: telefon numarası boş").arg(b)))
      << op.messages[0].toStdString();
  EXPECT_TRUE(sender->TimerSMS.isActive());
  // The single sent row gives exactly one repaint and one event-processing call.
  EXPECT_EQ(op.repaints, 1);
  EXPECT_EQ(op.processEventsCalls, 1);
}

TEST_F(SendTest, fastApi_storesIdAfterLeadingMarkerAndWholeReply) {
  SendTest::Setup s;
  s.firma = "2";
  s.yeni = "1";
  start(s);
  // Two inactive jobs: the message id is the last job's JOBID.
  sql("INSERT INTO DTSMSJOBS (GOREVADI, AKTIF) VALUES ('a', 0)");
  sql("INSERT INTO DTSMSJOBS (GOREVADI, AKTIF) VALUES ('b', 0)");
  // count returns the first column of the query's first row, here the highest JOBID. msgSpecialId
  // must carry it even though both jobs are inactive.
  const int lastJob = count("SELECT MAX(JOBID) FROM DTSMSJOBS");
  std::atomic<int> n{0};
  server.setHandler([&n](const RecordedRequest& r) {
    // Replies cycle with n. "0|5542" stores the id 5542, "20|7" is a non-zero code so no id is
    // stored, and "0;88" stores 88, which shows that ';' works as a separator as well as '|'.
    const char* replies[] = {"0|5542", "20|7", "0;88"};
    return soap11(kTempuri, soapOperation(r),
                  std::string("<SendSmsResult>") + replies[n++ % 3] + "</SendSmsResult>");
  });
  const int a = addRow("5321", "bir");
  const int b = addRow("5322", "iki");
  const int c = addRow("5323", "üç");

  sender->LBAktarClick();

  const auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_EQ(reqs[0].path, "/FastApi.asmx");
  EXPECT_EQ(soapOperation(reqs[0]), "SendSms");
  EXPECT_EQ(xmlText(reqs[0].body, "userName"), "otel");
  EXPECT_EQ(xmlText(reqs[0].body, "password"), "gizli");
  EXPECT_EQ(xmlText(reqs[0].body, "sender"), "OTEL");
  EXPECT_EQ(xmlText(reqs[0].body, "phone"), "5321");
  EXPECT_EQ(xmlText(reqs[2].body, "messageContent"), "üç");
  EXPECT_EQ(xmlText(reqs[0].body, "msgSpecialId"), QString::number(lastJob));
  EXPECT_EQ(xmlText(reqs[0].body, "isOtn"), "true");
  EXPECT_EQ(xmlText(reqs[0].body, "headerCode"), "");
  EXPECT_EQ(xmlText(reqs[0].body, "responseType"), "1");
  EXPECT_EQ(xmlText(reqs[0].body, "optionalParameters"), "");

  EXPECT_EQ(row(a)["OPERATORSMSID"].toString(), "5542");
  EXPECT_EQ(row(a)["SONUC"].toString(), "0|5542");
  // The refused row still gets DURUM 1 and its whole reply in SONUC; it is counted with the others
  // and also reported as one refusal.
  EXPECT_EQ(row(b)["OPERATORSMSID"].toString(), "");  // an error code, not an id
  EXPECT_EQ(row(b)["SONUC"].toString(), "20|7");
  EXPECT_EQ(row(c)["OPERATORSMSID"].toString(), "88");
  for (int id : {a, b, c})
    EXPECT_EQ(row(id)["DURUM"].toInt(), 1);
  EXPECT_EQ(logRows().size(), 3);
  // Sent, and told apart: one of the three answers refuses its message.
  EXPECT_TRUE(lastStatus().endsWith(countText(3) + " 1 ret")) << lastStatus().toStdString();
}

TEST_F(SendTest, turkcell_usesSendAddressAndStoresIdAndResult) {
  SendTest::Setup s;
  s.firma = "2";
  s.yeni = "0";
  start(s);
  // With yeni 0 the same firma 2 uses another SOAP 1.2 service. SOAP 1.2 carries the action in the
  // content type, which is why the request must have no SOAPAction header.
  server.setHandler([](const RecordedRequest& r) {
    return soap12(kTempuri, soapOperation(r),
                  "<SendSmsTRResult>Basarili</SendSmsTRResult><MsgIdList>T-77</MsgIdList>");
  });
  const int a = addRow("5321", "Çağrı");

  sender->LBAktarClick();

  const auto req = server.lastRequest();
  EXPECT_EQ(req.path, "/fastsms2/TurkcellFastSms101125C.asmx");
  EXPECT_EQ(soapOperation(req), "SendSmsTR");
  EXPECT_FALSE(req.hasHeader("SOAPAction"));
  EXPECT_EQ(xmlText(req.body, "UserName"), "otel");
  EXPECT_EQ(xmlText(req.body, "Sender"), "OTEL");
  EXPECT_EQ(xmlText(req.body, "Phone"), "5321");
  EXPECT_EQ(xmlText(req.body, "MessageContent"), "Çağrı");
  // With no job rows the special id goes out empty. MsgIdList, a reply element, must not appear in
  // the request.
  EXPECT_EQ(xmlText(req.body, "MsgSpecialId"), "");  // no jobs
  EXPECT_EQ(xmlText(req.body, "MsgIdList"), std::nullopt);
  EXPECT_EQ(row(a)["OPERATORSMSID"].toString(), "T-77");
  EXPECT_EQ(row(a)["SONUC"].toString(), "Basarili");
  EXPECT_EQ(row(a)["DURUM"].toInt(), 1);
  EXPECT_EQ(logRows().size(), 1);
}

TEST_F(SendTest, httpPostForm_postsFieldsAndStoresBody) {
  SendTest::Setup s;
  s.firma = "3";
  s.urlPost = "1";
  start(s);
  server.setReply({200, "text/plain", "OK 123"});
  const int a = addRow("905321112233", "Çağrı & gel");

  sender->LBAktarClick();

  const auto req = server.lastRequest();
  EXPECT_EQ(req.path, "/post");
  // req.params holds the decoded form fields, so the ampersand in "Çağrı & gel" must come back
  // whole in mesaj.
  auto field = [&](const char* n) { return QString::fromStdString(req.params.find(n)->second); };
  EXPECT_EQ(field("apiNo"), "1");
  EXPECT_EQ(field("user"), "otel");
  EXPECT_EQ(field("pass"), "gizli");
  EXPECT_EQ(field("mesaj"), "Çağrı & gel");
  EXPECT_EQ(field("numaralar"), "905321112233");
  EXPECT_EQ(field("baslik"), "OTEL");
  // For this form post the whole body is stored as the result, and no id is taken from it.
  EXPECT_EQ(row(a)["SONUC"].toString(), "OK 123");
  EXPECT_TRUE(row(a)["OPERATORSMSID"].isNull());
  EXPECT_EQ(row(a)["DURUM"].toInt(), 1);
  EXPECT_EQ(logRows().size(), 1);
}

TEST_F(SendTest, httpPostXml_postsTemplateAndStoresBody) {
  SendTest::Setup s;
  s.firma = "3";
  // This setting makes the text go out without Turkish letters: "Çağrı İŞ <3" is sent as "cagri IS
  // &lt;3", with the '<' escaped for XML.
  s.extraSms = "Mesajda TR Karakter Olmasin=1\n";
  start(s);
  server.setReply({200, "text/xml", "<sonuc>$12</sonuc>"});
  const int a = addRow("905321112233", "Çağrı İŞ <3");

  sender->LBAktarClick();

  const auto req = server.lastRequest();
  EXPECT_EQ(req.path, "/post");
  EXPECT_EQ(req.body,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><smspack ka=\"otel\" pwd=\"gizli\" org=\"OTEL\" >"
            "<mesaj><metin>cagri IS &lt;3</metin><nums>905321112233</nums></mesaj></smspack>");
  EXPECT_EQ(row(a)["SONUC"].toString(), "<sonuc>$12</sonuc>");
  EXPECT_EQ(row(a)["DURUM"].toInt(), 1);
  // The request body carried pwd="gizli", but the action log file must not contain the password.
  EXPECT_FALSE(readTextFile(QDir(dir.path()).filePath("Actions/Sms.log")).contains("gizli"));
}

TEST_F(SendTest, dataport_storesFirstMessageIdOnlyWhenGiven) {
  SendTest::Setup s;
  s.firma = "DataPort";
  start(s);
  std::atomic<int> sends{0};
  server.setHandler([&sends](const RecordedRequest& r) {
    const std::string op = soapOperation(r);
    if (op == "Register")
      return soap11(kDataportNs, op, "<RegisterResult>OTURUM-1</RegisterResult>");
    // sends counts only the SendSMS calls; Register always answers with the session id that the
    // SendSMS request must carry.
    if (sends++ == 0)
      return soap11(kDataportNs, op,
                    "<SendSMSResult><Results><Result><MessageID>DP-1</MessageID><Status>OK</Status>"
                    "</Result><Result><MessageID>DP-2</MessageID></Result></Results></SendSMSResult>");
    return soap11(kDataportNs, op, "<SendSMSResult><Error>yetki</Error></SendSMSResult>");
  });
  const int a = addRow("5321", "bir");
  const int b = addRow("5322", "iki");

  sender->LBAktarClick();

  const auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 4u);
  EXPECT_EQ(soapOperation(reqs[0]), "Register");
  EXPECT_EQ(soapOperation(reqs[1]), "SendSMS");
  EXPECT_EQ(reqs[1].path, "/MessageServices.asmx");
  EXPECT_EQ(xmlText(reqs[1].body, "SessionID"), "OTURUM-1");
  EXPECT_EQ(row(a)["OPERATORSMSID"].toString(), "DP-1");
  EXPECT_TRUE(row(b)["OPERATORSMSID"].isNull());
  EXPECT_EQ(row(a)["DURUM"].toInt(), 1);
  EXPECT_EQ(row(b)["DURUM"].toInt(), 1);
  EXPECT_TRUE(lastStatus().endsWith(countText(2) + " 1 ret")) << lastStatus().toStdString();
}

// A provider value that names no gateway (a typing error) must not pass the queue off as
// sent: scanning stops with an error naming the value, and no row is touched.
TEST_F(SendTest, unknownProvider_stopsScanningWithoutSendingOrMarking) {
  // The three values are a number outside the accepted list, a known value in lower case and an
  // empty one; each must be refused.
  for (const char* firma : {"4", "dataport", ""}) {
    SCOPED_TRACE(firma);
    SendTest::Setup s;
    s.firma = firma;
    // Each round in a fresh program folder.
    ScopedExeDir round;
    start(s);
    const int a = addRow("5321", "bir");
    const int b = addRow("5322", "iki");
    // The toggle is set as pressed so the test can see the failing pass release it.
    op.down = true;
    sender->TimerSMS.start(30000);
    try {
      sender->TimerSMSTimer();
      FAIL() << "no error";
    } catch (const EException& e) {
      // The message quotes the bad value as given, so the empty case must contain two adjacent
      // double quotes.
      EXPECT_TRUE(e.message().contains(QString("\"") + firma + "\"")) << e.message().toStdString();
      EXPECT_TRUE(e.message().contains("1, 2, 3, DataPort, TTMesaj")) << e.message().toStdString();
    }
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(row(a)["DURUM"].toInt(), 0);
    EXPECT_EQ(row(b)["DURUM"].toInt(), 0);
    EXPECT_TRUE(logRows().isEmpty());
    // A refused provider stops scanning: the timer is off, the toggle is up and the caption is
    // back to its start text.
    EXPECT_FALSE(sender->TimerSMS.isActive());
    EXPECT_FALSE(op.down);
    EXPECT_EQ(op.captions.last(), "Gönderimi Başlat");

    // Starting again is refused the same way, and leaves the toggle released.
    op.down = true;
    EXPECT_THROW(sender->btnTaramaClick(), EException);
    EXPECT_FALSE(op.down);
    EXPECT_FALSE(sender->TimerSMS.isActive());
    // Resetting here destroys sender and dm while this round's folder still exists, and lets the
    // next round's start() build them against its own folder.
    sender.reset();
    dm.reset();
  }
}

// A provider failing on the second of three rows ends the batch there: the first row stays
// sent and counted, the failing one and the rest stay unsent for the next pass.
TEST_F(SendTest, providerFailureMidBatch_endsBatchAtThatRow) {
  struct Case {
    const char* name;
    bool formPost;
    // The reply the server gives to the second request.
    ScriptedReply failure;
  } cases[] = {
      {"http 500", false, {500, "text/plain", "Internal Server Error"}},
      {"soap fault", false, soapFault("Sunucu hatasi")},
      {"garbage", false, {200, "text/html", "<html>bakimdayiz"}},
      {"time-out", true, [] {
         ScriptedReply r{200, "text/plain", "late"};
         r.delayMs = 2000;
         return r;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedExeDir round;
    // The server outlives the rounds, so its recorded requests and op's record are cleared before
    // each round.
    op = FakeOperator();
    server.clearRequests();
    SendTest::Setup s;
    s.firma = c.formPost ? "3" : "2";
    s.yeni = "1";
    s.urlPost = c.formPost ? "1" : "0";
    start(s);
    sender->setFormPostTimeoutMs(200);
    std::atomic<int> n{0};
    const ScriptedReply failure = c.failure;
    const bool form = c.formPost;
    server.setHandler([&n, failure, form](const RecordedRequest& r) {
      // Only the second request fails; the first row is sent, and the third row is never requested
      // because the batch ends at the failure.
      if (n++ == 1)
        return failure;
      return form ? ScriptedReply{200, "text/plain", "OK"}
                  : soap11(kTempuri, soapOperation(r), "<SendSmsResult>0|1</SendSmsResult>");
    });
    const int a = addRow("5321", "bir");
    const int b = addRow("5322", "iki");
    const int c3 = addRow("5323", "üç");
    sender->TimerSMS.start(30000);

    sender->LBAktarClick();

    EXPECT_EQ(row(a)["DURUM"].toInt(), 1);
    EXPECT_EQ(row(b)["DURUM"].toInt(), 0);
    EXPECT_EQ(row(c3)["DURUM"].toInt(), 0);
    EXPECT_TRUE(row(b)["SONUC"].isNull());
    EXPECT_EQ(logRows().size(), 1);
    ASSERT_EQ(op.messages.size(), 1);
    EXPECT_FALSE(op.messages[0].isEmpty());
    // For the form post, the window's message starts with the page address in angle brackets
    // followed by the failure text.
    if (form) {
      EXPECT_TRUE(op.messages[0].startsWith("<" + server.url("/post") + "> Sayfa Açılamadı."))
          << op.messages[0].toStdString();
    }
    EXPECT_TRUE(lastStatus().endsWith(countText(1))) << lastStatus().toStdString();
    EXPECT_TRUE(sender->TimerSMS.isActive());
    // Two requests: row a and the failing row b. Row c was never tried.
    EXPECT_EQ(server.requestCount(), 2u);

    // The next pass sends the rest, each once.
    server.setHandler([form](const RecordedRequest& r) {
      return form ? ScriptedReply{200, "text/plain", "OK"}
                  : soap11(kTempuri, soapOperation(r), "<SendSmsResult>0|1</SendSmsResult>");
    });
    server.clearRequests();
    sender->LBAktarClick();
    EXPECT_EQ(server.requestCount(), 2u);
    // The second pass sends b and c, so all three rows are flagged and each has a LOG line.
    EXPECT_EQ(count("SELECT COUNT(*) FROM SMS WHERE DURUM=1"), 3);
    EXPECT_EQ(logRows().size(), 3);
    sender.reset();
    dm.reset();
  }
}

// The LOG line is written with the flag, in one transaction: without a LOG table no row could
// be marked, so nothing is sent, and the error names the table.
TEST_F(SendTest, missingLogTable_sendsNothingAndSaysWhy) {
  SendTest::Setup s;
  s.firma = "1";
  start(s);
  figenSoftAcceptsAll();
  sql("DROP TABLE LOG");
  const int a = addRow("5321", "bir");

  try {
    // The pass first checks that it can write the flag and the LOG line (see the statement test
    // below). With LOG dropped that check fails, so the pass throws before any request.
    sender->LBAktarClick();
    ADD_FAILURE() << "no error";
  } catch (const EException& e) {
    EXPECT_TRUE(e.message().contains("hiçbir mesaj gönderilmedi")) << e.what();
    EXPECT_TRUE(e.message().contains("LOG")) << e.what();
  }
  EXPECT_EQ(server.requestCount(), 0u);
  EXPECT_EQ(row(a)["DURUM"].toInt(), 0);
}

TEST_F(SendTest, toggleReleasedMidBatch_endsAfterCurrentRowAndTimerStaysOff) {
  SendTest::Setup s;
  s.firma = "1";
  start(s);
  figenSoftAcceptsAll();
  sender->TimerSMS.start(30000);
  const int a = addRow("5321", "bir");
  const int b = addRow("5322", "iki");
  const int c = addRow("5323", "üç");
  // After the first row the toggle is released and btnTaramaClick runs as the window would run it.
  // The pass checks this after the row it is on and stops, and the timer stays off.
  op.onProcessEvents = [this](int call) {
    if (call == 1) {
      op.down = false;
      sender->btnTaramaClick();  // the window runs it on the release
    }
  };

  sender->LBAktarClick();

  EXPECT_EQ(row(a)["DURUM"].toInt(), 1);
  EXPECT_EQ(row(b)["DURUM"].toInt(), 0);
  EXPECT_EQ(row(c)["DURUM"].toInt(), 0);
  EXPECT_TRUE(lastStatus().endsWith(countText(1)));
  EXPECT_FALSE(sender->TimerSMS.isActive());
  EXPECT_EQ(op.captions.last(), "Gönderimi Başlat");
}

TEST_F(SendTest, emptyQueue_reportsNothingToSendAndLeavesTimer) {
  FixedClock clock(kNow);
  start();
  sender->TimerSMS.start(30000);
  sender->LBAktarClick();
  // The status list holds exactly this one text: no count is shown when nothing was found.
  EXPECT_EQ(op.statusTexts, QStringList{dateTimeText(kNow) + " : Gönderilecek Kayıt Bulunumadı"});
  EXPECT_EQ(server.requestCount(), 0u);
  EXPECT_TRUE(sender->TimerSMS.isActive());
}

TEST_F(SendTest, secondTabActive_passesOverSentRows) {
  start();
  // With the second tab active, the rows added with the third argument 1 are not sent, yet a count
  // of 0 is still shown.
  dm->selectedTab = [] { return 1; };
  addRow("5321", "bir", 1);
  addRow("5322", "iki", 1);
  sender->LBAktarClick();
  EXPECT_EQ(server.requestCount(), 0u);
  EXPECT_TRUE(lastStatus().endsWith(countText(0)));
  EXPECT_EQ(logRows().size(), 0);
}

TEST_F(SendTest, errorBeforeWalk_propagatesSkipsStatusCheckAndLeavesTimerOn) {
  SendTest::Setup s;
  s.firma = "DataPort";
  start(s);
  // A sent row the status check would ask about.
  sql("INSERT INTO SMS (TEL, MESAJ, DURUM, OPERATORSMSID) VALUES ('5', 'm', 1, 'X1')");
  // Pointing the queue at a missing table makes the read throw. The exception leaves TimerSMSTimer
  // before the status check, so the sent row X1 is never asked about, no status text is shown, and
  // the timer keeps running.
  dm->SMSTable = "YOKTABLO";
  sender->TimerSMS.start(30000);
  EXPECT_THROW(sender->TimerSMSTimer(), EException);
  EXPECT_TRUE(sender->TimerSMS.isActive());
  EXPECT_EQ(server.requestCount(), 0u);
  EXPECT_TRUE(op.statusTexts.isEmpty());
}

// The pass reads the columns it sends by name: a column the settings name wrongly fails that
// read, before any call, with the database's own words; the timer goes on.
TEST_F(SendTest, missingColumn_failsTheQueueReadAndLeavesTheTimer) {
  start();
  addRow("5321", "bir");
  // The number column is named wrongly, so the queue read fails with a message that names the
  // column, before any call.
  dm->TelField = "YOKALAN";
  sender->TimerSMS.start(30000);
  try {
    sender->LBAktarClick();
    ADD_FAILURE() << "no error";
  } catch (const EException& e) {
    EXPECT_TRUE(e.message().contains("YOKALAN")) << e.what();
  }
  EXPECT_EQ(server.requestCount(), 0u);
  EXPECT_TRUE(sender->TimerSMS.isActive());
}

TEST_F(SendTest, noUpdateTable_setsFlagAndRealDateInRowWithoutLog) {
  FixedClock clock(kNow);
  SendTest::Setup s;
  s.firma = "3";
  s.urlPost = "1";
  start(s);
  server.setReply({200, "text/plain", "OK"});
  // With no update table the flag, the result and the real send time go into the row itself, and
  // no LOG line is written.
  dm->UpdateTable = "";
  const int a = addRow("5321", "bir");

  sender->LBAktarClick();

  const auto r = row(a);
  EXPECT_EQ(r["DURUM"].toInt(), 1);
  EXPECT_EQ(r["SONUC"].toString(), "OK");
  EXPECT_EQ(r["GTARIH"].toDateTime(), kNow) << r["GTARIH"].toString().toStdString();
  EXPECT_EQ(logRows().size(), 0);

  // Without a sent-date column only the flag is written.
  dm->TarihField = "";
  const int b = addRow("5322", "iki");
  const QVariant before = row(b)["GTARIH"];
  sender->LBAktarClick();
  EXPECT_EQ(row(b)["DURUM"].toInt(), 1);
  EXPECT_EQ(row(b)["GTARIH"], before);
}

TEST_F(SendTest, textKeyWithQuote_isBoundInFlagUpdateAndLog) {
  start();
  sql("CREATE TABLE OTELSMS (ANAHTAR nvarchar(20) PRIMARY KEY, TEL nvarchar(20), MESAJ ntext, "
      "DURUM smallint, SONUC nvarchar(100), OPERATORSMSID nvarchar(50))");
  // The first key holds a single quote. The second row is already sent, and its key holds quotes
  // that would change a WHERE clause if pasted into SQL text.
  sql("INSERT INTO OTELSMS VALUES ('O''Brien-1', '5321', 'bir', 0, NULL, NULL)");
  sql("INSERT INTO OTELSMS VALUES ('x'' OR ''1''=''1', '5322', 'iki', 1, NULL, NULL)");
  dm->SMSTable = dm->UpdateTable = "OTELSMS";
  dm->KeyField = "ANAHTAR";
  dm->tSMS.setUpdateTable("OTELSMS", "ANAHTAR");
  figenSoftAcceptsAll();

  sender->LBAktarClick();

  // Here count reads this row's DURUM, which must be 1. The total of 2 below shows that only this
  // row changed.
  EXPECT_EQ(count("SELECT DURUM FROM OTELSMS WHERE ANAHTAR='O''Brien-1'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM OTELSMS WHERE DURUM=1"), 2);
  const auto log = logRows();
  ASSERT_EQ(log.size(), 1);
  // The LOG's sixth value holds the key with its quote intact, which shows the key is bound rather
  // than pasted into SQL text.
  EXPECT_EQ(log[0][5], "O'Brien-1");
}

TEST_F(SendTest, flagAndLogStatements_haveTheHotelsTextWithBoundValues) {
  SendTest::Setup s;
  s.extraDb = "SMS Table Durum Update Table Name=SMSGUNCEL\n";
  start(s);
  figenSoftAcceptsAll();
  // The view takes updates through an INSTEAD OF trigger that forwards DURUM to SMS, so row(a),
  // which reads SMS, sees a flag written through SMSGUNCEL.
  sql("CREATE VIEW SMSGUNCEL AS SELECT * FROM SMS");
  sql("CREATE TRIGGER SMSGUNCEL_U INSTEAD OF UPDATE ON SMSGUNCEL BEGIN "
      "UPDATE SMS SET DURUM=NEW.DURUM WHERE ID=OLD.ID; END");
  QStringList sent;
  dm->statementLog = [&sent](const QString& t) { sent << t; };
  const int a = addRow("5321", "bir");

  sender->LBAktarClick();

  // The two probe statements use WHERE 1=0, so they change no row but fail if the table or a named
  // column is missing. The LOG probe inserts from an empty selection of LOG itself.
  EXPECT_EQ(sent, (QStringList{
                      // with the kind and the date, for the send history
                      "SELECT ID, TEL, MESAJ, SMSTUR, GTARIH FROM SMS WHERE DURUM=0",
                      // the check that the pass can mark what it sends, before any call
                      "UPDATE SMSGUNCEL SET DURUM=DURUM WHERE 1=0 AND ID IS NULL",
                      "INSERT INTO LOG (TARIH,SAAT,[TABLE],[USER],ISLEM,KAYITNO,DEGISIKLIK) SELECT "
                      "TARIH,SAAT,[TABLE],[USER],ISLEM,KAYITNO,DEGISIKLIK FROM LOG WHERE 1=0",
                      // flag and LOG line, in one transaction
                      "UPDATE SMSGUNCEL SET DURUM=1 WHERE ID=?",
                      "INSERT INTO LOG (TARIH,SAAT,[TABLE],[USER],ISLEM,KAYITNO,DEGISIKLIK) VALUES  (?,?,?,?,?,?,?)"}));
  EXPECT_EQ(row(a)["DURUM"].toInt(), 1);
}

TEST_F(SendTest, longReplies_areCutToTheColumnsLength) {
  SendTest::Setup s;
  s.firma = "2";
  s.yeni = "1";
  start(s);
  sql("CREATE TABLE OTELSMS (ID INTEGER PRIMARY KEY, TEL nvarchar(20), MESAJ ntext, "
      "DURUM smallint, SONUC nvarchar(100), OPERATORSMSID nvarchar(50))");
  sql("INSERT INTO OTELSMS (ID, TEL, MESAJ, DURUM) VALUES (1, '5321', 'bir', 0)");
  dm->SMSTable = dm->UpdateTable = "OTELSMS";
  dm->tSMS.setUpdateTable("OTELSMS", "ID");
  // The reply is "0|" followed by 150 sevens, 152 characters in all. SONUC keeps the first 100
  // characters ("0|" and 98 sevens) and the id keeps 50 of its 150 sevens. SQLite does not enforce
  // nvarchar lengths, so the cut comes from the pass.
  const std::string reply = "0|" + std::string(150, '7');
  server.setHandler([reply](const RecordedRequest& r) {
    return soap11(kTempuri, soapOperation(r), "<SendSmsResult>" + reply + "</SendSmsResult>");
  });

  sender->LBAktarClick();

  const auto r = row(1, "OTELSMS");
  EXPECT_EQ(r["DURUM"].toInt(), 1);
  EXPECT_EQ(r["SONUC"].toString(), QString::fromStdString(reply.substr(0, 100)));
  EXPECT_EQ(r["OPERATORSMSID"].toString(), QString(50, '7'));
  // Cutting a reply to fit its column is not reported as an error.
  EXPECT_TRUE(op.messages.isEmpty()) << op.messages.join("|").toStdString();
}

TEST_F(SendTest, rowPause_isRequestedAfterEveryRow) {
  SendTest::Setup s;
  s.firma = "1";
  start(s);
  figenSoftAcceptsAll();
  sender->setRowPauseMs(500);
  addRow("5321", "bir");
  addRow("5322", "iki");
  sender->LBAktarClick();
  // One pause of the set length is requested after each of the two rows, including the last one.
  EXPECT_EQ(op.pauses, (QList<int>{500, 500}));
}

TEST_F(SendTest, nestedSendCommand_duringBatch_sendsNothingTwice) {
  SendTest::Setup s;
  s.firma = "3";
  s.urlPost = "1";
  start(s);
  server.setReply({200, "text/plain", "OK"});
  for (int i = 0; i < 3; ++i)
    addRow("532" + QString::number(i), "m");
  // Each event-processing call clicks send again. The nested clicks must not start a second walk,
  // so three rows give exactly three requests.
  op.onProcessEvents = [this](int) { sender->LBAktarClick(); };
  sender->LBAktarClick();
  EXPECT_EQ(server.requestCount(), 3u);
  EXPECT_EQ(logRows().size(), 3);
}

// The pass walks rows it read itself: the list read again under it (a tab change, F5)
// neither ends the walk nor sends anything twice.
TEST_F(SendTest, listReopenedMidBatch_doesNotDisturbThePass) {
  SendTest::Setup s;
  s.firma = "3";
  s.urlPost = "1";
  start(s);
  server.setReply({200, "text/plain", "OK"});
  for (int i = 0; i < 3; ++i)
    addRow("532" + QString::number(i), "m");
  // The operator switches list tabs between two rows: the window reopens the queue.
  op.onProcessEvents = [this](int call) {
    if (call == 1) {
      // The queue's dataset is closed and reopened between rows; the pass keeps walking the rows
      // it read itself, and a second click finds nothing left to send.
      dm->tSMS.close();
      dm->tSMS.open();
    }
  };
  sender->LBAktarClick();
  EXPECT_EQ(server.requestCount(), 3u);
  sender->LBAktarClick();
  EXPECT_EQ(server.requestCount(), 3u);
  EXPECT_EQ(count("SELECT COUNT(*) FROM SMS WHERE DURUM=1"), 3);
}

TEST_F(SendTest, sbYeniDuringBatch_endsItAndKeepsTheNewRow) {
  SendTest::Setup s;
  s.firma = "1";
  start(s);
  figenSoftAcceptsAll();
  const int a = addRow("5321", "bir");
  const int b = addRow("5322", "iki");
  // Adding a row in the middle of the batch ends the batch after row a and leaves the dataset
  // inserting the new row.
  op.onProcessEvents = [this](int call) {
    if (call == 1)
      sender->sbYeniClick();
  };

  sender->LBAktarClick();

  EXPECT_EQ(row(a)["DURUM"].toInt(), 1);
  EXPECT_EQ(row(b)["DURUM"].toInt(), 0);
  EXPECT_FALSE(sender->TimerSMS.isActive());
  EXPECT_EQ(dm->tSMS.state(), Dataset::State::Insert);
  EXPECT_EQ(dm->tSMS.recordCount(), 2);  // the row still unsent and the new one
}

TEST_F(SendTest, btnTarama_switchesBetweenStoppedAndWaiting) {
  start();
  op.down = true;
  sender->btnTaramaClick();
  EXPECT_TRUE(sender->TimerSMS.isActive());
  // The progress texts and captions are compared literally, including the two spaces in the
  // running caption.
  EXPECT_EQ(op.progress.last(), qMakePair(true, QString("Gönderim Aktif ...")));
  EXPECT_EQ(op.captions.last(), "Gönderimi  Durdur");

  op.down = false;
  sender->btnTaramaClick();
  EXPECT_FALSE(sender->TimerSMS.isActive());
  EXPECT_EQ(op.progress.last(), qMakePair(false, QString("Gönderim Durduruldu ...")));
  EXPECT_EQ(op.captions.last(), "Gönderimi Başlat");
}

TEST_F(SendTest, btnTarama_refusesWithoutCredentialsAndShowsTheStoppedState) {
  start();
  // Each round blanks one credential through a pointer to member and sets the other again, so
  // every refusal comes from a single empty field.
  for (auto blank : {&TFDM::UserName, &TFDM::Password}) {
    dm->UserName = "otel";
    dm->Password = "gizli";
    (*dm).*blank = "";
    op.down = true;
    try {
      sender->btnTaramaClick();
      FAIL() << "no refusal";
    } catch (const EException& e) {
      EXPECT_EQ(e.message(),
                "Lütfen Önce Genel Ayarlarda SMS Sağlayacınızın Username ve Password alanlarını doldurunuz.");
    }
    EXPECT_FALSE(sender->TimerSMS.isActive());
    // The toggle is released and the window says so, instead of looking like a running scan.
    EXPECT_FALSE(op.down);
    EXPECT_EQ(op.captions.last(), "Gönderimi Başlat");
    EXPECT_EQ(op.progress.last(), qMakePair(false, QString("Gönderim Durduruldu ...")));
  }
}

TEST_F(SendTest, sbYeni_stopsScanningAndAppendsRow) {
  start();
  addRow("5321", "bir");
  op.down = true;
  sender->btnTaramaClick();
  sender->sbYeniClick();
  EXPECT_FALSE(op.down);
  EXPECT_FALSE(sender->TimerSMS.isActive());
  EXPECT_EQ(op.captions.last(), "Gönderimi Başlat");
  EXPECT_EQ(dm->tSMS.state(), Dataset::State::Insert);
  EXPECT_EQ(dm->tSMS.recordCount(), 2);

  // Refused: no row appended.
  dm->tSMS.cancel();
  dm->Password = "";
  const int rows = dm->tSMS.recordCount();
  EXPECT_THROW(sender->sbYeniClick(), EException);
  EXPECT_EQ(dm->tSMS.recordCount(), rows);
  EXPECT_EQ(dm->tSMS.state(), Dataset::State::Browse);
}

TEST_F(SendTest, ttMesaj_anyCaseSelectsIt_storesIdOrLeavesWpReplyAsResult) {
  SendTest::Setup s;
  // The value is written in mixed case and still selects its gateway, unlike the lower-case value
  // refused in the unknown-provider test.
  s.firma = "ttMesaj";
  start(s);
  std::atomic<int> n{0};
  server.setHandler([&n](const RecordedRequest& r) {
    // "*OK*12345" stores the id 12345. "WP:Yetersiz bakiye" gives no id and goes whole into
    // OPERATORSMSRESULT; that row is still flagged and logged.
    const std::string reply = n++ == 0 ? "*OK*12345" : "WP:Yetersiz bakiye";
    return soap11(kTempuri, soapOperation(r), "<sendSingleSMSResult>" + reply + "</sendSingleSMSResult>");
  });
  const int a = addRow("5321", "bir");
  const int b = addRow("5322", "iki");

  sender->LBAktarClick();

  const auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].path, "/service1.asmx");
  EXPECT_EQ(soapOperation(reqs[0]), "sendSingleSMS");
  EXPECT_EQ(xmlText(reqs[0].body, "numbers"), "5321");
  EXPECT_EQ(xmlText(reqs[0].body, "message"), "bir");
  EXPECT_EQ(xmlText(reqs[0].body, "origin"), "OTEL");
  EXPECT_EQ(row(a)["OPERATORSMSID"].toString(), "12345");
  EXPECT_TRUE(row(b)["OPERATORSMSID"].isNull());
  EXPECT_EQ(row(b)["OPERATORSMSRESULT"].toString(), "WP:Yetersiz bakiye");
  EXPECT_EQ(row(a)["DURUM"].toInt(), 1);
  EXPECT_EQ(row(b)["DURUM"].toInt(), 1);
  EXPECT_EQ(logRows().size(), 2);
}

TEST_F(SendTest, rowDeletedOrSentElsewhereDuringBatch_isPassedOver) {
  SendTest::Setup s;
  s.firma = "3";
  s.urlPost = "1";
  start(s);
  server.setReply({200, "text/plain", "OK"});
  const int a = addRow("5321", "bir");
  const int b = addRow("5322", "iki");
  const int c = addRow("5323", "üç");
  const int e = addRow("5324", "dört");
  op.onProcessEvents = [&](int call) {
    if (call == 1) {
      // After row a, row b is deleted and row c is marked sent by someone else. The pass checks
      // each row again before sending it, so the second request goes to 5324 and nothing is
      // reported.
      sql("DELETE FROM SMS WHERE ID=?", {b});
      sql("UPDATE SMS SET DURUM=1 WHERE ID=?", {c});
    }
  };

  sender->LBAktarClick();

  const auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[1].params.find("numaralar")->second, "5324");
  EXPECT_EQ(row(a)["DURUM"].toInt(), 1);
  EXPECT_TRUE(row(c)["SONUC"].isNull());
  EXPECT_EQ(row(e)["DURUM"].toInt(), 1);
  EXPECT_TRUE(op.messages.isEmpty()) << op.messages.join("|").toStdString();
  EXPECT_TRUE(lastStatus().endsWith(countText(2)));
  EXPECT_EQ(logRows().size(), 2);
}

TEST_F(SendTest, failingFlagUpdate_leavesNoAnswerWithoutFlag) {
  SendTest::Setup s;
  s.firma = "3";
  s.urlPost = "1";
  start(s);
  server.setReply({200, "text/plain", "OK 5"});
  const int a = addRow("5321", "bir");
  // The flag write fails only for real rows, after the provider took the message.
  sql("CREATE TRIGGER flag_fails BEFORE UPDATE OF DURUM ON SMS WHEN NEW.DURUM=1 "
      "BEGIN SELECT RAISE(ABORT, 'kilitli'); END");

  sender->LBAktarClick();

  EXPECT_EQ(server.requestCount(), 1u);
  EXPECT_EQ(op.messages.size(), 1);
  EXPECT_EQ(row(a)["DURUM"].toInt(), 0);
  EXPECT_TRUE(row(a)["SONUC"].isNull());  // rolled back with the flag
  EXPECT_TRUE(lastStatus().endsWith(countText(0)));
  EXPECT_EQ(logRows().size(), 0);
}

TEST_F(SendTest, untrustedTlsCertificate_endsBatchWithPageText) {
  SendTest::Setup s;
  s.firma = "3";
  s.urlPost = "1";
  start(s);
  LocalServer https(LocalServer::Scheme::Https, LocalServer::Cert::Untrusted);
  const QString url = https.url("/post");
  // The settings file is rewritten to point the post at an HTTPS server whose certificate is not
  // trusted. The handshake fails, so no request reaches that server and the batch ends with the
  // page message.
  writeTextFile(iniPath(), readTextFile(iniPath()).replace(server.url("/post"), url).toUtf8());
  const int a = addRow("5321", "bir");

  sender->LBAktarClick();

  ASSERT_EQ(op.messages.size(), 1);
  EXPECT_TRUE(op.messages[0].startsWith("<" + url + "> Sayfa Açılamadı.")) << op.messages[0].toStdString();
  EXPECT_EQ(row(a)["DURUM"].toInt(), 0);
  EXPECT_EQ(https.requestCount(), 0u);
}

TEST_F(SendTest, timerTick_sendsThenAsksStatusOfWhatItSent) {
  SendTest::Setup s;
  s.firma = "2";
  s.yeni = "1";
  start(s);
  std::atomic<int> n{0};
  server.setHandler([&n](const RecordedRequest& r) {
    const std::string op = soapOperation(r);
    if (op == "SendSms")
      return soap11(kTempuri, op, "<SendSmsResult>0|ID" + std::to_string(++n) + "</SendSmsResult>");
    // Every status query answers "0|3", and the part after the separator, "3", is stored for both
    // rows.
    return soap11(kTempuri, op, "<GetStatusResult>0|3</GetStatusResult>");
  });
  const int a = addRow("5321", "bir");
  const int b = addRow("5322", "iki");

  sender->TimerSMSTimer();

  const auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 4u);
  EXPECT_EQ(soapOperation(reqs[0]), "SendSms");
  EXPECT_EQ(soapOperation(reqs[1]), "SendSms");
  // After both sends, the tick asks the status of each stored id in send order: ID1 for row a,
  // then ID2 for row b.
  EXPECT_EQ(soapOperation(reqs[2]), "GetStatus");
  EXPECT_EQ(xmlText(reqs[2].body, "id"), "ID1");
  EXPECT_EQ(xmlText(reqs[3].body, "id"), "ID2");
  EXPECT_EQ(row(a)["OPERATORSMSRESULT"].toString(), "3");
  EXPECT_EQ(row(b)["OPERATORSMSRESULT"].toString(), "3");
}
