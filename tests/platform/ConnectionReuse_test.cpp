// One connection for many requests: what reaches the provider is the same, byte for byte, and
// a request is never repeated by the transport on its own.
#include <gtest/gtest.h>

#include "platform/HttpClient.h"
#include "support/LocalServer.h"

#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#endif

namespace {

class ConnectionReuseTest : public ::testing::Test {
 protected:
  void SetUp() override { env.clearProxies(); }
  void TearDown() override { HttpClient::setDefaultCaBundle(QString()); }
  ScopedEnv env;
};

// Clients made per message (as the SOAP proxies are) share one connection while a scope lives,
// over HTTP and over TLS; a provider that closes its connections gets new ones.
TEST_F(ConnectionReuseTest, clientsOfOneScopeShareAConnection_overHttpAndHttps) {
  for (const LocalServer::Scheme scheme : {LocalServer::Scheme::Http, LocalServer::Scheme::Https}) {
    SCOPED_TRACE(scheme == LocalServer::Scheme::Http ? "http" : "https");
    LocalServer server(scheme);
    if (scheme == LocalServer::Scheme::Https)
      HttpClient::setDefaultCaBundle(LocalServer::caBundlePath());
    server.setReply({200, "text/plain", "OK"});
    {
      const HttpClient::ConnectionReuse reuse;
      for (int i = 0; i < 6; ++i) {
        HttpClient client;
        client.post(server.url("/a"), "m=" + QByteArray::number(i), "text/plain");
      }
      HttpClient kept;
      kept.postForm(server.url("/b"), {{"x", "1"}});
    }
    EXPECT_EQ(server.requestCount(), 7u);
    EXPECT_EQ(server.connectionCount(), 1u);

    // Without a scope every client opens its own, as before.
    server.clearRequests();
    for (int i = 0; i < 3; ++i) {
      HttpClient client;
      client.post(server.url("/a"), "m", "text/plain");
    }
    EXPECT_EQ(server.connectionCount(), 3u);

    // A provider that closes a connection after two requests: opened again, nothing lost.
    server.clearRequests();
    server.setRequestsPerConnection(2);
    {
      const HttpClient::ConnectionReuse reuse;
      for (int i = 0; i < 5; ++i) {
        HttpClient client;
        EXPECT_EQ(client.post(server.url("/a"), "m", "text/plain").body, "OK");
      }
    }
    EXPECT_EQ(server.requestCount(), 5u);
    EXPECT_EQ(server.connectionCount(), 3u);
  }
}

#ifndef _WIN32
// A provider on a raw socket: what each request looked like on the wire, and a connection that
// can be cut after taking a request without a word of answer.
class RawProvider {
 public:
  // closeAfter: on a connection, the request (1-based) after which the connection is closed
  // without an answer; 0 answers every request.
  explicit RawProvider(int closeAfter = 0) : m_closeAfter(closeAfter) {
    m_listen = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
    m_port = ntohs(a.sin_port);
    listen(m_listen, 8);
    m_thread = std::thread([this] { serve(); });
  }
  ~RawProvider() {
    m_stop = true;
    shutdown(m_listen, SHUT_RDWR);
    close(m_listen);
    m_thread.join();
  }
  QString url() const { return QStringLiteral("http://127.0.0.1:%1/gw").arg(m_port); }
  std::vector<std::string> requests() {
    std::lock_guard lock(m_mutex);
    return m_requests;
  }
  int connections() const { return m_connections; }

 private:
  void serve() {
    while (!m_stop) {
      const int c = accept(m_listen, nullptr, nullptr);
      if (c < 0)
        return;
      ++m_connections;
      std::string buffer;
      int onThis = 0;
      char chunk[4096];
      bool open = true;
      while (open) {
        // One whole request: its head, then Content-Length bytes of body.
        std::size_t end;
        while ((end = buffer.find("\r\n\r\n")) == std::string::npos || buffer.size() < end + 4 + bodyLength(buffer, end)) {
          const ssize_t n = recv(c, chunk, sizeof chunk, 0);
          if (n <= 0) {
            open = false;
            break;
          }
          buffer.append(chunk, std::size_t(n));
        }
        if (!open)
          break;
        const std::size_t total = end + 4 + bodyLength(buffer, end);
        {
          std::lock_guard lock(m_mutex);
          m_requests.push_back(buffer.substr(0, total));
        }
        buffer.erase(0, total);
        if (m_closeAfter > 0 && ++onThis == m_closeAfter)
          break;
        const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\nOK";
        send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
      }
      close(c);
    }
  }
  static std::size_t bodyLength(const std::string& head, std::size_t end) {
    const std::size_t p = head.find("Content-Length: ");
    return p == std::string::npos || p > end ? 0 : std::stoul(head.substr(p + 16));
  }

  int m_listen = -1;
  int m_port = 0;
  int m_closeAfter;
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_connections{0};
  std::mutex m_mutex;
  std::vector<std::string> m_requests;
};

TEST_F(ConnectionReuseTest, requestsOnAKeptConnection_areTheBytesOfRequestsOnNewOnes) {
  const QByteArray xml = QString("<smspack><mesaj><metin>Çağrı İŞ &amp; ü</metin></mesaj></smspack>").toUtf8();
  const auto sendAll = [&](const QString& url) {
    // One client at a time: the provider serves one connection at a time.
    for (int i = 0; i < 3; ++i) {
      HttpClient().post(url, xml, "text/xml; charset=UTF-8", {{"SOAPAction", "\"urn:x\""}});
      HttpClient().postForm(url, {{"tel", "905321112233"}, {"msg", "Şule Hanım"}},
                            {{"Accept", HttpClient::kBrowserAccept}});
    }
  };
  RawProvider fresh, kept;
  sendAll(fresh.url());
  {
    const HttpClient::ConnectionReuse reuse;
    sendAll(kept.url());
  }
  EXPECT_EQ(fresh.connections(), 6);
  EXPECT_EQ(kept.connections(), 1);
  std::vector<std::string> a = fresh.requests(), b = kept.requests();
  ASSERT_EQ(a.size(), 6u);
  ASSERT_EQ(b.size(), 6u);
  // The port is in the Host line of both alike only when both servers share it: compare
  // without it.
  const auto withoutHost = [](std::string r) {
    const std::size_t h = r.find("Host: ");
    return r.erase(h, r.find("\r\n", h) - h);
  };
  for (std::size_t i = 0; i < a.size(); ++i)
    EXPECT_EQ(withoutHost(a[i]), withoutHost(b[i])) << i;
}

// The provider takes the second message on a kept connection and drops the connection without
// an answer: the transport must not send that message again by itself (the provider may have
// taken it); the failure reports a request that went out and got no answer.
TEST_F(ConnectionReuseTest, aKeptConnectionDroppedAfterTheRequest_isNeverRepeatedByTheTransport) {
  RawProvider provider(2);
  const HttpClient::ConnectionReuse reuse;
  EXPECT_EQ(HttpClient().post(provider.url(), "mesaj=1", "text/plain").body, "OK");
  EXPECT_THROW(HttpClient().post(provider.url(), "mesaj=2", "text/plain"), HttpError);
  EXPECT_TRUE(HttpClient::lastExchange().sent);
  EXPECT_EQ(HttpClient::lastExchange().status, 0);
  const std::vector<std::string> got = provider.requests();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_NE(got[1].find("mesaj=2"), std::string::npos);
  // The next message opens a new connection and goes once.
  EXPECT_EQ(HttpClient().post(provider.url(), "mesaj=3", "text/plain").body, "OK");
  EXPECT_EQ(provider.requests().size(), 3u);
}
#endif

}  // namespace
