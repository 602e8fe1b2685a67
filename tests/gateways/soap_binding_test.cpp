/*
 * Tests the SOAP binding layer. It covers the soap:: scalar and date encodings, message objects
 * writing through SoapXmlWriter and reading from QXmlStreamReader, and the service factories with
 * their endpoints, namespaces and timeouts. It also checks how bad replies map to ESoapFault,
 * ESoapReply or ESoapTransport. The SoapTest fixture supplies server, dir, reply() and
 * writeSettings(); reply() scripts the answer for one operation name. Each request case expects
 * exactly one HTTP request, since no call is retried.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimeZone>
#include <ctime>

#include "SoapTestSupport.h"
#include "gateways/dataport/DataportReport.h"
#include "gateways/dataport/DataportService.h"
#include "gateways/fastapi/FastApi.h"
#include "gateways/figensoft/FigenSoftSmsService.h"
#include "gateways/ttmesaj/ttmesaj.h"
#include "gateways/turkcell/TurkcellFastSms101125C.h"

using namespace soaptest;

namespace {

// Sets TZ for the test's lifetime and restores it.
class ScopedTimeZone {
 public:
  // Records whether TZ existed and its old value before overwriting; tzset makes the C runtime
  // reread TZ, so local-time conversions follow the new zone at once.
  explicit ScopedTimeZone(const char* tz) : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ")) {
    qputenv("TZ", tz);
    tzset();
  }
  ~ScopedTimeZone() {
    // Keeping "was unset" apart from "was set" lets the destructor restore the environment exactly
    // rather than leave an empty TZ behind.
    if (m_had)
      qputenv("TZ", m_old);
    else
      qunsetenv("TZ");
    tzset();
  }

 private:
  bool m_had;
  QByteArray m_old;
};

// Serialises one message object as <Probe xmlns="urn:t">...</Probe>.
QString writeProbe(const SoapMessage& m) {
  // Wraps the object's content in a Probe root in namespace urn:t; writeContent writes only child
  // elements, so the root supplies the namespace that qualified children inherit.
  QString out;
  SoapXmlWriter w(&out);
  w.startElement(QStringLiteral("Probe"));
  w.attribute(u"xmlns", u"urn:t");
  m.writeContent(w);
  w.endElement();
  return out;
}

// The reader is moved onto the Probe start element first, because readElement expects to sit on
// the element whose children it consumes.
template <class T>
std::unique_ptr<T> readProbe(const QString& xml) {
  QXmlStreamReader r(xml);
  r.readNextStartElement();
  auto m = std::make_unique<T>();
  m->readElement(r);
  EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
  return m;
}

}  // namespace

// ------------------------------------------------------------------------------------------
// Value encodings

TEST(SoapEncoding, dateTimeCarriesMillisecondsAndLocalOffset) {
  // The same July wall-clock time in four zones; each expected offset is that zone's offset on
  // that date, such as -04:00 for daylight time in New York.
  struct Case {
    const char* tz;
    const char* want;
  } cases[] = {
      {"Europe/Istanbul", "2020-07-14T10:20:30.123+03:00"},
      {"UTC", "2020-07-14T10:20:30.123Z"},
      {"America/New_York", "2020-07-14T10:20:30.123-04:00"},
      {"Asia/Kolkata", "2020-07-14T10:20:30.123+05:30"},
  };
  for (const auto& c : cases) {
    ScopedTimeZone tz(c.tz);
    const QDateTime local(QDate(2020, 7, 14), QTime(10, 20, 30, 123), Qt::LocalTime);
    EXPECT_EQ(soap::encodeDateTime(local), QString::fromLatin1(c.want)) << c.tz;
  }
  ScopedTimeZone tz("Europe/Istanbul");
  // Whole seconds still show milliseconds; a UTC value is shown in local time.
  EXPECT_EQ(soap::encodeDateTime(QDateTime(QDate(2021, 1, 2), QTime(3, 4, 5), Qt::LocalTime)),
            "2021-01-02T03:04:05.000+03:00");
  // Midnight UTC is shown as local time: 00:00Z becomes 03:00:00.000+03:00 in the Istanbul zone
  // set above.
  EXPECT_EQ(soap::encodeDateTime(QDateTime(QDate(2021, 1, 2), QTime(0, 0), Qt::UTC)),
            "2021-01-02T03:00:00.000+03:00");
  bool ok = true;
  const QDateTime back = soap::decodeDateTime(u"2020-07-14T10:20:30.123+03:00", &ok);
  EXPECT_TRUE(ok);
  // 10:20:30.123 at +03:00 is 07:20:30.123 UTC; comparing in UTC keeps the check independent of
  // the test machine's zone.
  EXPECT_EQ(back.toUTC(), QDateTime(QDate(2020, 7, 14), QTime(7, 20, 30, 123), Qt::UTC));
  // A day.month.year date is not the ISO form, so ok must turn false.
  soap::decodeDateTime(u"14.07.2020", &ok);
  EXPECT_FALSE(ok);
}

TEST(SoapEncoding, scalarsWriteAndReadByTheWireRules) {
  EXPECT_EQ(soap::encodeBool(true), "true");
  EXPECT_EQ(soap::encodeBool(false), "false");
  EXPECT_EQ(soap::encodeInt(-42), "-42");
  // Bytes are written as standard Base64; decodeBytes below must reverse it exactly.
  EXPECT_EQ(soap::encodeBytes("\x01\x02hi"), "AQJoaQ==");

  struct B {
    const char16_t* text;
    bool ok, value;
  } bools[] = {{u"true", true, true}, {u"TRUE", true, true}, {u"1", true, true},
               {u"False", true, false}, {u"0", true, false}, {u"yes", false, false},
               {u"", false, false}};
  for (const auto& b : bools) {
    bool ok = true;
    const bool v = soap::decodeBool(b.text, &ok);
    EXPECT_EQ(ok, b.ok) << QString::fromUtf16(b.text).toStdString();
    // The decoded value is checked only on success, since a rejected text has no defined result.
    if (ok) {
      EXPECT_EQ(v, b.value);
    }
  }
  bool ok = true;
  EXPECT_EQ(soap::decodeInt(u"-17", &ok), -17);
  EXPECT_TRUE(ok);
  // Trailing non-digits reject the whole text rather than yield the leading number.
  soap::decodeInt(u"12x", &ok);
  EXPECT_FALSE(ok);
  // Set back to true after the failed decodeInt, so the check below reflects decodeBytes alone.
  ok = true;
  EXPECT_EQ(soap::decodeBytes(u"AQJoaQ==", &ok), QByteArray("\x01\x02hi"));
  EXPECT_TRUE(ok);
}

TEST(SoapEncoding, enumerationsUseWireNames) {
  using namespace dataport;
  // C++ names that end in an underscore (Read_, Name_) are written without it on the wire.
  EXPECT_EQ(soap::encodeEnum(soap::enumInfo<MessageState>(), int(MessageState::Read_)), "Read");
  EXPECT_EQ(soap::encodeEnum(soap::enumInfo<FileControl>(), int(FileControl::Name_)), "Name");
  EXPECT_EQ(soap::encodeEnum(soap::enumInfo<Operators>(), int(Operators::Vodafone)), "Vodafone");
  bool ok = true;
  // Read decodes to 0, its position in the enumeration; the C++ spelling Read_ is not a wire name
  // and is rejected.
  EXPECT_EQ(soap::decodeEnum(soap::enumInfo<MessageState>(), u"Read", &ok), 0);
  EXPECT_TRUE(ok);
  soap::decodeEnum(soap::enumInfo<MessageState>(), u"Read_", &ok);
  EXPECT_FALSE(ok);
}

TEST(SoapEncoding, textRoundTripsThroughTheEnvelopeWriter) {
  // Mixes CR LF, markup characters, both quote kinds, a control character, multi-byte text and a
  // CDATA end marker into one string that must round-trip.
  const QString text = QString::fromUtf8("a\r\nb <&> \"q\" 'x'\x01 \xC4\x9F\xC3\xBC\xF0\x9F\x98\x80 ]]>");
  QString out;
  SoapXmlWriter w(&out);
  w.startElement(QStringLiteral("T"));
  w.attribute(u"a", text);
  w.characters(text);
  w.endElement();
  QXmlStreamReader r(out);
  ASSERT_TRUE(r.readNextStartElement());
  const QString attr = r.attributes().value(QStringLiteral("a")).toString();
  const QString back = r.readElementText();
  EXPECT_FALSE(r.hasError()) << r.errorString().toStdString() << out.toStdString();
  QString want = text;
  want.remove(QChar(1));  // not representable in XML 1.0
  EXPECT_EQ(back, want);   // the carriage return survives
  // The attribute also keeps CR LF; under XML attribute normalisation raw line breaks would read
  // back as spaces, so the writer must emit them as character references.
  EXPECT_EQ(attr, want);
}

// ------------------------------------------------------------------------------------------
// Message objects

TEST(SoapMessageTest, presenceRequiredAndUnqualifiedFieldsFollowTheirKinds) {
  // Default-constructed with no member set.
  dataport::InboxRequest never;
  // Strings never set are left out; required enumerations are written with the first value.
  EXPECT_EQ(writeProbe(never),
            "<Probe xmlns=\"urn:t\"><State>Read</State><Operator>Turkcell</Operator></Probe>");

  dataport::InboxRequest some;
  some.Prefix.set(QString());  // set to empty: written, empty
  some.SessionID.set(QStringLiteral("a<b&c"));
  EXPECT_EQ(writeProbe(some),
            "<Probe xmlns=\"urn:t\"><State>Read</State><Operator>Turkcell</Operator><Prefix/>"
            "<SessionID>a&lt;b&amp;c</SessionID></Probe>");

  dataport::FileStatusResponse ints;  // required integers never set are written as 0
  EXPECT_EQ(writeProbe(ints),
            "<Probe xmlns=\"urn:t\"><Total>0</Total><Success>0</Success><Incorrect>0</Incorrect>"
            "</Probe>");

  dataport::InboxResponse inbox;
  inbox.Error.set(QStringLiteral("x"));
  const XmlNode n = parseXml(writeProbe(inbox).toStdString());
  EXPECT_EQ(n.child("Error").ns, "");  // unqualified: outside the service namespace
  EXPECT_EQ(n.child("Error").text, "x");
}

// CancelIDs is set after SessionID but written before it, showing that output follows declared
// member order, not the order of set calls.
TEST(SoapMessageTest, textContentArraysAndNestedObjectsWriteInDeclaredOrder) {
  dataport::CancelMessagesRequest req;
  req.SessionID.set(QStringLiteral("S"));
  // append adds an item and returns it, so its Value can be set in place; each item is written as
  // a CancelID element inside the wrapper.
  req.CancelIDs.append().Value.set(QStringLiteral("11"));
  req.CancelIDs.append().Value.set(QStringLiteral("12"));
  EXPECT_EQ(writeProbe(req),
            "<Probe xmlns=\"urn:t\"><CancelIDs><CancelID>11</CancelID><CancelID>12</CancelID>"
            "</CancelIDs><SessionID>S</SessionID></Probe>");

  dataport::MessageList empty;
  // setEmpty marks the list present with no items, so an empty wrapper element is written.
  empty.GSMList.setEmpty();
  EXPECT_EQ(writeProbe(empty), "<Probe xmlns=\"urn:t\"><GSMList/></Probe>");

  dataport::FileSMSRequest file;
  file.ControlType.set(dataport::FileControl::Name_);
  file.Message_.set(QStringLiteral("m"));
  const XmlNode n = parseXml(writeProbe(file).toStdString());
  // childTexts gives name=text pairs in document order. Operator and Isunicode appear with default
  // values though never set, and the member Message_ is written as Message.
  EXPECT_EQ(n.childTexts(), (QStringList{"Operator=Turkcell", "Isunicode=Yes", "Message=m",
                                         "ControlType=Name"}));
}

TEST(SoapMessageTest, readingSetsPresenceAndSkipsUnknownElements) {
  // The input mixes an unknown element with nested children, an empty element, an absent member
  // and a stray element inside the list; all must be handled without a parse error.
  auto m = readProbe<ttmesaj::Kisi>(
      "<Probe xmlns=\"urn:t\"><Unknown><Deep>1</Deep></Unknown><ServisHata>7</ServisHata>"
      "<Unvan></Unvan><OriginList><Originn><OriginName>A</OriginName><ID>1</ID></Originn>"
      "<Other/><Originn><OriginName>B</OriginName><ID>2</ID></Originn></OriginList></Probe>");
  EXPECT_EQ(m->ServisHata.value(), 7);
  // An empty element still counts as set, with an empty value, unlike Kontor, which never appears.
  EXPECT_TRUE(m->Unvan.isSet());
  EXPECT_EQ(m->Unvan.value(), "");
  EXPECT_FALSE(m->Kontor.isSet());
  // The stray Other element inside OriginList is skipped, so only the two Originn items remain.
  ASSERT_EQ(m->OriginList.items().size(), 2u);
  EXPECT_EQ(m->OriginList.items()[1]->OriginName.value(), "B");
  EXPECT_EQ(m->OriginList.items()[1]->ID.value(), 2);

  // Wire names with Turkish letters map to ASCII member names.
  auto sms = readProbe<ttmesaj::SmsPaket>(
      "<Probe xmlns=\"urn:t\"><MesajUzunluğu>160</MesajUzunluğu><İletilen>3</İletilen></Probe>");
  EXPECT_EQ(sms->MesajUzunlugu.value(), 160);
  EXPECT_EQ(sms->Iletilen.value(), 3);

  // The schema member captures its whole subtree as XML text, keeping the prefixed namespace and
  // the attributes, rather than reading it as fields.
  auto raw = readProbe<ttmesaj::reportSmsSummaryResult>(
      "<Probe xmlns=\"urn:t\"><schema><xs:schema xmlns:xs=\"urn:xs\" id=\"a\"><xs:element "
      "name=\"T\">v</xs:element></xs:schema></schema></Probe>");
  EXPECT_TRUE(raw->schema.isSet());
  const XmlNode schema = parseXml(raw->schema.value().toStdString());
  EXPECT_EQ(schema.name, "schema");
  EXPECT_EQ(schema.ns, "urn:xs");
  EXPECT_EQ(schema.child("element").text, "v");
  EXPECT_TRUE(schema.attributes.contains("id=a"));

  // Non-numeric text in an integer element raises ESoapReply instead of leaving a default value.
  EXPECT_THROW(readProbe<ttmesaj::Originn>("<Probe xmlns=\"urn:t\"><ID>x1</ID></Probe>"),
               ESoapReply);
}

// ------------------------------------------------------------------------------------------
// Factories and proxies

TEST_F(SoapTest, factoriesUseBuiltInEndpointOrTheGivenAddressAndTheServiceTimeOut) {
  // Services are registered from a none.ini file in the fixture directory; the built-in endpoints
  // below are what the factories are then expected to report.
  soap::registerServices(dir.file(QStringLiteral("none.ini")));
  EXPECT_EQ(GetsmsserviceSoap()->proxy().endpoint(),
            "http://ws.figensoft.invalid/api_ws/smsservice.asmx");
  EXPECT_EQ(GetsmsserviceSoap()->proxy().receiveTimeoutMs(), 120000);
  EXPECT_EQ(GetTurkcellFastSms101125CSoap()->proxy().endpoint(),
            "http://fastsms.turkcell.invalid/TurkcellFastSms101125C.asmx");
  EXPECT_EQ(GetTurkcellFastSms101125CSoap()->proxy().receiveTimeoutMs(), 120000);
  EXPECT_EQ(GetFastApiSoap()->proxy().endpoint(), "http://fastapi.turkcell.invalid/FastApi.asmx");
  EXPECT_EQ(GetFastApiSoap()->proxy().receiveTimeoutMs(), 120000);
  EXPECT_EQ(GetMessageServicesSoap()->proxy().endpoint(),
            "http://api.dataport.invalid/MessageServices.asmx");
  EXPECT_EQ(GetMessageServicesSoap()->proxy().receiveTimeoutMs(), 0);  // transport default
  EXPECT_EQ(GetReportServicesSoap()->proxy().endpoint(),
            "http://api.dataport.invalid/ReportServices.asmx");
  EXPECT_EQ(GetService1Soap()->proxy().endpoint(), "http://ws.ttmesaj.invalid/service1.asmx");
  EXPECT_EQ(GetService1Soap()->proxy().receiveTimeoutMs(), 0);

  const QString given = QStringLiteral("http://h.invalid/x.asmx?WSDL");
  // A given address is used verbatim, query string included.
  EXPECT_EQ(GetFastApiSoap(false, given)->proxy().endpoint(), given);

  SoapProxy mine;
  {
    // A caller-supplied proxy is used by the interface instead of a new one; it outlives the
    // interface and stays bound to the service afterwards.
    auto iface = GetService1Soap(false, QString(), &mine);
    EXPECT_EQ(&iface->proxy(), &mine);
  }
  EXPECT_EQ(mine.endpoint(), "http://ws.ttmesaj.invalid/service1.asmx");  // still alive, bound
  ASSERT_NE(mine.service(), nullptr);
  EXPECT_EQ(mine.service()->name, "Service1");
}

TEST_F(SoapTest, useWsdlIsRefusedWithAClearError) {
  SoapProxy mine;
  try {
    // Asking for WSDL use must fail before anything is sent, and the message must name the option.
    GetMessageServicesSoap(true, QString(), &mine);
    FAIL() << "no error";
  } catch (const ESoapProxy& e) {
    EXPECT_TRUE(e.message().contains("useWSDL")) << e.what();
  }
  EXPECT_THROW(GetFastApiSoap(true), ESoapProxy);
  SoapProxy unbound;
  // An unbound proxy and an unknown operation both fail locally, so the request count below stays
  // zero.
  EXPECT_THROW(unbound.callText(QStringLiteral("GetStatus"), {}), ESoapProxy);
  EXPECT_THROW(GetFastApiSoap()->proxy().callText(QStringLiteral("NoSuchOp"), {}), ESoapProxy);
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(SoapTest, servisAdresleriOverridesEndpointAndNamespace) {
  // Settings lines are CRLF-terminated; only the namespace is overridden, so the path below keeps
  // the built-in endpoint's path.
  writeSettings(QStringLiteral("FastApi Namespace=urn:other\r\n"));
  reply("GetStatus", response11("GetStatus", "urn:other",
                                "<GetStatusResult>fine</GetStatusResult>"));
  // A namespace without a trailing "/" gets one between it and the operation.
  EXPECT_EQ(GetFastApiSoap()->GetStatus("u", "p", "9", 1, ""), "fine");
  const RecordedRequest r = server.lastRequest();
  // The header value is quoted, and the operation element is written in the overriding namespace.
  EXPECT_EQ(r.header("SOAPAction"), "\"urn:other/GetStatus\"");
  EXPECT_EQ(operationOf(r.body).ns, "urn:other");
  EXPECT_EQ(r.path, "/FastApi.asmx");
}

// ------------------------------------------------------------------------------------------
// Failures

namespace {
// Builds a 301 reply whose Location header names the given address.
ScriptedReply redirectTo(const std::string& location) {
  ScriptedReply r(301, "text/html", "<html><body>Moved</body></html>");
  r.headers = {{"Location", location}};
  return r;
}
}  // namespace

// A reply in a Turkish code page: by its declaration, or by the HTTP charset when the XML
// declares none (the reader would otherwise take it for UTF-8).
TEST_F(SoapTest, replyTextFollowsDeclarationThenContentTypeCharset) {
  // The result text is in single-byte code-page bytes, so it reads correctly only if the right
  // charset is chosen.
  const std::string inner = std::string("<GetStatusResult>") + "\xDD\xFE" + "lem tamam</GetStatusResult>";
  const std::string undeclared =
                                 "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
                                 "<GetStatusResponse xmlns=\"http://tempuri.org/\">" + inner +
                                 "</GetStatusResponse></s:Body></s:Envelope>";
  const struct {
    const char* name;
    std::string contentType, body;
  } cases[] = {
      {"charset only in the header", "text/xml; charset=windows-1254", undeclared},
      {"declaration without encoding", "text/xml; charset=\"ISO-8859-9\"",
       "<?xml version=\"1.0\"?>" + undeclared},
      {"declaration names it", "text/xml", "<?xml version=\"1.0\" encoding=\"windows-1254\"?>" + undeclared},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reply("GetStatus", ScriptedReply(200, c.contentType, c.body));
    // Each of the three ways of naming the charset must give the same decoded text.
    EXPECT_EQ(GetFastApiSoap()->GetStatus("u", "p", "1", 1, ""), QString::fromUtf8("İşlem tamam"));
  }
}

TEST_F(SoapTest, badRepliesBecomeClearErrorsWithoutRetry) {
  const QString ok = "<GetStatusResult>x</GetStatusResult>";
  // A 20 MiB comment before the envelope; the table expects this size to end as a transport error
  // carrying the URL, not as a parse result.
  const std::string big = "<?xml version=\"1.0\"?><!--" + std::string(20 * 1024 * 1024, 'a') +
                          "-->" + response11("GetStatus", kTempuri, ok).substr(38);
  struct Case {
    const char* name;
    ScriptedReply reply;
    // Picks which exception type the row expects; a Fault row compares the message exactly, while
    // other rows only look for textPart inside it.
    enum { Reply, Fault, Transport } kind;
    const char* textPart;
  } cases[] = {
      {"not XML", {200, "text/xml", "Service unavailable"}, Case::Reply, "cannot be read"},
      {"empty body", {200, "text/xml", ""}, Case::Reply, "empty"},
      {"truncated",
       {200, "text/xml", response11("GetStatus", kTempuri, ok).substr(0, 250)},
       Case::Reply,
       "cannot be read"},
      {"HTML error page",
       {500, "text/html", "<html><body><h1>Runtime Error</h1></body></html>"},
       Case::Reply,
       "500"},
      {"HTML page with 200", {200, "text/html", "<html><body>hi</body></html>"}, Case::Reply,
       "not a SOAP envelope"},
      {"fault 1.1 with 500", {500, "text/xml", fault11("Kullanici hatali")}, Case::Fault,
       "Kullanici hatali"},
      {"fault 1.1 with 200", {200, "text/xml", fault11("Bakiye yetersiz")}, Case::Fault,
       "Bakiye yetersiz"},
      {"wrong namespace",
       {200, "text/xml", response11("GetStatus", "http://elsewhere.invalid/", ok)},
       Case::Reply,
       "elsewhere"},
      {"wrong response element",
       {200, "text/xml", response11("SendSms", kTempuri, ok)},
       Case::Reply,
       "SendSmsResponse"},
      {"not an envelope", {200, "text/xml", "<a><b/></a>"}, Case::Reply, "not a SOAP envelope"},
      {"no body",
       {200, "text/xml",
        "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"/>"},
       Case::Reply,
       "no SOAP body"},
      {"entity bomb",
       {200, "text/xml",
        "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 "
        "\"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\"><!ENTITY lol3 "
        "\"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">]>"
        "<lolz>&lol3;</lolz>"},
       Case::Reply,
       "document type"},
      {"external entity",
       {200, "text/xml",
        "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>" +
            response11("GetStatus", kTempuri, "<GetStatusResult>&e;</GetStatusResult>")
                .substr(38)},
       Case::Reply,
       "document type"},
      {"20 MB reply", {200, "text/xml", big}, Case::Transport, "URL:"},
      {"redirect", redirectTo("https://yeni.invalid/FastApi.asmx"), Case::Reply,
       "301 Moved Permanently (Location: https://yeni.invalid/FastApi.asmx)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Requests are cleared for each row so the count check below sees only this row's call.
    server.clearRequests();
    reply("GetStatus", c.reply);
    try {
      GetFastApiSoap()->GetStatus("u", "p", "1", 1, "");
      ADD_FAILURE() << "no error";
    } catch (const ESoapFault& e) {
      EXPECT_EQ(c.kind, Case::Fault) << e.what();
      EXPECT_EQ(e.message(), QString::fromUtf8(c.textPart));
    } catch (const ESoapReply& e) {
      EXPECT_EQ(c.kind, Case::Reply) << e.what();
      EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.textPart))) << e.what();
    } catch (const ESoapTransport& e) {
      EXPECT_EQ(c.kind, Case::Transport) << e.what();
      EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.textPart))) << e.what();
    }
    // One request per row means a bad reply is never retried.
    EXPECT_EQ(server.requestCount(), 1u);  // never retried
  }
}

TEST_F(SoapTest, soap12FaultGivesItsReasonText) {
  reply("SendSmsTR",
        ScriptedReply(500, "application/soap+xml",
                      envelope12("<soap12:Fault><soap12:Code><soap12:Value>soap12:Receiver"
                                 "</soap12:Value></soap12:Code><soap12:Reason><soap12:Text "
                                 "xml:lang=\"tr\">Hatalı kullanıcı</soap12:Text></soap12:Reason>"
                                 "</soap12:Fault>")));
  // Default-constructed; the scripted fault is returned whatever the request holds.
  turkcell::SendSmsTR req;
  try {
    GetTurkcellFastSms101125CSoap(false, server.url("/TurkcellFastSms101125C.asmx"))
        ->SendSmsTR(req);
    FAIL() << "no error";
  } catch (const ESoapFault& e) {
    EXPECT_EQ(e.message(), QString::fromUtf8("Hatalı kullanıcı"));
  }
}

TEST_F(SoapTest, transportErrorsCarryUrlAndAction) {
  QString url;
  {
    // The server is destroyed when this block ends, so the call below reaches an address where
    // nothing listens.
    LocalServer gone;
    url = gone.url("/FastApi.asmx");
  }
  try {
    GetFastApiSoap(false, url)->GetStatus("u", "p", "1", 1, "");
    FAIL() << "no error";
  } catch (const ESoapTransport& e) {
    // The message ends with the URL and the unquoted SOAPAction, each joined by " - ".
    EXPECT_TRUE(e.message().endsWith(" - URL:" + url + " - SOAPAction:http://tempuri.org/GetStatus"))
        << e.what();
    EXPECT_FALSE(e.message().startsWith(" - URL:")) << "the transport text comes first";
  }
}

TEST_F(SoapTest, aProviderThatNeverAnswersTimesOut) {
  ScriptedReply slow(200, "text/xml", response11("GetStatus", kTempuri, ""));
  // The reply is held back 5000 ms, well beyond the 300 ms timeout set below.
  slow.delayMs = 5000;
  reply("GetStatus", slow);
  auto fastApi = GetFastApiSoap();
  // The timeout is set on the factory's proxy after creation and applies to the next call.
  fastApi->proxy().setReceiveTimeoutMs(300);
  QElapsedTimer t;
  t.start();
  try {
    fastApi->GetStatus("u", "p", "1", 1, "");
    FAIL() << "no error";
  } catch (const ESoapTransport& e) {
    EXPECT_TRUE(e.message().contains("URL:" + server.url("/FastApi.asmx"))) << e.what();
    EXPECT_TRUE(e.message().contains("SOAPAction:http://tempuri.org/GetStatus")) << e.what();
  }
  // Finishing in under 3 s shows that the timeout, not the server's delay, ended the call.
  EXPECT_LT(t.elapsed(), 3000);
}

TEST_F(SoapTest, readReplyAcceptsBothEnvelopesAndIgnoresHeaders) {
  const SoapServiceInfo& svc = soap::service("FastApi");
  const soap::OperationInfo& op = svc.operation("GetStatus");
  const std::string withHeader =
      "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Header><h>1</h>"
      "</s:Header><s:Body><GetStatusResponse xmlns=\"http://tempuri.org/\"><Other/>"
      "<GetStatusResult>ok</GetStatusResult></GetStatusResponse></s:Body></s:Envelope>";
  QString got;
  // readReply is handed the callback with the reader on the result element and returns true when
  // that element was found; the Header block and the unknown Other sibling are skipped.
  EXPECT_TRUE(soap::readReply(QByteArray::fromStdString(withHeader), svc, op,
                              [&](QXmlStreamReader& r) { got = r.readElementText(); }));
  EXPECT_EQ(got, "ok");
  // No result element: not found, nothing read.
  EXPECT_FALSE(soap::readReply(
      QByteArray::fromStdString(envelope12("<GetStatusResponse xmlns=\"http://tempuri.org/\"/>")),
      svc, op, [&](QXmlStreamReader&) { ADD_FAILURE(); }));
}
