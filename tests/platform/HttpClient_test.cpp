/*
 * Runs HttpClient against an in-process LocalServer that records each request and plays back
 * scripted replies or a handler's replies. Tests either check what reached the server (method,
 * target, headers, body, cookies) or how a failure maps onto an HttpError kind: Transport, Status,
 * Timeout or TooLarge. The fixture clears proxy variables before each test, and tests set them
 * again on purpose. It also clears the static default CA bundle afterwards, because
 * setDefaultCaBundle affects every client created later.
 */
#include "platform/HttpClient.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "support/LocalServer.h"

namespace {

class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Proxy variables inherited from the shell would otherwise send these local requests through
    // some other proxy and break the server-side checks.
    env.clearProxies();
  }
  // The default bundle is shared static state; without this reset, whether a later test trusts the
  // test CA would depend on run order.
  void TearDown() override { HttpClient::setDefaultCaBundle(QString()); }

  // Runs fn, expects an HttpError and returns it.
  template <typename Fn>
  static HttpError expectHttpError(Fn fn) {
    // Exceptions of other types are not caught and fail the test. If fn returns normally, a
    // failure is recorded and an empty Transport error is returned so the caller's checks still
    // run.
    try {
      fn();
    } catch (const HttpError& e) {
      return e;
    }
    ADD_FAILURE() << "no HttpError raised";
    return HttpError(HttpError::Kind::Transport, QString());
  }

  ScopedEnv env;
};

TEST_F(HttpClientTest, rawPost_sendsBodyBytesContentTypeAndHeaders) {
  LocalServer server;
  server.setReply({200, "text/xml; charset=UTF-8", "<cevap>Tamam ş</cevap>"});
  // Larger than 1 KB, where libcurl would otherwise wait for "100 Continue".
  const QByteArray body = QString("<mesaj>Çağrı İŞ & ü</mesaj>").toUtf8() + QByteArray(4096, 'x');

  HttpClient client;
  // The target keeps the query string while path drops it, so both checks below show the query
  // reached the server unchanged.
  const HttpResponse r = client.post(server.url("/smsgw/send?a=1"), body,
                                     "text/xml; charset=UTF-8", {{"SOAPAction", "\"urn:x\""}});

  ASSERT_EQ(server.requestCount(), 1u);
  const RecordedRequest req = server.lastRequest();
  EXPECT_EQ(req.method, "POST");
  EXPECT_EQ(req.path, "/smsgw/send");
  EXPECT_EQ(req.target, "/smsgw/send?a=1");
  EXPECT_EQ(req.header("Content-Type"), "text/xml; charset=UTF-8");
  EXPECT_EQ(req.header("User-Agent"), "Ulakhan/1.0");
  EXPECT_EQ(req.header("SOAPAction"), "\"urn:x\"");
  // The body is over 4 KB, so a missing Expect header shows the client switched that header off
  // instead of pausing for a 100 Continue reply.
  EXPECT_FALSE(req.hasHeader("Expect"));
  EXPECT_EQ(QByteArray::fromStdString(req.body), body);

  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.contentType, "text/xml; charset=UTF-8");
  EXPECT_EQ(r.body, QString("<cevap>Tamam ş</cevap>").toUtf8());
  // text() decodes body with the charset named in the reply's Content-Type; here that is UTF-8, so
  // the Turkish letter survives.
  EXPECT_EQ(r.text(), QString("<cevap>Tamam ş</cevap>"));
}

TEST_F(HttpClientTest, responseText_followsTheCharsetOfTheReply) {
  LocalServer server;
  // A single 0xE9 byte is not valid UTF-8, so "café" only comes out if text() uses the ISO-8859-1
  // charset from the reply.
  server.setReply({200, "text/plain; charset=ISO-8859-1", std::string("caf\xe9")});
  HttpClient client;
  EXPECT_EQ(client.post(server.url(), "x", "text/plain").text(), QString("café"));
}

TEST_F(HttpClientTest, formPost_percentEncodesUtf8FieldsInOrder) {
  LocalServer server;
  server.setReply({200, "text/html", "OK"});
  // Values cover non-ASCII letters, the separators & and =, a percent sign, a plus and an empty
  // value; the body must list them in this same order.
  const QList<HttpClient::Field> fields = {{"apiNo", "1"},
                                           {"user", "şirket"},
                                           {"pass", "a&b=c"},
                                           {"mesaj", "Çağrı İŞ 100% + ok"},
                                           {"numaralar", "05551234567"},
                                           {"baslik", ""}};
  HttpClient client;
  client.postForm(server.url("/form"), fields, {{"Accept", HttpClient::kBrowserAccept}});

  const RecordedRequest req = server.lastRequest();
  EXPECT_EQ(req.header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(req.header("Accept"), HttpClient::kBrowserAccept);
  // A blank is sent as %20 and a literal plus as %2B, so the two cannot be confused. In the same
  // way "a&b=c" becomes a%26b%3Dc, and the empty baslik still appears as "baslik=".
  EXPECT_EQ(req.body,
            "apiNo=1&user=%C5%9Firket&pass=a%26b%3Dc"
            "&mesaj=%C3%87a%C4%9Fr%C4%B1%20%C4%B0%C5%9E%20100%25%20%2B%20ok"
            "&numaralar=05551234567&baslik=");
  // The server's own form parser reads back exactly what was given.
  auto field = [&](const std::string& name) {
    auto it = req.params.find(name);
    return it == req.params.end() ? QString("<missing>") : QString::fromStdString(it->second);
  };
  for (const HttpClient::Field& f : fields)
    EXPECT_EQ(field(f.first.toStdString()), f.second) << f.first.toStdString();
}

TEST_F(HttpClientTest, cookies_keptAcrossRequestsOfOneClientOnly) {
  LocalServer server;
  // Only /login sets a cookie, so a Cookie header on any later request must come from the client's
  // own store.
  server.setHandler([](const RecordedRequest& req) {
    ScriptedReply r{200, "text/plain", "ok"};
    if (req.path == "/login")
      r.headers.push_back({"Set-Cookie", "sid=abc123; Path=/"});
    return r;
  });

  HttpClient first;
  first.post(server.url("/login"), "", "text/plain");
  first.post(server.url("/send"), "", "text/plain");
  // requests() is in arrival order: index 0 is /login, sent before any cookie existed.
  EXPECT_FALSE(server.requests()[0].hasHeader("Cookie"));
  EXPECT_EQ(server.requests()[1].header("Cookie"), "sid=abc123");

  // A fresh client starts with no cookies, so the sid from the first client must not show up on
  // its request.
  HttpClient second;
  second.post(server.url("/send"), "", "text/plain");
  EXPECT_FALSE(server.requests()[2].hasHeader("Cookie"));
}

TEST_F(HttpClientTest, readTimeout_failsQuicklyWithTimeout) {
  LocalServer server;
  ScriptedReply late(200, "text/xml", "late");
  // The server waits 10 s against a 300 ms read timeout. The 3 s bound allows for slow machines
  // but still proves the client did not wait for the reply.
  late.delayMs = 10000;
  server.setReply(late);
  HttpClient client;
  client.setReadTimeoutMs(300);

  QElapsedTimer clock;
  clock.start();
  const HttpError e = expectHttpError([&] { client.post(server.url(), "x", "text/xml"); });
  EXPECT_EQ(e.kind(), HttpError::Kind::Timeout) << e.what();
  EXPECT_LT(clock.elapsed(), 3000);
  EXPECT_TRUE(e.text().contains("Timeout", Qt::CaseInsensitive)) << e.what();
}

TEST_F(HttpClientTest, errorStatus_raisesWithStatusLineAndBodyAside) {
  LocalServer server;
  server.setReply({500, "text/html", "<h1>secret stack trace</h1>"});
  HttpClient client;
  // A status error keeps the status line as its text and the reply body apart in body(), so the
  // page content is not part of the message.
  const HttpError e = expectHttpError([&] { client.post(server.url(), "x", "text/xml"); });
  EXPECT_EQ(e.kind(), HttpError::Kind::Status);
  EXPECT_EQ(e.status(), 500);
  EXPECT_EQ(e.text(), "HTTP/1.1 500 Internal Server Error");
  EXPECT_EQ(e.body(), "<h1>secret stack trace</h1>");
}

TEST_F(HttpClientTest, oversizedReply_failsWithTooLarge) {
  LocalServer server;
  server.setReply({200, "text/xml", std::string(5000, 'a')});
  HttpClient client;
  // A 5000-byte reply exceeds a limit of 1000; raising the limit to exactly 5000 then succeeds, so
  // a reply equal to the limit is allowed.
  client.setMaxResponseBytes(1000);
  const HttpError e = expectHttpError([&] { client.post(server.url(), "x", "text/xml"); });
  EXPECT_EQ(e.kind(), HttpError::Kind::TooLarge) << e.what();

  client.setMaxResponseBytes(5000);
  EXPECT_EQ(client.post(server.url(), "x", "text/xml").body.size(), 5000);
}

TEST_F(HttpClientTest, oversizedChunkedReply_isCutAtTheLimit) {
  // No Content-Length: the limit is found while the reply streams in.
  LocalServer server;
  ScriptedReply big(200, "text/xml", std::string(200000, 'a'));
  big.chunked = true;
  server.setReply(big);
  HttpClient client;
  client.setMaxResponseBytes(10000);
  const HttpError e = expectHttpError([&] { client.post(server.url(), "x", "text/xml"); });
  EXPECT_EQ(e.kind(), HttpError::Kind::TooLarge) << e.what();

  // A limit of 0 switches the check off, and all 200000 bytes arrive.
  client.setMaxResponseBytes(0);
  EXPECT_EQ(client.post(server.url(), "x", "text/xml").body.size(), 200000);
}

TEST_F(HttpClientTest, https_trustedOnlyThroughTheGivenCa) {
  LocalServer server(LocalServer::Scheme::Https);
  server.setReply({200, "text/xml", "<ok/>"});

  // The system store does not know the test CA.
  {
    HttpClient client;
    const HttpError e = expectHttpError([&] { client.post(server.url(), "x", "text/xml"); });
    EXPECT_EQ(e.kind(), HttpError::Kind::Transport);
  }
  // From here on, new clients trust the test CA; TearDown undoes this.
  HttpClient::setDefaultCaBundle(LocalServer::caBundlePath());
  HttpClient client;
  EXPECT_EQ(client.post(server.url("/s"), "x", "text/xml").body, "<ok/>");
  EXPECT_EQ(server.lastRequest().path, "/s");
}

TEST_F(HttpClientTest, https_untrustedCertificateIsRefused) {
  LocalServer server(LocalServer::Scheme::Https, LocalServer::Cert::Untrusted);
  HttpClient::setDefaultCaBundle(LocalServer::caBundlePath());
  HttpClient client;
  const HttpError e = expectHttpError([&] { client.post(server.url(), "secret", "text/xml"); });
  EXPECT_EQ(e.kind(), HttpError::Kind::Transport);
  EXPECT_TRUE(e.text().contains("certificate", Qt::CaseInsensitive)) << e.what();
  // No recorded request shows the body was never sent once the certificate check failed.
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(HttpClientTest, unreachableHost_reportsCurlsDescription) {
  int closedPort;
  {
    // The port comes from a server that is destroyed at the end of this block, so nothing listens
    // there when the client connects.
    LocalServer gone;
    closedPort = gone.port();
  }
  HttpClient client;
  // This bounds the test's running time in case the refused connection is not reported at once.
  client.setConnectTimeoutMs(2000);
  const HttpError e = expectHttpError(
      [&] { client.post(QString("http://127.0.0.1:%1/").arg(closedPort), "x", "text/xml"); });
  EXPECT_EQ(e.kind(), HttpError::Kind::Transport);
  EXPECT_TRUE(e.text().startsWith("Couldn't connect to server")) << e.what();
}

TEST_F(HttpClientTest, onlyHttpAndHttpsAddressesAreUsed) {
  HttpClient client;
  // A file URL, an ftp URL and an empty string are all refused with a Transport error.
  for (const char* url : {"file:///etc/hostname", "ftp://127.0.0.1/x", ""}) {
    const HttpError e = expectHttpError([&] { client.post(url, "x", "text/xml"); });
    EXPECT_EQ(e.kind(), HttpError::Kind::Transport) << url;
  }
}

TEST_F(HttpClientTest, httpProxyVariable_routesPlainHttpThroughTheProxy) {
  LocalServer proxy;
  proxy.setReply({200, "text/xml", "<via-proxy/>"});
  // The host ends in .invalid, so it cannot be resolved; a reply can only come from the proxy.
  env.set("http_proxy", proxy.baseUrl().toUtf8());

  HttpClient client;
  const HttpResponse r = client.post("http://some.host.invalid/x?y=1", "body", "text/xml");

  EXPECT_EQ(r.body, "<via-proxy/>");
  ASSERT_EQ(proxy.requestCount(), 1u);
  const RecordedRequest req = proxy.lastRequest();
  EXPECT_EQ(req.method, "POST");
  // A plain HTTP proxy receives the absolute URL as its target, while Host still names the origin
  // server.
  EXPECT_EQ(req.target, "http://some.host.invalid/x?y=1");
  EXPECT_EQ(req.header("Host"), "some.host.invalid");
  EXPECT_EQ(req.body, "body");
}

TEST_F(HttpClientTest, httpsProxyVariable_tunnelsThroughTheProxy) {
  LocalServer proxy;
  // The proxy answers the CONNECT with 403, so no tunnel opens and the real host is never reached.
  proxy.setReply({403, "text/plain", "no"});
  env.set("https_proxy", proxy.baseUrl().toUtf8());

  HttpClient client;
  const HttpError e =
      expectHttpError([&] { client.post("https://some.host.invalid/x", "x", "text/xml"); });
  EXPECT_NE(e.kind(), HttpError::Kind::Status);  // the proxy refused; the host never answered
  ASSERT_EQ(proxy.requestCount(), 1u);
  EXPECT_EQ(proxy.lastRequest().method, "CONNECT");
  // Port 443 comes from the https scheme, since the URL gives none.
  EXPECT_EQ(proxy.lastRequest().target, "some.host.invalid:443");
}

TEST_F(HttpClientTest, noProxyVariable_bypassesTheProxy) {
  LocalServer proxy;
  LocalServer direct;
  direct.setReply({200, "text/xml", "<direct/>"});
  env.set("http_proxy", proxy.baseUrl().toUtf8());
  env.set("no_proxy", "127.0.0.1");

  HttpClient client;
  EXPECT_EQ(client.post(direct.url(), "x", "text/xml").body, "<direct/>");
  EXPECT_EQ(proxy.requestCount(), 0u);
  EXPECT_EQ(direct.requestCount(), 1u);
}

}  // namespace
