/*
 * Drives each gateway against a scripted local SOAP server from SoapTestSupport and checks both
 * sides of the exchange. A test first scripts a reply per operation name with reply(); a reply
 * stays in place until the same name is scripted again, so one Register reply can serve several
 * calls. It then makes the call, checks the returned value, and reads the recorded requests back
 * from server: method, target, headers, and the operation element parsed by operationOf into an
 * XmlNode tree whose childNames and childTexts keep wire order. TTMesajTest adds a named SQLite
 * connection with an SMS table, because that gateway writes some replies into it.
 */
#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <ctime>

#include "SoapTestSupport.h"
#include "gateways/dataport/TDataportGateway.h"
#include "gateways/fastapi/FastApi.h"
#include "gateways/figensoft/FigenSoftSmsService.h"
#include "gateways/ttmesaj/TTTMesajGateway.h"
#include "gateways/ttmesaj/ttmesaj.h"
#include "gateways/turkcell/TTurkcellGateway.h"
#include "gateways/turkcell/TurkcellFastSms101125C.h"

using namespace soaptest;

namespace {

// Fixed credentials. Each value appears verbatim in the expected request texts below, such as
// "UserName=otel" and "AccountNumber=1001".
ProviderAccount account() {
  ProviderAccount a;
  a.userName = QStringLiteral("otel");
  a.password = QStringLiteral("gizli");
  a.sender = QStringLiteral("OTEL");
  a.accountNumber = QStringLiteral("1001");
  a.shortNumber = QStringLiteral("3434");
  return a;
}

// The default session "SES-1" is what every later Dataport request must carry as SessionID. Tests
// that need to tell sessions apart pass another one, as the status test does with "SES-9".
std::string registerReply(const QString& session = QStringLiteral("SES-1")) {
  return response11("Register", kDataportNs,
                    QStringLiteral("<RegisterResult>%1</RegisterResult>").arg(session));
}

// resultInner is placed inside the SendSMS response element as given, so an empty string yields a
// response with no SendSMSResult at all.
std::string sendSmsReply(const QString& resultInner) {
  return response11("SendSMS", kDataportNs, resultInner);
}

// As with sendSmsReply, an empty resultInner leaves out the result element entirely.
std::string statusReply(const QString& resultInner) {
  return response11("GetMessageStatus", kDataportNs, resultInner);
}

}  // namespace

// ------------------------------------------------------------------------------------------
// Dataport

TEST_F(SoapTest, dataportSendRegistersThenSendsTheFullRequest) {
  // Both replies are scripted up front because one DataPortSendSMS call first registers and then
  // sends.
  reply("Register", registerReply());
  reply("SendSMS", sendSmsReply("<SendSMSResult><Results><Result><MessageID>M-77</MessageID>"
                                "<Status>OK</Status></Result></Results><Error>0</Error>"
                                "</SendSMSResult>"));
  ProviderAccount a = account();
  // Sender and short number are cleared to show that empty settings still produce their elements,
  // which are checked further down.
  a.sender.clear();
  a.shortNumber.clear();
  // The text holds '<', '>', '&' and a non-ASCII letter, so it tests escaping on the wire and the
  // decoding of the parsed value. The value returned is the MessageID of the first Result.
  EXPECT_EQ(TDataportGateway(a).DataPortSendSMS("Merhaba <Ali> & Ayşe", "905321112233"), "M-77");

  const auto all = server.requests();
  // Exactly two requests, in order: Register at index 0, then SendSMS.
  ASSERT_EQ(all.size(), 2u);
  const RecordedRequest& reg = all[0];
  EXPECT_EQ(reg.method, "POST");
  EXPECT_EQ(reg.target, "/MessageServices.asmx");
  EXPECT_EQ(reg.header("Content-Type"), "text/xml; charset=utf-8");
  // The SOAP 1.1 action header carries the namespace plus the operation name, wrapped in double
  // quotes.
  EXPECT_EQ(reg.header("SOAPAction"), "\"http://api.dataport.invalid/Register\"");
  const XmlNode regOp = operationOf(reg.body);
  EXPECT_EQ(regOp.name, "Register");
  EXPECT_EQ(regOp.ns, kDataportNs);
  // childTexts renders each child as "name=text", so this list checks element order and values at
  // once.
  EXPECT_EQ(regOp.childNames(), QStringList{"Session"});
  EXPECT_EQ(regOp.child("Session").childTexts(),
            (QStringList{"AccountNumber=1001", "UserName=otel", "Password=gizli"}));

  const RecordedRequest& send = all[1];
  EXPECT_EQ(send.target, "/MessageServices.asmx");
  EXPECT_EQ(send.header("SOAPAction"), "\"http://api.dataport.invalid/SendSMS\"");
  const XmlNode op = operationOf(send.body);
  EXPECT_EQ(op.name, "SendSMS");
  EXPECT_EQ(op.ns, kDataportNs);
  const XmlNode& req = op.child("SendSMSRequest");
  EXPECT_EQ(req.ns, kDataportNs);
  // This order is the wire order of SendSMSRequest in the declaration tables.
  EXPECT_EQ(req.childNames(),
            (QStringList{"SessionID", "Operator", "GroupID", "Orginator", "ShortNumber",
                         "Isunicode", "SendDate", "DeleteDate", "MessageList"}));
  // The session comes from the Register reply, not from the account.
  EXPECT_EQ(req.child("SessionID").text, "SES-1");
  // Operator, GroupID and Isunicode are fixed values that the caller does not supply.
  EXPECT_EQ(req.child("Operator").text, "Vodafone");
  EXPECT_EQ(req.child("GroupID").text, "0");
  EXPECT_EQ(req.child("Orginator").text, "");  // empty setting: still written
  EXPECT_EQ(req.child("ShortNumber").text, "");
  EXPECT_EQ(req.child("Isunicode").text, "No");
  // SendDate is still written, but with empty text.
  EXPECT_TRUE(req.child("SendDate").text.isEmpty());
  const XmlNode& list = req.child("MessageList");
  EXPECT_EQ(list.childNames(), (QStringList{"GSMList", "ContentList"}));
  EXPECT_EQ(list.child("GSMList").childNames(), QStringList{"GSM"});
  EXPECT_EQ(list.child("GSMList").child("GSM").childTexts(), QStringList{"Value=905321112233"});
  EXPECT_EQ(list.child("ContentList").childNames(), QStringList{"Content"});
  EXPECT_EQ(list.child("ContentList").child("Content").child("Value").text,
            QString::fromUtf8("Merhaba <Ali> & Ayşe"));
  // Nested elements are qualified with the service namespace too, not only the operation element.
  EXPECT_EQ(list.child("ContentList").child("Content").child("Value").ns, kDataportNs);
  // The raw text carries the escaped form.
  EXPECT_NE(send.body.find("Merhaba &lt;Ali&gt; &amp; Ay\xC5\x9F" "e"), std::string::npos);
}

// Each case replaces only the SendSMS reply. The Register reply scripted once above serves every
// iteration.
TEST_F(SoapTest, dataportSendTakesTheFirstResultOrEmptyText) {
  reply("Register", registerReply());
  struct Case {
    const char* name;
    QString result;
    QString want;
  } cases[] = {
      {"two results", "<SendSMSResult><Results><Result><MessageID>A1</MessageID></Result>"
                      "<Result><MessageID>A2</MessageID></Result></Results></SendSMSResult>",
       "A1"},
      {"empty Results", "<SendSMSResult><Results/><Error>Hata</Error></SendSMSResult>", ""},
      {"absent Results", "<SendSMSResult><Error>Oturum yok</Error></SendSMSResult>", ""},
      {"first item without MessageID",
       "<SendSMSResult><Results><Result><Status>9</Status></Result><Result><MessageID>B"
       "</MessageID></Result></Results></SendSMSResult>",
       ""},
  };
  // A fresh gateway is built in each case, so every case registers again.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reply("SendSMS", sendSmsReply(c.result));
    EXPECT_EQ(TDataportGateway(account()).DataPortSendSMS("m", "5"), c.want);
  }
  // No SendSMSResult at all is a reply error. This differs from "<SendSMSResult/>" or an absent
  // Results list, which both give empty text.
  reply("SendSMS", sendSmsReply(""));
  EXPECT_THROW(TDataportGateway(account()).DataPortSendSMS("m", "5"), ESoapReply);
}

// Two sends on the same gateway object produce two Register requests, so no session is kept
// between calls.
TEST_F(SoapTest, everyDataportCallOpensItsOwnSession) {
  reply("Register", registerReply());
  reply("SendSMS", sendSmsReply("<SendSMSResult/>"));
  TDataportGateway g(account());
  g.DataPortSendSMS("a", "1");
  g.DataPortSendSMS("b", "2");
  EXPECT_EQ(requestsFor("Register").size(), 2u);
  EXPECT_EQ(requestsFor("SendSMS").size(), 2u);
}

// DataPortSMSDurum returns the Status of the first item when Error is "0", and the Error text
// otherwise. Without an Error element it returns empty text, whatever the list holds.
TEST_F(SoapTest, dataportStatusReadsErrorZeroAsSuccess) {
  reply("Register", registerReply("SES-9"));
  struct Case {
    const char* name;
    QString result;
    QString want;
  } cases[] = {
      {"Error 0", "<GetMessageStatusResult><Error>0</Error><MessageStatusList><MessageStatus>"
                  "<MessageID>M</MessageID><Status>Iletildi</Status></MessageStatus>"
                  "<MessageStatus><Status>Sonraki</Status></MessageStatus></MessageStatusList>"
                  "</GetMessageStatusResult>",
       "Iletildi"},
      {"other Error", "<GetMessageStatusResult><Error>Oturum gecersiz</Error>"
                      "<MessageStatusList><MessageStatus><Status>X</Status></MessageStatus>"
                      "</MessageStatusList></GetMessageStatusResult>",
       "Oturum gecersiz"},
      {"no Error", "<GetMessageStatusResult><MessageStatusList/></GetMessageStatusResult>", ""},
  };
  // Only the GetMessageStatus reply changes between cases. The "SES-9" session reply stays
  // scripted.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reply("GetMessageStatus", statusReply(c.result));
    EXPECT_EQ(TDataportGateway(account()).DataPortSMSDurum("M-77"), c.want);
  }
  // back() is the request from the last case. Every case sends the same id, "M-77".
  const RecordedRequest r = requestsFor("GetMessageStatus").back();
  EXPECT_EQ(r.target, "/ReportServices.asmx");
  EXPECT_EQ(r.header("SOAPAction"), "\"http://api.dataport.invalid/GetMessageStatus\"");
  const XmlNode statusOp = operationOf(r.body);
  const XmlNode& req = statusOp.child("MessageStatusRequest");
  EXPECT_EQ(req.childNames(), (QStringList{"SessionID", "MessageIDs"}));
  EXPECT_EQ(req.child("SessionID").text, "SES-9");
  EXPECT_EQ(req.child("MessageIDs").childTexts(), QStringList{"MessageID=M-77"});
  // Even a status query registers against the message service path before posting to the report
  // service.
  EXPECT_EQ(requestsFor("Register").front().target, "/MessageServices.asmx");

  // Error "0" and no status item, or no result at all: errors, not texts.
  reply("GetMessageStatus", statusReply("<GetMessageStatusResult><Error>0</Error>"
                                        "<MessageStatusList/></GetMessageStatusResult>"));
  // Error "0" makes the first status item required, so an empty list throws instead of returning
  // text.
  EXPECT_THROW(TDataportGateway(account()).DataPortSMSDurum("M"), ESoapReply);
  reply("GetMessageStatus", statusReply(""));
  EXPECT_THROW(TDataportGateway(account()).DataPortSMSDurum("M"), ESoapReply);
}

// A 500 reply holding a SOAP fault becomes an ESoapFault carrying the fault text. Any other
// exception type escapes the catch and fails the test.
TEST_F(SoapTest, dataportRegisterFailureFailsTheSend) {
  reply("Register", ScriptedReply(500, "text/xml", fault11("Hesap kilitli")));
  reply("SendSMS", sendSmsReply("<SendSMSResult/>"));
  try {
    TDataportGateway(account()).DataPortSendSMS("m", "5");
    FAIL() << "no error";
  } catch (const ESoapFault& e) {
    EXPECT_EQ(e.message(), "Hesap kilitli");
  }
  // The failed Register stops the call before SendSMS is posted.
  EXPECT_TRUE(requestsFor("SendSMS").empty());
}

// ------------------------------------------------------------------------------------------
// TTMesaj

class TTMesajTest : public SoapTest {
 protected:
  // The connection is named so that it does not replace Qt's default connection. Its file lives in
  // the fixture's directory.
  void SetUp() override {
    SoapTest::SetUp();
    db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("ttmesaj"));
    db.setDatabaseName(dir.file(QStringLiteral("t.db")));
    ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
    QSqlQuery q(db);
    // Rows 0, 5 and 57 start with a NULL result, so any write by the gateway shows up as non-empty
    // text.
    ASSERT_TRUE(q.exec("CREATE TABLE SMS (ID INTEGER PRIMARY KEY, OPERATORSMSRESULT TEXT)"));
    for (int id : {0, 5, 57}) ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO SMS VALUES (%1, NULL)").arg(id)));
  }
  // The handle is closed and released before removeDatabase. Qt warns when a connection is removed
  // while a QSqlDatabase still refers to it.
  void TearDown() override {
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("ttmesaj"));
    SoapTest::TearDown();
  }
  // "<no row>" tells a deleted row apart from one whose column is NULL or empty. A NULL value
  // reads back as empty text.
  QString resultOf(int id) {
    QSqlQuery q(db);
    q.exec(QStringLiteral("SELECT OPERATORSMSRESULT FROM SMS WHERE ID=%1").arg(id));
    return q.next() ? q.value(0).toString() : QStringLiteral("<no row>");
  }
  // The reply text is escaped before it goes into the XML, so quotes, '&' or '<' in a case arrive
  // back unchanged after parsing.
  void sendReply(const QString& text) {
    QString escaped = text.toHtmlEscaped();
    reply("sendSingleSMS", response11("sendSingleSMS", kTempuri,
                                      "<sendSingleSMSResult>" + escaped + "</sendSingleSMSResult>"));
  }
  QSqlDatabase db;
};

// Arguments are message, number and row key, in that order. The id "123" is what follows "*OK*" in
// the reply.
TEST_F(TTMesajTest, sendCarriesTheFixedParametersInOrder) {
  sendReply("*OK*123");
  EXPECT_EQ(TTTMesajGateway(account(), db).TTMesajSendSMS("Merhaba", "905321112233", "5"), "123");
  const RecordedRequest r = server.lastRequest();
  EXPECT_EQ(r.target, "/service1.asmx");
  EXPECT_EQ(r.header("SOAPAction"), "\"http://tempuri.org/sendSingleSMS\"");
  const XmlNode op = operationOf(r.body);
  EXPECT_EQ(op.name, "sendSingleSMS");
  EXPECT_EQ(op.ns, kTempuri);
  // username, password and origin come from the account. sd and ed are always sent as "0".
  EXPECT_EQ(op.childTexts(), (QStringList{"username=otel", "password=gizli",
                                          "numbers=905321112233", "message=Merhaba",
                                          "origin=OTEL", "sd=0", "ed=0"}));
  EXPECT_EQ(resultOf(5), "");  // nothing written for an accepted message
}

// Each case is traced through TTMesajSendSMS with the key "1". "*OK*12*OK*34*OK*" gives "1234",
// because every "*OK*" marker is dropped. The match is case-sensitive, so "*ok*55" and "wp:hata"
// come back unchanged. Only a reply starting with "WP:" yields empty text; bare "WP" or "W" is
// returned as is.
TEST_F(TTMesajTest, replyTextsGiveTheMessageIdOrNothing) {
  struct Case {
    const char* reply;
    const char* want;
  } cases[] = {
      {"*OK*98765", "98765"},
      {"*OK*12*OK*34*OK*", "1234"},
      {"*ok*55", "*ok*55"},
      {"wp:hata", "wp:hata"},
      {"WP", "WP"},
      {"W", "W"},
      {"", ""},
      {"Hatali numara", "Hatali numara"},
      {"WP:Yetersiz bakiye", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    sendReply(QString::fromUtf8(c.reply));
    EXPECT_EQ(TTTMesajGateway(account(), db).TTMesajSendSMS("m", "5", "1"),
              QString::fromUtf8(c.want));
  }
}

// The key is read as a number. "57" and "057" both address row 57, and "" addresses row 0. Keys
// that are not plain digits, including "-5", leave all three rows untouched. row -1 means that no
// row is expected to change.
TEST_F(TTMesajTest, wpReplyIsStoredInTheRowTheKeyAddresses) {
  struct Case {
    const char* id;
    int row;  // -1: no row changes
  } cases[] = {{"57", 57}, {"057", 57}, {"", 0}, {"5 OR 1=1", -1}, {"-5", -1}, {"5;", -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // The rows are reset in every case, so a write from an earlier case cannot satisfy a later
    // check.
    QSqlQuery(db).exec("UPDATE SMS SET OPERATORSMSRESULT=NULL");
    sendReply("WP:Numara 'kara' listede");
    EXPECT_EQ(TTTMesajGateway(account(), db).TTMesajSendSMS("m", "5", QString::fromUtf8(c.id)), "");
    // All three rows are checked, to prove that only the addressed row received the reply text.
    for (int id : {0, 5, 57})
      EXPECT_EQ(resultOf(id), id == c.row ? "WP:Numara 'kara' listede" : "") << id;
  }
}

// Without the SMS table, the write that a "WP:" reply triggers fails, and the gateway throws
// EDatabaseError instead of returning.
TEST_F(TTMesajTest, aFailingStatusUpdateIsAnError) {
  QSqlQuery(db).exec("DROP TABLE SMS");
  sendReply("WP:x");
  EXPECT_THROW(TTTMesajGateway(account(), db).TTMesajSendSMS("m", "5", "1"), EDatabaseError);
}

// The status query returns the result text untouched, including markers and separators.
TEST_F(TTMesajTest, statusQueryReturnsTheReplyUnchanged) {
  reply("getSmsDetailFromID",
        response11("getSmsDetailFromID", kTempuri,
                   "<getSmsDetailFromIDResult>*OK* Iletildi|2024</getSmsDetailFromIDResult>"));
  EXPECT_EQ(TTTMesajGateway(account(), db).TTMesajSMSDurum("98765"), "*OK* Iletildi|2024");
  const XmlNode op = operationOf(server.lastRequest().body);
  EXPECT_EQ(op.name, "getSmsDetailFromID");
  EXPECT_EQ(op.childTexts(), (QStringList{"username=otel", "password=gizli", "msgid=98765"}));
  // An absent optional result is empty text.
  reply("getSmsDetailFromID", response11("getSmsDetailFromID", kTempuri, ""));
  EXPECT_EQ(TTTMesajGateway(account(), db).TTMesajSMSDurum("1"), "");
}

// These tests call the generated proxy directly. Array results are read through the item element
// names declared for them: Group for getGroupList, string for the originator list.
TEST_F(SoapTest, ttmesajArrayResultsUseTheirItemNames) {
  reply("getGroupList",
        response11("getGroupList", kTempuri,
                   "<getGroupListResult><Group><Name>VIP</Name><ID>4</ID><Adet>12</Adet></Group>"
                   "<Group><Name>B</Name><ID>5</ID><Adet>0</Adet></Group></getGroupListResult>"));
  const auto groups = GetService1Soap()->getGroupList("u", "p");
  ASSERT_EQ(groups.size(), 2u);
  // The C++ member is Name_, but it reads the wire element Name.
  EXPECT_EQ(groups[0]->Name_.value(), "VIP");
  EXPECT_EQ(groups[0]->Adet.value(), 12);
  reply("getSmsOriginatorListbyList",
        response11("getSmsOriginatorListbyList", kTempuri,
                   "<getSmsOriginatorListbyListResult><string>OTEL</string><string>INFO</string>"
                   "</getSmsOriginatorListbyListResult>"));
  EXPECT_EQ(GetService1Soap()->getSmsOriginatorListbyList("u", "p"),
            (QStringList{"OTEL", "INFO"}));
  // An empty array element yields an empty list, not an error.
  reply("getGroupList", response11("getGroupList", kTempuri, "<getGroupListResult/>"));
  EXPECT_TRUE(GetService1Soap()->getGroupList("u", "p").empty());

  // sendSMSbyInteractive declares no result, so an empty response is accepted. Only the parameter
  // order is checked.
  reply("sendSMSbyInteractive", response11("sendSMSbyInteractive", kTempuri, ""));
  GetService1Soap()->sendSMSbyInteractive("a", "u", "msg", "555");
  EXPECT_EQ(operationOf(server.lastRequest().body).childNames(),
            (QStringList{"ACODE", "UCODE", "Message", "senderGSM"}));
}

// ------------------------------------------------------------------------------------------
// Turkcell Fast SMS

TEST_F(SoapTest, turkcellSendGoesOutAsSoap12ToTheSettingsAddress) {
  // The "URL Adres" setting replaces the send endpoint. The settings text uses CRLF line ends.
  writeSettings(QStringLiteral("[SMS]\r\nSMS Firma 2 URL Adres=%1\r\n")
                    .arg(server.url("/send/TurkcellFastSms101125C.asmx")));
  // The reply is scripted with an explicit SOAP 1.2 content type.
  reply("SendSmsTR",
        ScriptedReply(200, "application/soap+xml; charset=utf-8",
                      envelope12("<SendSmsTRResponse xmlns=\"http://tempuri.org/\">"
                                 "<SendSmsTRResult>0</SendSmsTRResult><MsgIdList>4455</MsgIdList>"
                                 "</SendSmsTRResponse>")));
  // With the sender cleared, the Sender element is still sent, with empty text.
  ProviderAccount a = account();
  a.sender.clear();
  const TurkcellSendResult res =
      TTurkcellGateway(a, settingsFile).SendSmsTR("905321112233", "Merhaba", "");
  EXPECT_EQ(res.msgIdList, "4455");
  EXPECT_EQ(res.result, "0");

  const RecordedRequest r = server.lastRequest();
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.target, "/send/TurkcellFastSms101125C.asmx");
  // In SOAP 1.2 the action travels as a parameter of Content-Type, and no SOAPAction header is
  // sent.
  EXPECT_EQ(r.header("Content-Type"),
            "application/soap+xml; charset=utf-8;action=\"http://tempuri.org/SendSmsTR\"");
  EXPECT_FALSE(r.hasHeader("SOAPAction"));
  // kEnv12 tells operationOf to expect the SOAP 1.2 envelope namespace.
  const XmlNode op = operationOf(r.body, kEnv12);
  EXPECT_EQ(op.name, "SendSmsTR");
  EXPECT_EQ(op.ns, kTempuri);
  EXPECT_EQ(op.childTexts(),
            (QStringList{"UserName=otel", "Password=gizli", "Sender=", "Phone=905321112233",
                         "MessageContent=Merhaba", "MsgSpecialId="}));
}

TEST_F(SoapTest, turkcellWsdlSwitchPostsToTheWsdlAddressAndMissingIdIsEmpty) {
  // With "WSDL Kullan=1", the request is posted to the WSDL address itself, query string included.
  writeSettings(QStringLiteral("[SMS]\r\nSMS Firma 2 WSDL Kullan=1\r\nSMS Firma 2 WSDL Adres=%1\r\n")
                    .arg(server.url("/TurkcellFastSms101125C.asmx?WSDL")));
  reply("SendSmsTR", envelope12("<SendSmsTRResponse xmlns=\"http://tempuri.org/\">"
                                "<SendSmsTRResult>Hata: yetki</SendSmsTRResult>"
                                "</SendSmsTRResponse>"));
  const TurkcellSendResult res = TTurkcellGateway(account(), settingsFile).SendSmsTR("5", "m", "J1");
  // If the response has no MsgIdList, msgIdList is empty text, not an error.
  EXPECT_EQ(res.msgIdList, "");
  EXPECT_EQ(res.result, "Hata: yetki");
  EXPECT_EQ(server.lastRequest().target, "/TurkcellFastSms101125C.asmx?WSDL");
  EXPECT_EQ(operationOf(server.lastRequest().body, kEnv12).child("MsgSpecialId").text, "J1");

  // A reply without the response element is an error, not an empty result.
  reply("SendSmsTR", envelope12(""));
  // An envelope with no SendSmsTRResponse throws ESoapReply.
  EXPECT_THROW(TTurkcellGateway(account(), settingsFile).SendSmsTR("5", "m", ""), ESoapReply);
}

// The report call ignores the send address set in the settings.
TEST_F(SoapTest, turkcellReportUsesTheBuiltInEndpointNotTheSendAddress) {
  writeSettings(QStringLiteral("[SMS]\r\nSMS Firma 2 URL Adres=%1\r\n")
                    .arg(server.url("/send/TurkcellFastSms101125C.asmx")));
  reply("GetSmsReport", envelope12("<GetSmsReportResponse xmlns=\"http://tempuri.org/\">"
                                   "<GetSmsReportResult>DELIVERED</GetSmsReportResult>"
                                   "<TurkcellMsgIdReportList>x</TurkcellMsgIdReportList>"
                                   "</GetSmsReportResponse>"));
  EXPECT_EQ(TTurkcellGateway(account(), settingsFile).GetSmsReport("4455"), "DELIVERED");
  const RecordedRequest r = server.lastRequest();
  EXPECT_EQ(r.target, "/TurkcellFastSms101125C.asmx");  // the "Servis Adresleri" endpoint
  // The sender is not cleared here, so the account's "OTEL" is sent.
  EXPECT_EQ(operationOf(r.body, kEnv12).childTexts(),
            (QStringList{"UserName=otel", "Password=gizli", "Sender=OTEL", "MsgIdList=4455"}));
}

// Only members that were set are written, so a request with just Phone serializes a single child.
// An absent result reads back as unset.
TEST_F(SoapTest, turkcellUnsetElementsAreLeftOut) {
  reply("SendSms", envelope12("<SendSmsResponse xmlns=\"http://tempuri.org/\"/>"));
  turkcell::SendSms req;
  req.Phone.set("5");
  const auto resp = GetTurkcellFastSms101125CSoap()->SendSms(req);
  EXPECT_FALSE(resp->SendSmsResult.isSet());
  EXPECT_EQ(operationOf(server.lastRequest().body, kEnv12).childNames(), QStringList{"Phone"});
}

// ------------------------------------------------------------------------------------------
// FastApi

TEST_F(SoapTest, fastApiSendCarriesTheFixedValues) {
  // The FastApi proxy is called directly with all ten positional arguments.
  reply("SendSms", response11("SendSms", kTempuri, "<SendSmsResult>0|12345</SendSmsResult>"));
  const QString res = GetFastApiSoap()->SendSms("otel", "gizli", "OTEL", "905321112233", "Merhaba",
                                                "", true, "", 1, "");
  EXPECT_EQ(res, "0|12345");
  const RecordedRequest r = server.lastRequest();
  EXPECT_EQ(r.target, "/FastApi.asmx");
  EXPECT_EQ(r.header("Content-Type"), "text/xml; charset=utf-8");
  EXPECT_EQ(r.header("SOAPAction"), "\"http://tempuri.org/SendSms\"");
  const XmlNode op = operationOf(r.body);
  EXPECT_EQ(op.name, "SendSms");
  EXPECT_EQ(op.ns, kTempuri);
  // Empty strings are still written as elements. The bool is written as "true" or "false" and the
  // int in decimal.
  EXPECT_EQ(op.childTexts(),
            (QStringList{"userName=otel", "password=gizli", "sender=OTEL", "phone=905321112233",
                         "messageContent=Merhaba", "msgSpecialId=", "isOtn=true", "headerCode=",
                         "responseType=1", "optionalParameters="}));
  GetFastApiSoap()->SendSms("u", "p", "s", "1", "m", "", false, "", 1, "");
  EXPECT_EQ(operationOf(server.lastRequest().body).child("isOtn").text, "false");
}

TEST_F(SoapTest, fastApiResults) {
  reply("GetStatus", response11("GetStatus", kTempuri, "<GetStatusResult>1|Iletildi</GetStatusResult>"));
  EXPECT_EQ(GetFastApiSoap()->GetStatus("u", "p", "12345", 1, ""), "1|Iletildi");
  EXPECT_EQ(operationOf(server.lastRequest().body).childTexts(),
            (QStringList{"userName=u", "password=p", "id=12345", "responseType=1",
                         "optionalParameters="}));
  // GetStatus has an optional result, so an absent one gives empty text.
  reply("GetStatus", response11("GetStatus", kTempuri, ""));
  EXPECT_EQ(GetFastApiSoap()->GetStatus("u", "p", "1", 1, ""), "");

  reply("GetCredit", response11("GetCredit", kTempuri, "<GetCreditResult>250</GetCreditResult>"));
  EXPECT_EQ(GetFastApiSoap()->GetCredit("u", "p", ""), 250);
  reply("GetCredit", response11("GetCredit", kTempuri, ""));
  // GetCredit's result is required (int! in the declaration tables), so an absent one throws.
  EXPECT_THROW(GetFastApiSoap()->GetCredit("u", "p", ""), ESoapReply);  // required result
}

// ------------------------------------------------------------------------------------------
// FigenSoft

TEST_F(SoapTest, figenSoftInsertCarriesDatesListAndMessage) {
  // TZ is saved and set to a fixed zone, which makes the local-time offset in the serialized dates
  // +03:00. tzset applies the change to this process.
  const QByteArray oldTz = qgetenv("TZ");
  qputenv("TZ", "Europe/Istanbul");
  tzset();
  reply("SmsInsert_1_N", response11("SmsInsert_1_N", kFigenNs,
                                    "<SmsInsert_1_NResult><string>ID-1</string>"
                                    "</SmsInsert_1_NResult>"));
  // The 5 milliseconds check that fractions of a second reach the wire as ".005".
  const QDateTime send(QDate(2024, 3, 9), QTime(22, 30, 0, 5), Qt::LocalTime);
  // The reply holds "ID-1", yet the returned list is empty, because this call's result is never
  // read.
  EXPECT_TRUE(GetsmsserviceSoap()
                  ->SmsInsert_1_N("otel", "gizli", send, send.addSecs(4 * 3600), {QString()},
                                  "Merhaba")
                  .isEmpty());
  // TZ is restored right after the call, since only the serialization above depends on it.
  if (oldTz.isEmpty()) qunsetenv("TZ"); else qputenv("TZ", oldTz);
  tzset();

  const RecordedRequest r = server.lastRequest();
  EXPECT_EQ(r.target, "/api_ws/smsservice.asmx");
  EXPECT_EQ(r.header("SOAPAction"), "\"http://ws.figensoft.invalid/PgApiWs/SmsInsert_1_N\"");
  const XmlNode op = operationOf(r.body);
  EXPECT_EQ(op.name, "SmsInsert_1_N");
  EXPECT_EQ(op.ns, kFigenNs);
  // ExpireDate is SendDate plus 4 hours: 22:30 on 2024-03-09 becomes 02:30 on 2024-03-10 at the
  // same offset. "Recepients=" shows empty text, because the array element holds only child
  // elements.
  EXPECT_EQ(op.childTexts(),
            (QStringList{"Username=otel", "Password=gizli",
                         "SendDate=2024-03-09T22:30:00.005+03:00",
                         "ExpireDate=2024-03-10T02:30:00.005+03:00", "Recepients=", "Message=Merhaba"}));
  // The single empty QString in the list is still written as one empty item element.
  EXPECT_EQ(op.child("Recepients").childTexts(), QStringList{"string="});  // one empty item
  EXPECT_EQ(op.child("Recepients").child("string").ns, kFigenNs);

  // Any reply that is not a fault counts; a fault is an error.
  reply("SmsInsert_1_N", response11("SmsInsert_1_N", kFigenNs, "<Anything/>"));
  // A body that is neither the expected result nor a fault is accepted without error.
  GetsmsserviceSoap()->SmsInsert_1_N("u", "p", send, send, {"5"}, "m");
  // A fault throws ESoapFault whether the status is 500 or 200.
  reply("SmsInsert_1_N", ScriptedReply(500, "text/xml", fault11("Yetkisiz")));
  EXPECT_THROW(GetsmsserviceSoap()->SmsInsert_1_N("u", "p", send, send, {"5"}, "m"), ESoapFault);
  reply("SmsInsert_1_N", ScriptedReply(200, "text/xml", fault11("Bakiye yok")));
  EXPECT_THROW(GetsmsserviceSoap()->SmsInsert_1_N("u", "p", send, send, {"5"}, "m"), ESoapFault);
  // Its result is never read: a 2xx reply of any other shape means the service took it.
  for (const char* body : {"<html><body>OK</body></html>", "", "plain text",
                           "<s:Envelope xmlns:s=\"urn:other\"/>"}) {
    // These bodies are not SOAP envelopes in the expected namespace, and none of them may throw.
    SCOPED_TRACE(body);
    reply("SmsInsert_1_N", ScriptedReply(200, "text/html", body));
    EXPECT_NO_THROW(GetsmsserviceSoap()->SmsInsert_1_N("u", "p", send, send, {"5"}, "m"));
  }
  // A status outside 2xx is no delivery, whatever the body.
  reply("SmsInsert_1_N", ScriptedReply(302, "text/html", "<html>moved</html>"));
  // A 302 status throws ESoapReply, even though the body would otherwise be accepted.
  EXPECT_THROW(GetsmsserviceSoap()->SmsInsert_1_N("u", "p", send, send, {"5"}, "m"), ESoapReply);
}
