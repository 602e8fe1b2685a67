/*
 * Tests the HTTP POST gateway in three parts. fillTemplate fills an XML request template with
 * escaped values. formFields with URLPostSMS sends a URL-encoded form through an HttpClient to a
 * LocalServer that records every request and returns a scripted reply. XmlTemplatePost posts a
 * filled template and writes a log under the directory that ScopedExeDir provides. The form tests
 * reuse one HttpClient across calls, so a cookie set by the first reply is expected on the second
 * request, and every failure is expected to surface as an exception whose text names the address.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "data/EException.h"
#include "gateways/httppost/URLPostSMS.h"
#include "platform/HttpClient.h"
#include "support/LocalServer.h"
#include "support/TestEnv.h"

using namespace httppost;

namespace {
// Holds all five placeholders ([UNAME], [PWD], [ORG], [MSG], [TEL]); the template, XML-post and
// redirect tests share it.
const QString kDefaultTemplate = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><smspack ka=\"[UNAME]\" pwd=\"[PWD]\" "
    "org=\"[ORG]\" ><mesaj><metin>[MSG]</metin><nums>[TEL]</nums></mesaj></smspack>");
}

// Together the rows fix the contract of fillTemplate. A value inserted for [UNAME] is still
// searched for later placeholders, but the message is never searched. Values are XML-escaped
// outside CDATA and go in raw inside it, where "]]>" is split across two sections. Characters XML
// 1.0 cannot hold are dropped, while a surrogate pair stays whole.
TEST(HttpPostTemplate, fillsPlaceholdersInOrderAndEscapesValues) {
  // The name is streamed with each failed expectation so the failing row can be told apart in the
  // output.
  struct Case {
    const char* name;
    QString tmpl, user, pwd, org, tel, msg;
    // Per the rows, this letter clearing applies to the message and leaves the user name
    // untouched.
    bool clearTr;
    QString want;
  } cases[] = {
      {"default template", kDefaultTemplate, "otel", "s1", "OTEL", "905321112233", "Merhaba", false,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><smspack ka=\"otel\" pwd=\"s1\" org=\"OTEL\" >"
       "<mesaj><metin>Merhaba</metin><nums>905321112233</nums></mesaj></smspack>"},
      {"message is never searched for placeholders", "[MSG]|[TEL]", "u", "p", "o", "5", "[TEL] [UNAME]",
       false, "[TEL] [UNAME]|5"},
      {"earlier value holding a later placeholder is replaced later", "[UNAME]", "a[PWD]b", "gizli", "o",
       "5", "m", false, "agizlib"},
      {"markup in values is escaped", "<m a=\"[ORG]\">[MSG]</m>", "u", "p", "A\"B", "5",
       "1 & 2 <b>x</b>", false, "<m a=\"A&quot;B\">1 &amp; 2 &lt;b&gt;x&lt;/b&gt;</m>"},
      {"a message cannot add a recipient", "<nums>[TEL]</nums><metin>[MSG]</metin>", "u", "p", "o", "5",
       "x</metin><nums>5559999</nums><metin>", false,
       "<nums>5</nums><metin>x&lt;/metin&gt;&lt;nums&gt;5559999&lt;/nums&gt;&lt;metin&gt;</metin>"},
      {"Turkish letters removed when asked", "[MSG]", "u", "p", "o", "5", "Çağrı İŞ", true, "cagri IS"},
      {"Turkish letters kept otherwise", "[MSG]", "u", "p", "o", "5", "Çağrı İŞ", false, "Çağrı İŞ"},
      {"user name is not cleared of letters", "[UNAME] [MSG]", "Şule", "p", "o", "5", "ş", true,
       "Şule s"},
      {"template without [MSG]", "<a>[TEL]</a>", "u", "p", "o", "5", "m", false, "<a>5</a>"},
      {"every occurrence", "[TEL],[TEL]", "u", "p", "o", "5", "m", false, "5,5"},
      {"inside CDATA the value goes as it is", "<m><![CDATA[[MSG]]]></m>", "u", "p", "o", "5",
       "1 & 2 <b>", false, "<m><![CDATA[1 & 2 <b>]]></m>"},
      {"a CDATA end in the value is split", "<m><![CDATA[[MSG]]]></m>", "u", "p", "o", "5",
       "a]]>b", false, "<m><![CDATA[a]]]]><![CDATA[>b]]></m>"},
      {"after a CDATA section escaping resumes", "<![CDATA[[TEL]]]><m>[MSG]</m>", "u", "p", "o",
       "<5>", "&", false, "<![CDATA[<5>]]><m>&amp;</m>"},
      {"characters XML cannot carry are dropped", "<m a=\"[ORG]\">[MSG]</m>", "u", "p",
       QString("o") + QChar(0) + "k", "5", QString("a") + QChar(1) + QChar(0xFFFE) + "b\tc" + QChar(0xD800),
       false, "<m a=\"ok\">ab\tc</m>"},
      {"a surrogate pair stays whole", "[MSG]", "u", "p", "o", "5", "😀", false, "😀"},
  };
  // Argument order is template, user, password, org, phone, message, flag; mixing up the middle
  // strings would still compile.
  for (const auto& c : cases)
    EXPECT_EQ(fillTemplate(c.tmpl, c.user, c.pwd, c.org, c.tel, c.msg, c.clearTr), c.want) << c.name;
}

TEST(HttpPostForm, fieldsInOrder_cookiesKept_messageUnchanged) {
  LocalServer server;
  // The Set-Cookie header on every reply lets the second request show whether the client kept the
  // cookie.
  ScriptedReply withCookie{200, "text/plain", "OK:123"};
  withCookie.headers = {{"Set-Cookie", "oturum=abc"}};
  server.setReply(withCookie);
  HttpClient ht;
  const QString url = server.url("/sms");
  // Arguments are user, password, message, numbers and title, mapped to the fields user, pass,
  // mesaj, numaralar and baslik.
  const auto fields = formFields("otel", "p&ss", "Çağrı & gel", "905321112233", "OTEL");
  // The same client posts twice; only the second request can carry the cookie from the first
  // reply.
  EXPECT_EQ(URLPostSMS(ht, url, fields), "OK:123");
  EXPECT_EQ(URLPostSMS(ht, url, fields), "OK:123");

  const auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 2u);
  const RecordedRequest& r = reqs[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.path, "/sms");
  EXPECT_NE(r.header("Content-Type").find("application/x-www-form-urlencoded"), std::string::npos);
  // Order on the wire, and values decoded back exactly (no letter removal).
  EXPECT_EQ(r.body.substr(0, 8), "apiNo=1&");
  // Each name carries its leading "&" so it matches a field boundary rather than text inside an
  // encoded value.
  const std::vector<std::string> order = {"apiNo=", "&user=", "&pass=", "&mesaj=", "&numaralar=", "&baslik="};
  size_t at = 0;
  for (const auto& name : order) {
    const size_t p = r.body.find(name, at);
    ASSERT_NE(p, std::string::npos) << name;
    // The next search starts one past this match, so the loop passes only when the fields appear
    // in exactly this order.
    at = p + 1;
  }
  // The server has already URL-decoded params, so the checks below compare the original values,
  // reserved characters included.
  auto field = [&](const std::string& n) { return QString::fromStdString(r.params.find(n)->second); };
  EXPECT_EQ(field("user"), "otel");
  EXPECT_EQ(field("pass"), "p&ss");
  EXPECT_EQ(field("mesaj"), "Çağrı & gel");
  EXPECT_EQ(field("numaralar"), "905321112233");
  EXPECT_EQ(field("baslik"), "OTEL");
  // No cookie exists before the first reply, so the first request must go without one.
  EXPECT_FALSE(reqs[0].hasHeader("Cookie"));
  EXPECT_NE(reqs[1].header("Cookie").find("oturum=abc"), std::string::npos);
  EXPECT_EQ(r.header("Accept"), "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
}

TEST(HttpPostForm, replyIsDecodedByItsCharset) {
  LocalServer server;
  HttpClient ht;
  const QString url = server.url("/sms");
  const auto fields = formFields("u", "p", "m", "5", "o");
  // The reply body holds code-page bytes, not UTF-8; it must decode by the declared charset to the
  // same text the next reply sends.
  server.setReply({200, "text/html; charset=windows-1254", "Ba\xFE" "ar\xFD" "l\xFD"});
  EXPECT_EQ(URLPostSMS(ht, url, fields), "Başarılı");
  // With no charset in the Content-Type, UTF-8 text is expected to come back unchanged.
  server.setReply({200, "text/plain", "Başarılı"});
  EXPECT_EQ(URLPostSMS(ht, url, fields), "Başarılı");
}

TEST(HttpPostForm, failuresRaiseThePageTextWithCause) {
  LocalServer server;
  HttpClient ht;
  const auto fields = formFields("u", "p", "m", "5", "o");

  // Returns the exception message, or a marker text when nothing was thrown, so a missing throw
  // fails the prefix checks below.
  auto errorOf = [&](const QString& url, int timeoutMs) -> QString {
    try {
      URLPostSMS(ht, url, fields, timeoutMs);
    } catch (const EException& e) {
      return e.message();
    }
    return QStringLiteral("<no error>");
  };

  server.setReply({500, "text/plain", "boom"});
  const QString url = server.url("/sms");
  const QString e500 = errorOf(url, 5000);
  EXPECT_TRUE(e500.startsWith("<" + url + "> Sayfa Açılamadı.")) << e500.toStdString();
  // The message must be longer than the bare prefix, showing that a cause follows "Sayfa
  // Açılamadı.".
  EXPECT_GT(e500.size(), QString("<" + url + "> Sayfa Açılamadı.").size());

  ScriptedReply late{200, "text/plain", "late"};
  late.delayMs = 1500;
  server.setReply(late);
  // The reply is held back 1500 ms against a 200 ms timeout, so this exercises the timeout path.
  const QString eSlow = errorOf(url, 200);
  EXPECT_TRUE(eSlow.startsWith("<" + url + "> Sayfa Açılamadı.")) << eSlow.toStdString();

  const QString eEmpty = errorOf(QString(), 5000);
  // An empty address still yields the same message shape, with nothing between the angle brackets.
  EXPECT_TRUE(eEmpty.startsWith("<> Sayfa Açılamadı.")) << eEmpty.toStdString();
}

TEST(HttpPostForm, untrustedCertificateIsRefused) {
  LocalServer server(LocalServer::Scheme::Https, LocalServer::Cert::Untrusted);
  HttpClient::setDefaultCaBundle(LocalServer::caBundlePath());
  HttpClient ht;
  const QString url = server.url("/sms");
  EXPECT_THROW(URLPostSMS(ht, url, formFields("u", "p", "m", "5", "o")), EException);
  HttpClient::setDefaultCaBundle(QString());
  // Zero recorded requests shows that the refusal happened during the TLS handshake, before any
  // HTTP request reached the server.
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST(HttpPostXml, postsFilledTemplateAndLogsWithoutPassword) {
  // Gives the code a temporary executable directory, where the log is expected at Actions/Sms.log.
  ScopedExeDir dir;
  LocalServer server;
  server.setReply({200, "text/xml", "<sonuc>ID:77</sonuc>"});
  const QString url = server.url("/smsgw-ws/sndblkex");
  const QString reply = XmlTemplatePost(url, kDefaultTemplate, "otel", "gizli&1", "OTEL",
                                        "905321112233", "Çağrı & İş", true);
  EXPECT_EQ(reply, "<sonuc>ID:77</sonuc>");
  const RecordedRequest r = server.lastRequest();
  // The password's "&" is escaped, and the message is both letter-cleared (flag true) and escaped.
  EXPECT_EQ(QString::fromStdString(r.body),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><smspack ka=\"otel\" pwd=\"gizli&amp;1\" "
            "org=\"OTEL\" ><mesaj><metin>cagri &amp; Is</metin><nums>905321112233</nums></mesaj></smspack>");
  EXPECT_NE(r.header("Content-Type").find("text/xml"), std::string::npos);
  const QString log = readTextFile(QDir(dir.path()).filePath("Actions/Sms.log"));
  EXPECT_TRUE(log.contains("Mesaj[" + url + "]:")) << log.toStdString();
  // The log names the address but must never contain the password.
  EXPECT_FALSE(log.contains("gizli")) << log.toStdString();
}

// A provider that moved (http to https, a new path) answers with a redirect: that is no
// delivery, and the error names the status and the new address, so the operator can fix
// "SMS Post URL". The POST is not followed.
TEST(HttpPost, redirectIsAFailureThatNamesTheNewAddress) {
  ScopedExeDir dir;
  LocalServer moved;
  ScriptedReply redirect{301, "text/html", "<html>Moved</html>"};
  redirect.headers = {{"Location", "https://yeni.example.invalid/smsgw-ws/sndblkex"}};
  moved.setReply(redirect);
  const QString url = moved.url("/smsgw-ws/sndblkex");
  HttpClient ht;
  // Pass 0 uses XmlTemplatePost and pass 1 uses URLPostSMS, so both senders are held to the same
  // redirect rule.
  for (int form = 0; form < 2; ++form) {
    SCOPED_TRACE(form);
    QString text;
    try {
      if (form)
        URLPostSMS(ht, url, formFields("u", "p", "m", "5", "o"));
      else
        XmlTemplatePost(url, kDefaultTemplate, "u", "p", "o", "5", "m", false);
      ADD_FAILURE() << "a redirect was taken as success";
    } catch (const std::exception& e) {
      text = QString::fromUtf8(e.what());
    }
    EXPECT_TRUE(text.contains("301")) << text.toStdString();
    EXPECT_TRUE(text.contains("Location: https://yeni.example.invalid/smsgw-ws/sndblkex"))
        << text.toStdString();
  }
  // Two requests for two calls shows that neither call went to the Location address.
  EXPECT_EQ(moved.requestCount(), 2u);
}
