// The provider simulator, checked against the wire shapes the providers publish: exchanges
// straight through Simulator::handle, and one round trip through the real executable.
#include <gtest/gtest.h>
#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include "Simulator.h"

namespace {

// These namespaces are used both as the operation element's namespace and as the start of the
// SOAPAction. The last two are under the reserved .invalid domain, so they never resolve.
const QString kTempuri = QStringLiteral("http://tempuri.org/");
const QString kFigen = QStringLiteral("http://ws.figensoft.invalid/PgApiWs");
const QString kDataport = QStringLiteral("http://api.dataport.invalid/");

// Builds a SOAP 1.1 envelope whose body holds one operation element in namespace ns. inner is
// inserted as it is, so it must already be escaped XML. The multi-argument arg fills all three
// markers in one pass, so a '%' in inner is not substituted again.
QByteArray envelope11(const QString& ns, const QString& op, const QString& inner) {
  return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope "
                        "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
                        "<%1 xmlns=\"%2\">%3</%1></s:Body></s:Envelope>")
      .arg(op, ns, inner)
      .toUtf8();
}

// Same as envelope11 but with the SOAP 1.2 envelope namespace.
QByteArray envelope12(const QString& ns, const QString& op, const QString& inner) {
  return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope "
                        "xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body>"
                        "<%1 xmlns=\"%2\">%3</%1></s:Body></s:Envelope>")
      .arg(op, ns, inner)
      .toUtf8();
}

// A SOAP 1.1 request carries the action in a quoted SOAPAction header built from the namespace,
// actionJoin and the operation. actionJoin is empty by default, and tests pass "/" for a namespace
// without a trailing slash.
sim::HttpRequest soap11(const QString& path, const QString& ns, const QString& op, const QString& inner,
                        const QString& actionJoin = QString()) {
  return {path, "text/xml; charset=utf-8", ('"' + ns + actionJoin + op + '"').toUtf8(),
          envelope11(ns, op, inner)};
}

// SOAP 1.2 carries the action as the content type's action parameter and sends no SOAPAction
// header (nullopt).
sim::HttpRequest soap12(const QString& path, const QString& ns, const QString& op, const QString& inner) {
  return {path, ("application/soap+xml; charset=utf-8;action=\"" + ns + op + "\"").toUtf8(), std::nullopt,
          envelope12(ns, op, inner)};
}

// Send parameters in the order the simulator checks. user is a parameter so a test can send other
// credentials while the password stays fixed.
QString fastApiSend(const QString& phone, const QString& text, const QString& user = "demo") {
  return QStringLiteral("<userName>%1</userName><password>pw</password><sender>OTEL</sender><phone>%2</phone>"
                        "<messageContent>%3</messageContent><msgSpecialId /><isOtn>true</isOtn>"
                        "<headerCode /><responseType>1</responseType><optionalParameters />")
      .arg(user, phone, text);
}
QString fastApiStatus(const QString& id) {
  return QStringLiteral("<userName>demo</userName><password>pw</password><id>%1</id>"
                        "<responseType>1</responseType><optionalParameters />")
      .arg(id);
}
QString turkcellSend(const QString& phone, const QString& text) {
  return QStringLiteral("<UserName>demo</UserName><Password>pw</Password><Sender>OTEL</Sender><Phone>%1</Phone>"
                        "<MessageContent>%2</MessageContent><MsgSpecialId>7</MsgSpecialId>")
      .arg(phone, text);
}
QString turkcellReport(const QString& id) {
  return QStringLiteral("<UserName>demo</UserName><Password>pw</Password><Sender>OTEL</Sender>"
                        "<MsgIdList>%1</MsgIdList>")
      .arg(id);
}
// The dates are xs:dateTime values with milliseconds and an offset, which the simulator validates,
// and the recipient goes in a string array element.
QString figenSend(const QString& phone, const QString& text) {
  return QStringLiteral("<Username>demo</Username><Password>pw</Password>"
                        "<SendDate>2026-07-14T10:20:30.123+03:00</SendDate>"
                        "<ExpireDate>2026-07-14T14:20:30.123+03:00</ExpireDate>"
                        "<Recepients><string>%1</string></Recepients><Message>%2</Message>")
      .arg(phone, text);
}
QString ttSend(const QString& phone, const QString& text) {
  return QStringLiteral("<username>demo</username><password>pw</password><numbers>%1</numbers>"
                        "<message>%2</message><origin>OTEL</origin><sd>0</sd><ed>0</ed>")
      .arg(phone, text);
}
QString ttStatus(const QString& id) {
  return QStringLiteral("<username>demo</username><password>pw</password><msgid>%1</msgid>").arg(id);
}
const QString kRegister = QStringLiteral(
    "<Session><AccountNumber>1001</AccountNumber><UserName>demo</UserName><Password>pw</Password></Session>");
// session is the value that Register returned. phone and text go inside Value elements unescaped,
// and Isunicode is the enumeration word that the simulator checks.
QString dataportSend(const QString& session, const QString& phone, const QString& text) {
  return QStringLiteral("<SendSMSRequest><SessionID>%1</SessionID><Operator>Vodafone</Operator><GroupID>0</GroupID>"
                        "<Orginator>OTEL</Orginator><ShortNumber /><Isunicode>No</Isunicode><SendDate />"
                        "<DeleteDate /><MessageList><GSMList><GSM><Value>%2</Value></GSM></GSMList>"
                        "<ContentList><Content><Value>%3</Value></Content></ContentList></MessageList>"
                        "</SendSMSRequest>")
      .arg(session, phone, text);
}
QString dataportStatus(const QString& session, const QString& id) {
  return QStringLiteral("<MessageStatusRequest><SessionID>%1</SessionID><MessageIDs><MessageID>%2</MessageID>"
                        "</MessageIDs></MessageStatusRequest>")
      .arg(session, id);
}

// The text of the first element with this local name in a reply: null when there is no
// such element, empty (not null) for an empty one.
QString textOf(const QByteArray& xml, const QString& local) {
  // The pattern matches a start tag with an optional prefix and optional attributes, either
  // self-closing or followed by text without '<' and the matching end tag. The name must be
  // followed by a space, '/' or '>', so a longer name that starts the same does not match. An
  // element with child elements does not match.
  QRegularExpression re(
      QStringLiteral("<(?:\\w+:)?%1(?: [^>]*)?(?:/>|>([^<]*)</(?:\\w+:)?%1>)").arg(local));
  auto m = re.match(QString::fromUtf8(xml));
  if (!m.hasMatch()) return QString();
  // A self-closing element leaves group 1 unmatched and null, which is turned into an empty string
  // here.
  return m.captured(1).isNull() ? QStringLiteral("") : m.captured(1);
}

class SimTest : public ::testing::Test {
 protected:
  void make(sim::Options o = {}) {
    // The seed is always forced to 1 so runs repeat exactly. Every log line the simulator emits is
    // collected in lines.
    o.seed = 1;
    m_sim = std::make_unique<sim::Simulator>(o, [this](const QString& l) { lines << l; });
  }
  void SetUp() override { make(); }
  sim::HttpReply send(const sim::HttpRequest& r) { return m_sim->handle(r); }
  // Registers with the session-based provider and returns the session id from RegisterResult,
  // which that provider's send and status calls need.
  QString registerSession() {
    auto r = send(soap11("/MessageServices.asmx", kDataport, "Register", kRegister));
    EXPECT_EQ(r.status, 200) << r.body.toStdString();
    return textOf(r.body, "RegisterResult");
  }

  QStringList lines;
  std::unique_ptr<sim::Simulator> m_sim;
};

TEST_F(SimTest, eachProviderAcceptsItsSendAndAnswersInItsShape) {
  // text is already XML-escaped for the body, and plain is what the simulator must log after
  // unescaping it.
  const QString text = QStringLiteral("Sayın Ayşe, hoş geldiniz &amp; iyi tatiller");
  const QString plain = QStringLiteral("Sayın Ayşe, hoş geldiniz & iyi tatiller");
  struct Case {
    const char* name;
    const char* op;
    sim::HttpRequest req;
    const char* resultElement;
    QString resultPattern;  // %1 = the id given
    const char* contentType;
  };
  const QString session = registerSession();
  // The registration's log line is cleared so each case checks only its own line.
  lines.clear();
  const Case cases[] = {
      {"FastApi", "SendSms", soap11("/FastApi.asmx", kTempuri, "SendSms", fastApiSend("5321112233", text)), "SendSmsResult",
       "0|%1", "text/xml; charset=utf-8"},
      {"Turkcell", "SendSmsTR", soap12("/TurkcellFastSms101125C.asmx", kTempuri, "SendSmsTR", turkcellSend("5321112233", text)),
       "MsgIdList", "%1", "application/soap+xml; charset=utf-8"},
      {"TTMesaj", "sendSingleSMS", soap11("/service1.asmx", kTempuri, "sendSingleSMS", ttSend("5321112233", text)),
       "sendSingleSMSResult", "*OK*%1", "text/xml; charset=utf-8"},
      {"Dataport", "SendSMS", soap11("/MessageServices.asmx", kDataport, "SendSMS", dataportSend(session, "5321112233", text)),
       "MessageID", "%1", "text/xml; charset=utf-8"},
      {"FigenSoft", "SmsInsert_1_N", soap11("/api_ws/smsservice.asmx", kFigen, "SmsInsert_1_N", figenSend("5321112233", text), "/"),
       "string", "%1", "text/xml; charset=utf-8"},
  };
  // Ids come out in send order: 1001 for the first case and one more for each next case. Each
  // reply shows the id in that provider's form, such as "0|1001" for the first case and "*OK*1003"
  // for the third.
  long id = 1001;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    lines.clear();
    auto r = send(c.req);
    ASSERT_EQ(r.status, 200) << r.body.toStdString();
    EXPECT_EQ(r.contentType, c.contentType);
    EXPECT_TRUE(r.body.contains((QString(c.op) + "Response xmlns=\"").toUtf8())) << r.body.toStdString();
    EXPECT_EQ(textOf(r.body, c.resultElement), c.resultPattern.arg(id));
    ASSERT_EQ(lines.size(), 1);
    // Each accepted send logs one tab-separated SMS line: provider name, id, phone and the
    // unescaped text.
    EXPECT_EQ(lines[0], QStringLiteral("SMS\t%1\t%2\t5321112233\t%3").arg(c.name).arg(id).arg(plain));
    ++id;
  }
}

TEST_F(SimTest, statusIsPendingForTheFirstQueryThenDelivered) {
  struct Case {
    const char* name;
    std::function<sim::HttpRequest(const QString& id)> query;
    const char* element;
    QString pending, delivered, unknown;
  };
  // Each send's id is cut out of its reply: mid(2) drops "0|" and mid(4) drops "*OK*".
  auto fastId = textOf(send(soap11("/FastApi.asmx", kTempuri, "SendSms", fastApiSend("1", "a"))).body, "SendSmsResult").mid(2);
  auto tcId = textOf(send(soap12("/TurkcellFastSms101125C.asmx", kTempuri, "SendSmsTR", turkcellSend("2", "b"))).body, "MsgIdList");
  auto ttId = textOf(send(soap11("/service1.asmx", kTempuri, "sendSingleSMS", ttSend("3", "c"))).body, "sendSingleSMSResult").mid(4);
  const QString session = registerSession();
  auto dpId = textOf(send(soap11("/MessageServices.asmx", kDataport, "SendSMS", dataportSend(session, "4", "d"))).body, "MessageID");
  // Each provider has its own pending, delivered and not-found answers. The session-based one
  // reports an unknown id through a separate Error element, so its unknown field goes unused.
  const Case cases[] = {
      {"FastApi", [&](const QString& id) { return soap11("/FastApi.asmx", kTempuri, "GetStatus", fastApiStatus(id)); },
       "GetStatusResult", "0|", "0|1", "-3|Mesaj bulunamadi"},
      {"Turkcell", [&](const QString& id) { return soap12("/TurkcellFastSms101125C.asmx", kTempuri, "GetSmsReport", turkcellReport(id)); },
       "GetSmsReportResult", "", "ILETILDI", "-3 Mesaj bulunamadı"},
      {"TTMesaj", [&](const QString& id) { return soap11("/service1.asmx", kTempuri, "getSmsDetailFromID", ttStatus(id)); },
       "getSmsDetailFromIDResult", "", "ILETILDI", "Mesaj bulunamadı"},
      {"Dataport", [&](const QString& id) { return soap11("/ReportServices.asmx", kDataport, "GetMessageStatus", dataportStatus(session, id)); },
       "Status", "", "ILETILDI", ""},
  };
  const QString ids[] = {fastId, tcId, ttId, dpId};
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString id = ids[i++];
    ASSERT_FALSE(id.isEmpty());
    // The first status query for an id answers pending, and every later one answers delivered; the
    // third query checks that delivered stays.
    auto first = send(c.query(id));
    ASSERT_EQ(first.status, 200) << first.body.toStdString();
    EXPECT_FALSE(textOf(first.body, c.element).isNull()) << first.body.toStdString();
    EXPECT_EQ(textOf(first.body, c.element), c.pending);
    auto second = send(c.query(id));
    EXPECT_EQ(textOf(second.body, c.element), c.delivered);
    EXPECT_EQ(textOf(send(c.query(id)).body, c.element), c.delivered);
    auto unknown = send(c.query("999999"));
    ASSERT_EQ(unknown.status, 200);
    // For the session-based provider an unknown id gives an Error text and no status list. A known
    // id gives Error "0" and echoes the phone number that was sent.
    if (QString(c.name) == "Dataport") {
      EXPECT_EQ(textOf(unknown.body, "Error"), "Mesaj bulunamadı: 999999");
      EXPECT_FALSE(unknown.body.contains("MessageStatusList"));
      EXPECT_EQ(textOf(second.body, "Error"), "0");
      EXPECT_EQ(textOf(second.body, "PhoneNumber"), "4");
    } else {
      EXPECT_EQ(textOf(unknown.body, c.element), c.unknown);
    }
  }
  // Status queries log DURUM lines with the provider, the id and the state given.
  EXPECT_TRUE(lines.contains(QStringLiteral("DURUM\tFastApi\t%1\tbekliyor").arg(fastId)));
  EXPECT_TRUE(lines.contains(QStringLiteral("DURUM\tFastApi\t%1\tILETILDI").arg(fastId)));
}

TEST_F(SimTest, refuseAnswersInEachProvidersRefusalForm) {
  // With refuse set, no send is accepted, and each provider answers in its own form: a
  // pipe-separated code, a negative result, empty Results, a "WP:" text, a SOAP fault with status
  // 500, or a plain HATA text for the form post. No SMS line is logged, and each of the six
  // refused sends logs one RED line.
  sim::Options o;
  o.refuse = true;
  make(o);
  const QString session = registerSession();
  auto fast = send(soap11("/FastApi.asmx", kTempuri, "SendSms", fastApiSend("1", "a")));
  EXPECT_EQ(textOf(fast.body, "SendSmsResult"), "20|7");
  auto tc = send(soap12("/TurkcellFastSms101125C.asmx", kTempuri, "SendSmsTR", turkcellSend("2", "b")));
  EXPECT_EQ(tc.status, 200);
  EXPECT_TRUE(textOf(tc.body, "SendSmsTRResult").startsWith("-"));
  EXPECT_FALSE(tc.body.contains("MsgIdList"));
  auto dp = send(soap11("/MessageServices.asmx", kDataport, "SendSMS", dataportSend(session, "3", "c")));
  EXPECT_TRUE(dp.body.contains("<Results />")) << dp.body.toStdString();
  EXPECT_FALSE(textOf(dp.body, "Error").isEmpty());
  EXPECT_NE(textOf(dp.body, "Error"), "0");
  auto tt = send(soap11("/service1.asmx", kTempuri, "sendSingleSMS", ttSend("4", "d")));
  EXPECT_TRUE(textOf(tt.body, "sendSingleSMSResult").startsWith("WP:"));
  auto fig = send(soap11("/api_ws/smsservice.asmx", kFigen, "SmsInsert_1_N", figenSend("5", "e"), "/"));
  EXPECT_EQ(fig.status, 500);
  EXPECT_TRUE(fig.body.contains("<faultstring>")) << fig.body.toStdString();
  auto post = send({"/smsgw-ws/sndblkex", "application/x-www-form-urlencoded", std::nullopt,
                    "apiNo=1&user=demo&pass=pw&mesaj=x&numaralar=5&baslik=OTEL"});
  EXPECT_EQ(post.status, 200);
  EXPECT_TRUE(post.body.startsWith("HATA")) << post.body.toStdString();
  for (const auto& l : lines) EXPECT_FALSE(l.startsWith("SMS\t")) << l.toStdString();
  EXPECT_EQ(lines.filter(QRegularExpression("^RED\t")).size(), 6);
}

TEST_F(SimTest, wrongCredentialsAreRefusedWhenCredentialsAreSet) {
  // With user and password set, only matching credentials are accepted. Another user name gets a
  // "-1|" result rather than a fault.
  sim::Options o;
  o.user = "demo";
  o.password = "pw";
  make(o);
  auto ok = send(soap11("/FastApi.asmx", kTempuri, "SendSms", fastApiSend("1", "a")));
  EXPECT_EQ(textOf(ok.body, "SendSmsResult"), "0|1001");
  auto bad = send(soap11("/FastApi.asmx", kTempuri, "SendSms", fastApiSend("1", "a", "intruder")));
  EXPECT_TRUE(textOf(bad.body, "SendSmsResult").startsWith("-1|"));
}

TEST_F(SimTest, malformedRequestsGetAClientFaultNamingTheMistake) {
  struct Case {
    const char* name;
    sim::HttpRequest req;
    const char* mention;
  };
  // Each request starts valid and is spoiled in exactly one way, and the fault text must name that
  // mistake.
  auto misordered = soap11("/FastApi.asmx", kTempuri, "SendSms", fastApiSend("1", "a"));
  misordered.body.replace("<userName>demo</userName><password>pw</password>", "<password>pw</password><userName>demo</userName>");
  auto badAction = soap11("/FastApi.asmx", kTempuri, "SendSms", fastApiSend("1", "a"));
  badAction.soapAction = "\"http://tempuri.org/GetStatus\"";
  auto unquoted = soap11("/FastApi.asmx", kTempuri, "SendSms", fastApiSend("1", "a"));
  unquoted.soapAction = "http://tempuri.org/SendSms";
  auto figenNoSlash = soap11("/api_ws/smsservice.asmx", kFigen, "SmsInsert_1_N", figenSend("1", "a"));
  auto turkcell11 = soap11("/TurkcellFastSms101125C.asmx", kTempuri, "SendSmsTR", turkcellSend("1", "a"));
  auto turkcellHeader = soap12("/TurkcellFastSms101125C.asmx", kTempuri, "SendSmsTR", turkcellSend("1", "a"));
  turkcellHeader.soapAction = "\"http://tempuri.org/SendSmsTR\"";
  auto foreignChild = soap11("/service1.asmx", kTempuri, "sendSingleSMS", ttSend("1", "a"));
  // An empty xmlns takes the child out of the operation's namespace.
  foreignChild.body.replace("<sd>0</sd>", "<sd xmlns=\"\">0</sd>");
  auto badBool = soap11("/FastApi.asmx", kTempuri, "SendSms", fastApiSend("1", "a"));
  badBool.body.replace("<isOtn>true</isOtn>", "<isOtn>yes</isOtn>");
  auto badDate = soap11("/api_ws/smsservice.asmx", kFigen, "SmsInsert_1_N", figenSend("1", "a"), "/");
  badDate.body.replace("2026-07-14T10:20:30.123+03:00", "14.07.2026 10:20");
  auto badEnum = soap11("/MessageServices.asmx", kDataport, "SendSMS", dataportSend("x", "1", "a"));
  badEnum.body.replace("<Isunicode>No</Isunicode>", "<Isunicode>1</Isunicode>");
  // The unescaped '&' makes the body unreadable as XML.
  auto notXml = soap11("/FastApi.asmx", kTempuri, "SendSms", "<userName>a & b</userName>");
  auto unknownOp = soap11("/FastApi.asmx", kTempuri, "GetCredit", "<userName>a</userName>");

  const Case cases[] = {
      {"elements out of order", misordered, "beklenen öğeler"},
      {"action of another operation", badAction, "SOAPAction"},
      {"action without quotes", unquoted, "SOAPAction"},
      {"FigenSoft action without slash", figenNoSlash, "SOAPAction"},
      {"Turkcell over SOAP 1.1", turkcell11, "SOAP 1.2"},
      {"SOAP 1.2 with a SOAPAction header", turkcellHeader, "SOAPAction"},
      {"parameter outside the namespace", foreignChild, "ad alanı"},
      {"boolean not xs:boolean", badBool, "xs:boolean"},
      {"date not xs:dateTime", badDate, "xs:dateTime"},
      {"enumeration by number", badEnum, "Isunicode"},
      {"not XML", notXml, "XML"},
      {"unknown operation", unknownOp, "GetCredit"},
  };
  // Every spoiled request gets status 500, a fault naming its mistake, and exactly one HATA line
  // in the log.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    lines.clear();
    auto r = send(c.req);
    EXPECT_EQ(r.status, 500);
    EXPECT_TRUE(r.body.contains("Fault")) << r.body.toStdString();
    EXPECT_TRUE(QString::fromUtf8(r.body).contains(QString::fromUtf8(c.mention))) << r.body.toStdString();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("HATA\t")) << lines[0].toStdString();
  }
  // A SOAP 1.2 fault keeps the 1.2 envelope and content type.
  auto r = send(turkcellHeader);
  // This request is refused for its SOAPAction header, yet the fault still answers with the SOAP
  // 1.2 content type and a Reason element.
  EXPECT_EQ(r.contentType, "application/soap+xml; charset=utf-8");
  EXPECT_TRUE(r.body.contains("<soap:Reason>"));
}

TEST_F(SimTest, answersInTheNamespaceOfTheRequest) {
  // An unfamiliar namespace is still served: the reply element takes that namespace, and one NOT
  // line for the provider records it.
  const QString ns = QStringLiteral("http://fastapi.example.test/");
  auto r = send(soap11("/FastApi.asmx", ns, "SendSms", fastApiSend("1", "a")));
  ASSERT_EQ(r.status, 200) << r.body.toStdString();
  EXPECT_TRUE(r.body.contains(("<SendSmsResponse xmlns=\"" + ns + "\">").toUtf8()));
  EXPECT_TRUE(lines.filter(QRegularExpression("^NOT\tFastApi")).size() == 1);
}

// Ulakhan puts a "/" between a set namespace and the operation only where the namespace does
// not end in one; the simulator must expect the same action for any namespace.
TEST_F(SimTest, soapActionSlashFollowsTheNamespaceOfTheRequest) {
  const QString noSlash = QStringLiteral("urn:fastapi");
  auto r = send(soap11("/FastApi.asmx", noSlash, "SendSms", fastApiSend("1", "a"), "/"));
  EXPECT_EQ(r.status, 200) << r.body.toStdString();
  const QString withSlash = QStringLiteral("http://ws.figensoft.example.test/PgApiWs/");
  r = send(soap11("/api_ws/smsservice.asmx", withSlash, "SmsInsert_1_N", figenSend("1", "a")));
  EXPECT_EQ(r.status, 200) << r.body.toStdString();
  // With "/" added, the action holds the namespace, a second slash and the operation, which is
  // refused with 500.
  r = send(soap11("/api_ws/smsservice.asmx", withSlash, "SmsInsert_1_N", figenSend("1", "a"), "/"));
  EXPECT_EQ(r.status, 500) << "a doubled slash is not the action";
}

TEST_F(SimTest, dataportNeedsARegisteredSession) {
  // A session id that Register did not hand out is refused with status 200 and an Error text, for
  // sending and for status queries alike.
  auto r = send(soap11("/MessageServices.asmx", kDataport, "SendSMS", dataportSend("SID-forged", "1", "a")));
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(textOf(r.body, "Error"), QStringLiteral("Geçersiz oturum"));
  EXPECT_TRUE(r.body.contains("<Results />"));
  auto s = send(soap11("/ReportServices.asmx", kDataport, "GetMessageStatus", dataportStatus("SID-forged", "1001")));
  EXPECT_EQ(textOf(s.body, "Error"), QStringLiteral("Geçersiz oturum"));
}

TEST_F(SimTest, httpPostTakesFormFieldsAndTheXmlTemplate) {
  // The form body is percent-encoded UTF-8 with '+' for a space. The log shows it decoded, with
  // %26 as '&' and %25 as '%'.
  auto form = send({"/smsgw-ws/sndblkex", "application/x-www-form-urlencoded", std::nullopt,
                    "apiNo=1&user=demo&pass=pw&mesaj=%C3%87a%C4%9Fr%C4%B1+%C4%B0%C5%9E+%26+%25&numaralar=5321112233&baslik=OTEL"});
  EXPECT_EQ(form.status, 200);
  EXPECT_EQ(form.body, "1001");
  EXPECT_EQ(lines.last(), QStringLiteral("SMS\tHttpPost\t1001\t5321112233\tÇağrı İŞ & %"));

  // The XML form takes the message and numbers from the smspack template, and its id follows on
  // from the form post: 1002 after 1001.
  auto xml = send({"/smsgw-ws/sndblkex", "text/xml; charset=UTF-8", std::nullopt,
                   QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><smspack ka=\"demo\" pwd=\"pw\" "
                                  "org=\"OTEL\" ><mesaj><metin>Şule Hanım</metin><nums>5059998877</nums></mesaj>"
                                  "</smspack>").toUtf8()});
  EXPECT_EQ(xml.status, 200);
  EXPECT_EQ(xml.body, "1002");
  EXPECT_EQ(lines.last(), QStringLiteral("SMS\tHttpPost\t1002\t5059998877\tŞule Hanım"));

  // A form without the mesaj field gets status 400, and the body names the missing field.
  auto missing = send({"/smsgw-ws/sndblkex", "application/x-www-form-urlencoded", std::nullopt,
                       "apiNo=1&user=demo&pass=pw&numaralar=5&baslik=OTEL"});
  EXPECT_EQ(missing.status, 400);
  EXPECT_TRUE(missing.body.contains("mesaj"));
  // The template is filled without escaping: a bare "&" makes the document unreadable.
  auto broken = send({"/smsgw-ws/sndblkex", "text/xml; charset=UTF-8", std::nullopt,
                      "<smspack ka=\"a\" pwd=\"b\" org=\"c\" ><mesaj><metin>A & B</metin><nums>5</nums></mesaj></smspack>"});
  EXPECT_EQ(broken.status, 400);
}

TEST_F(SimTest, failPercentAnswersServerFaults) {
  // With failPercent at 100 every request fails with a server error: a soap:Server fault for SOAP
  // and a bare 500 for the form post. No SMS line is logged.
  sim::Options o;
  o.failPercent = 100;
  make(o);
  auto r = send(soap11("/FastApi.asmx", kTempuri, "SendSms", fastApiSend("1", "a")));
  EXPECT_EQ(r.status, 500);
  EXPECT_TRUE(r.body.contains("<faultcode>soap:Server</faultcode>"));
  auto p = send({"/smsgw-ws/sndblkex", "application/x-www-form-urlencoded", std::nullopt,
                 "apiNo=1&user=demo&pass=pw&mesaj=x&numaralar=5&baslik=OTEL"});
  EXPECT_EQ(p.status, 500);
  for (const auto& l : lines) EXPECT_FALSE(l.startsWith("SMS\t"));
}

TEST_F(SimTest, unknownPathIsNotFound) {
  // The path match is case-sensitive, so this differs from the lowercase service path that the
  // simulator serves.
  auto r = send({"/Service1.asmx", "text/xml", std::nullopt, "<x/>"});
  EXPECT_EQ(r.status, 404);
}

// The executable: port file, one line per message on stdout and in the log, clean stop.
TEST(ProviderSimProgram, servesOnAFreePortAndLogsEachMessage) {
  QTemporaryDir dir;
  const QString portFile = dir.filePath("port"), logFile = dir.filePath("sim.log");
  QProcess proc;
  // Port 0 lets the simulator pick a free port and write it to the port file. --slow-ms delays
  // each answer by 10 ms.
  proc.start(QStringLiteral(ULAKHAN_PROVIDER_SIM),
             {"--port", "0", "--port-file", portFile, "--log", logFile, "--slow-ms", "10"});
  ASSERT_TRUE(proc.waitForStarted(5000));
  // Waits up to 200 × 25 ms, five seconds, for the port file to appear.
  for (int i = 0; i < 200 && !QFile::exists(portFile); ++i) QThread::msleep(25);
  QFile f(portFile);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const int port = f.readAll().trimmed().toInt();
  ASSERT_GT(port, 0);

  httplib::Client client("127.0.0.1", port);
  httplib::Headers headers{{"SOAPAction", "\"http://tempuri.org/SendSms\""}};
  // The ?WSDL query on the path must not stop the POST from being served as the send operation.
  auto res = client.Post("/FastApi.asmx?WSDL", headers,
                         envelope11(kTempuri, "SendSms", fastApiSend("5321112233", "Günaydın")).toStdString(),
                         "text/xml; charset=utf-8");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_NE(res->body.find("<SendSmsResult>0|1001</SendSmsResult>"), std::string::npos);

  const QByteArray expected = QStringLiteral("SMS\tFastApi\t1001\t5321112233\tGünaydın\n").toUtf8();
  QByteArray out;
  // Standard output is polled up to 100 times for 50 ms each, since the message line may arrive
  // after the reply.
  for (int i = 0; i < 100 && !out.contains(expected); ++i) {
    proc.waitForReadyRead(50);
    out += proc.readAllStandardOutput();
  }
  EXPECT_TRUE(out.contains(QByteArray(QByteArray("listening on http://127.0.0.1:") + QByteArray::number(port))));
  EXPECT_TRUE(out.contains(expected)) << out.toStdString();
  QFile log(logFile);
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  // The log file holds exactly the message line and not the listening line.
  EXPECT_EQ(log.readAll(), expected);

  // terminate asks for a normal stop, which must finish within three seconds.
  proc.terminate();
  EXPECT_TRUE(proc.waitForFinished(3000));
}

}  // namespace
