/*
 * Implements a loopback HTTP/HTTPS test server on cpp-httplib. The constructor builds the server
 * and sends every method to one lambda; CONNECT goes through the pre-routing hook. It then binds a
 * free port and runs the listen loop on its own thread. Each request is copied into a
 * RecordedRequest under the mutex and answered from the current Handler, which is also read under
 * the mutex so a test can swap it while the server runs. The destructor sets stopping, wakes any
 * delayed reply, stops the loop and joins the thread.
 */
#include "support/LocalServer.h"

#include <httplib.h>

#include <QDir>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#ifndef ULAKHAN_TEST_CERTS
#error "ULAKHAN_TEST_CERTS must name tests/support/certs"
#endif

namespace {

// Compares header names case-insensitively in ASCII, and names of different lengths fail at once.
// The cast to unsigned char keeps std::tolower defined for bytes above 127.
bool sameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

// Scans the whole multimap because its ordering is case-sensitive. Returns the first match in key
// order, or an empty string, so hasHeader is needed to tell a missing header from an empty one.
std::string RecordedRequest::header(const std::string& name) const {
  for (const auto& [k, v] : headers)
    if (sameName(k, name))
      return v;
  return std::string();
}

bool RecordedRequest::hasHeader(const std::string& name) const {
  for (const auto& kv : headers)
    if (sameName(kv.first, name))
      return true;
  return false;
}

struct LocalServer::Impl {
  Scheme scheme;
  std::unique_ptr<httplib::Server> server;
  std::thread thread;
  int port = 0;

  // Guards requests, handler and stopping; mutable so the const accessors can lock it.
  mutable std::mutex mutex;
  // Notified by the destructor so that delayed replies end early.
  std::condition_variable stopped;
  bool stopping = false;
  std::vector<RecordedRequest> requests;
  Handler handler;

  RecordedRequest record(const httplib::Request& req) {
    RecordedRequest r;
    r.method = req.method;
    r.path = req.path;
    r.target = req.target;
    r.params = std::multimap<std::string, std::string>(req.params.begin(), req.params.end());
    r.headers = std::multimap<std::string, std::string>(req.headers.begin(), req.headers.end());
    r.body = req.body;
    r.remotePort = req.remote_port;
    // The copy is built before locking, so the lock covers only the push.
    std::lock_guard<std::mutex> lock(mutex);
    requests.push_back(r);
    return r;
  }

  // The handler is copied out under the lock and then called without it, so a slow handler does
  // not block recording on other connections. With no handler, a default ScriptedReply is sent:
  // 200, text/xml, empty body.
  void answer(const RecordedRequest& r, httplib::Response& res) {
    Handler h;
    {
      std::lock_guard<std::mutex> lock(mutex);
      h = handler;
    }
    ScriptedReply reply = h ? h(r) : ScriptedReply{};
    if (reply.delayMs > 0) {
      std::unique_lock<std::mutex> lock(mutex);
      // A condition-variable wait instead of a sleep lets the destructor end the delay at once.
      // The predicate also catches a stop that came before the wait began.
      stopped.wait_for(lock, std::chrono::milliseconds(reply.delayMs), [this] { return stopping; });
    }
    res.status = reply.status;
    for (const auto& [k, v] : reply.headers)
      res.set_header(k, v);
    // Chunked bodies go out at most 1024 bytes per call. For a 2500-byte body the provider writes
    // at offsets 0, 1024 and 2048 (452 bytes), then calls done(). The shared_ptr keeps the body
    // alive after answer returns.
    if (reply.chunked) {
      auto body = std::make_shared<std::string>(reply.body);
      res.set_chunked_content_provider(
          reply.contentType, [body](size_t offset, httplib::DataSink& sink) {
            if (offset < body->size())
              sink.write(body->data() + offset, std::min<size_t>(1024, body->size() - offset));
            else
              sink.done();
            return true;
          });
    } else {
      res.set_content(reply.body, reply.contentType);
    }
  }
};

LocalServer::LocalServer(Scheme scheme, Cert cert) : d(std::make_unique<Impl>()) {
  d->scheme = scheme;
  if (scheme == Scheme::Https) {
    // Trusted loads server.pem and server.key; Untrusted loads untrusted.pem and untrusted.key
    // from the certificate folder.
    const QString base = certsDir() + (cert == Cert::Trusted ? "/server" : "/untrusted");
    const std::string certPath = QString(base + ".pem").toStdString();
    const std::string keyPath = QString(base + ".key").toStdString();
    auto ssl = std::make_unique<httplib::SSLServer>(certPath.c_str(), keyPath.c_str());
    if (!ssl->is_valid())
      throw std::runtime_error("LocalServer: cannot load " + certPath);
    d->server = std::move(ssl);
  } else {
    d->server = std::make_unique<httplib::Server>();
  }
  httplib::Server& s = *d->server;
  // A one-second keep-alive timeout closes idle connections quickly. The maximum count means there
  // is no per-connection request limit until setRequestsPerConnection lowers it.
  s.set_keep_alive_timeout(1);
  s.set_keep_alive_max_count(std::numeric_limits<std::size_t>::max());
  // Without it a kept-alive client waits for the delayed ACK on every reply.
  s.set_tcp_nodelay(true);

  auto handle = [this](const httplib::Request& req, httplib::Response& res) {
    d->answer(d->record(req), res);
  };
  // A proxy's CONNECT has no route of its own; record and answer it here.
  s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    if (req.method != "CONNECT")
      return httplib::Server::HandlerResponse::Unhandled;
    d->answer(d->record(req), res);
    return httplib::Server::HandlerResponse::Handled;
  });
  // The pattern ".*" matches every path, so each method reaches the same recorder.
  s.Get(".*", handle);
  s.Post(".*", handle);
  s.Put(".*", handle);
  s.Patch(".*", handle);
  s.Delete(".*", handle);
  s.Options(".*", handle);

  // The OS picks the port; a result of zero or less means the bind failed.
  d->port = s.bind_to_any_port("127.0.0.1");
  if (d->port <= 0)
    throw std::runtime_error("LocalServer: cannot bind to 127.0.0.1");
  // The socket already listens: connections made before the thread runs simply wait.
  d->thread = std::thread([this] { d->server->listen_after_bind(); });
  // stop() is a no-op until the loop runs: wait for it, or a quick destructor would hang.
  while (!d->server->is_running())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// stopping is set under the lock before the notify, so a delayed reply waiting on the predicate
// sees it. Only then is the loop stopped and the thread joined.
LocalServer::~LocalServer() {
  {
    std::lock_guard<std::mutex> lock(d->mutex);
    d->stopping = true;
  }
  d->stopped.notify_all();
  d->server->stop();
  if (d->thread.joinable())
    d->thread.join();
}

int LocalServer::port() const { return d->port; }

QString LocalServer::url(const QString& path) const {
  return QStringLiteral("%1://127.0.0.1:%2%3")
      .arg(d->scheme == Scheme::Https ? "https" : "http")
      .arg(d->port)
      .arg(path);
}

void LocalServer::setReply(ScriptedReply reply) {
  // The lambda holds its own copy of the reply and returns it for every request.
  setHandler([reply](const RecordedRequest&) { return reply; });
}

void LocalServer::setHandler(Handler handler) {
  std::lock_guard<std::mutex> lock(d->mutex);
  d->handler = std::move(handler);
}

std::vector<RecordedRequest> LocalServer::requests() const {
  std::lock_guard<std::mutex> lock(d->mutex);
  return d->requests;
}

std::size_t LocalServer::requestCount() const {
  std::lock_guard<std::mutex> lock(d->mutex);
  return d->requests.size();
}

RecordedRequest LocalServer::lastRequest() const {
  std::lock_guard<std::mutex> lock(d->mutex);
  return d->requests.empty() ? RecordedRequest{} : d->requests.back();
}

void LocalServer::clearRequests() {
  std::lock_guard<std::mutex> lock(d->mutex);
  d->requests.clear();
}

std::size_t LocalServer::connectionCount() const {
  std::lock_guard<std::mutex> lock(d->mutex);
  // Counts distinct client ports among the recorded requests. The count starts over after
  // clearRequests.
  std::set<int> ports;
  for (const RecordedRequest& r : d->requests)
    ports.insert(r.remotePort);
  return ports.size();
}

void LocalServer::setRequestsPerConnection(std::size_t n) { d->server->set_keep_alive_max_count(n); }

QString LocalServer::certsDir() { return QDir::cleanPath(QStringLiteral(ULAKHAN_TEST_CERTS)); }

QString LocalServer::caBundlePath() { return certsDir() + QStringLiteral("/ca.pem"); }

// A saved value is put back; a saved nullopt means the variable was unset before, so it is unset
// again.
ScopedEnv::~ScopedEnv() {
  for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it) {
    if (it.value())
      qputenv(it.key().constData(), *it.value());
    else
      qunsetenv(it.key().constData());
  }
}

void ScopedEnv::set(const QByteArray& name, const QByteArray& value) {
  save(name);
  qputenv(name.constData(), value);
}

void ScopedEnv::unset(const QByteArray& name) {
  save(name);
  qunsetenv(name.constData());
}

void ScopedEnv::clearProxies() {
  for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                           "ALL_PROXY", "no_proxy", "NO_PROXY"})
    unset(name);
}

void ScopedEnv::save(const QByteArray& name) {
  // Only the first touch of a name is saved, so two calls to set still restore the value from
  // before the first one.
  if (!m_saved.contains(name))
    m_saved.insert(name, qEnvironmentVariableIsSet(name.constData())
                             ? std::optional<QByteArray>(qgetenv(name.constData()))
                             : std::nullopt);
}

// Builds a 200 SOAP 1.1 envelope whose body is an opResponse element in namespace ns that wraps
// inner. All three strings are inserted verbatim.
ScriptedReply soap11(const std::string& ns, const std::string& op, const std::string& inner) {
  return {200, "text/xml; charset=utf-8",
          "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
          "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><" +
              op + "Response xmlns=\"" + ns + "\">" + inner + "</" + op +
              "Response></soap:Body></soap:Envelope>"};
}

// Same layout in a SOAP 1.2 envelope, sent as application/soap+xml.
ScriptedReply soap12(const std::string& ns, const std::string& op, const std::string& inner) {
  return {200, "application/soap+xml; charset=utf-8",
          "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap12:Envelope "
          "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body><" +
              op + "Response xmlns=\"" + ns + "\">" + inner + "</" + op +
              "Response></soap12:Body></soap12:Envelope>"};
}

// Status 500 with a soap:Server fault that carries text as its faultstring.
ScriptedReply soapFault(const std::string& text) {
  return {500, "text/xml; charset=utf-8",
          "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
          "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><soap:Fault>"
          "<faultcode>soap:Server</faultcode><faultstring>" +
              text + "</faultstring></soap:Fault></soap:Body></soap:Envelope>"};
}
