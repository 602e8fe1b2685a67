#pragma once
#include <QByteArray>
#include <QMap>
#include <QString>
#include <functional>
#include <optional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A real HTTP or HTTPS server on 127.0.0.1 (random free port), standing in for a provider.
// It runs in a background thread from construction to destruction, records every request and
// answers with a scripted reply. Safe to read from the test thread while it runs.
//
//   LocalServer server;                                   // plain HTTP, 200 "text/xml" ""
//   server.setReply({200, "text/xml", "<ok/>"});
//   HttpClient::setDefaultCaBundle(LocalServer::caBundlePath());   // for Https
//   client.post(server.url("/soap"), ...);
//   EXPECT_EQ(server.lastRequest().body, "...");
struct RecordedRequest {
  std::string method;
  std::string path;    // without the query; for a proxy request the absolute URI
  std::string target;  // the request target as sent (path and query)
  std::multimap<std::string, std::string> params;  // query (and form body) fields, decoded
  std::multimap<std::string, std::string> headers; // names as sent; use header() to look up
  std::string body;
  int remotePort = 0;  // the client's end of the connection: one port per connection

  // The first value of a header (case-insensitive name), or "" when absent.
  std::string header(const std::string& name) const;
  bool hasHeader(const std::string& name) const;
};

struct ScriptedReply {
  ScriptedReply(int status = 200, std::string contentType = "text/xml", std::string body = {})
      : status(status), contentType(std::move(contentType)), body(std::move(body)) {}

  int status;
  std::string contentType;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // e.g. {"Set-Cookie", "a=1"}
  int delayMs = 0;  // wait before answering; cut short when the server stops
  bool chunked = false;  // send the body in chunks, without a Content-Length
};

class LocalServer {
 public:
  enum class Scheme { Http, Https };
  // Https only: which certificate the server shows. Trusted is signed by the test CA
  // (caBundlePath()); Untrusted is self-signed and must be refused.
  enum class Cert { Trusted, Untrusted };
  using Handler = std::function<ScriptedReply(const RecordedRequest&)>;

  explicit LocalServer(Scheme scheme = Scheme::Http, Cert cert = Cert::Trusted);
  ~LocalServer();
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;

  int port() const;
  // "http(s)://127.0.0.1:<port>" + path (path should start with "/").
  QString url(const QString& path = QStringLiteral("/")) const;
  QString baseUrl() const { return url(QString()); }

  // The same reply for every request, or a handler that picks one per request. Requests are
  // recorded before the handler runs.
  void setReply(ScriptedReply reply);
  void setHandler(Handler handler);

  std::vector<RecordedRequest> requests() const;
  std::size_t requestCount() const;
  RecordedRequest lastRequest() const;  // empty when nothing arrived
  void clearRequests();
  // Connections the requests recorded so far came on (their distinct client ports).
  std::size_t connectionCount() const;
  // Requests served on one connection before the server closes it (default: no limit). Set it
  // before the requests it is for.
  void setRequestsPerConnection(std::size_t n);

  // Test certificates: folder, the CA to trust, and the server's own PEM files.
  static QString certsDir();
  static QString caBundlePath();

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

// Sets or clears environment variables for one test and puts the old values back. Tests that
// talk to a LocalServer call clearProxies() first: a proxy set on the machine would otherwise
// catch the traffic to 127.0.0.1.
class ScopedEnv {
 public:
  ScopedEnv() = default;
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

  void set(const QByteArray& name, const QByteArray& value);
  void unset(const QByteArray& name);
  // Unsets http_proxy, https_proxy, all_proxy, no_proxy (both spellings).
  void clearProxies();

 private:
  void save(const QByteArray& name);
  QMap<QByteArray, std::optional<QByteArray>> m_saved;
};

// SOAP replies as the ASP.NET services send them.
ScriptedReply soap11(const std::string& ns, const std::string& op, const std::string& inner);
ScriptedReply soap12(const std::string& ns, const std::string& op, const std::string& inner);
ScriptedReply soapFault(const std::string& text);
