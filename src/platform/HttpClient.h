#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <memory>
#include <stdexcept>

// HTTP(S) client on libcurl. A request blocks its caller; on the application's thread, once
// event-driven waits are on (curlwait), the event loop goes on meanwhile. One object may make many requests; its cookies live as
// long as the object. Certificates are verified against the system store; the standard
// http_proxy / https_proxy / no_proxy variables are honoured.
class HttpError : public std::runtime_error {
 public:
  enum class Kind { Transport, Timeout, Status, TooLarge, Aborted };
  HttpError(Kind kind, const QString& text, long status = 0);
  Kind kind() const { return m_kind; }
  long status() const { return m_status; }  // HTTP status for Kind::Status
  QString text() const { return QString::fromUtf8(what()); }
  // For Kind::Status: the reply body (within the size limit) and its content type. A SOAP
  // fault arrives with 500.
  const QByteArray& body() const { return m_body; }
  const QByteArray& contentType() const { return m_contentType; }
  void setBody(QByteArray body, QByteArray contentType = {}) {
    m_body = std::move(body);
    m_contentType = std::move(contentType);
  }

 private:
  Kind m_kind;
  long m_status;
  QByteArray m_body;
  QByteArray m_contentType;
};

struct HttpResponse {
  long status = 0;
  QByteArray contentType;
  QByteArray body;
  // The body decoded by the charset of the content type (UTF-8 when none is given).
  QString text() const;
};

// What became of the last request made on this thread: whether it may have reached the
// server and whether the server answered. A caller that must not repeat a delivery asks it
// after a failure: a request never sent, or one the server answered with an error status,
// was surely not taken; one sent and not answered (a time-out, a broken connection, a reply
// that could not be read) may have been.
struct HttpExchange {
  bool sent = false;      // the request went (at least in part) onto the wire
  long status = 0;        // the HTTP status of the answer; 0 when none arrived
  bool aborted = false;   // cut short by the program itself (it is closing)
};

class HttpClient final {
 public:
  static HttpExchange lastExchange();

  using Header = QPair<QByteArray, QByteArray>;
  using Field = QPair<QString, QString>;

  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // 0 means no limit. The read time-out is the longest wait for the reply; it bounds the whole
  // exchange (connect, send, reply). Either running out raises Kind::Timeout.
  void setReadTimeoutMs(int ms);
  void setConnectTimeoutMs(int ms);
  // Replies larger than this fail with Kind::TooLarge instead of growing memory without end.
  void setMaxResponseBytes(qint64 bytes);

  // POST of a raw body. Any status outside 2xx raises HttpError(Kind::Status) whose text
  // carries the status line and, for a redirect, where it points: a POST is never followed
  // to another address, and a redirect is no delivery. Transport failures raise HttpError with
  // libcurl's description.
  HttpResponse post(const QString& url, const QByteArray& body, const QByteArray& contentType,
                    const QList<Header>& extraHeaders = {});

  // POST of form fields, application/x-www-form-urlencoded, names and values percent-encoded
  // as UTF-8, in the given order.
  HttpResponse postForm(const QString& url, const QList<Field>& fields,
                        const QList<Header>& extraHeaders = {});

  // Opens a connection to the host and port of url, through the proxy the environment names
  // as a post would, and for https completes the TLS handshake with the same certificate
  // checks; sends no request. Bounded by the connect and read time-outs. Raises HttpError
  // (Transport or Timeout) with libcurl's description.
  void connectOnly(const QString& url);

  // The Accept header a browser-like form client sends; callers of postForm pass it when the
  // provider expects it.
  static constexpr const char* kBrowserAccept =
      "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";

  // Test hook: trust this CA bundle file (PEM) in addition to nothing else, for every client
  // made afterwards. Empty restores the system store.
  static void setDefaultCaBundle(const QString& pemPath);

  // While one lives on a thread, the requests of every client on that thread share their
  // connections and TLS sessions: a batch of messages to one provider endpoint goes over one
  // connection (opened again when the provider closes it) instead of one per message. The
  // requests themselves stay byte for byte as they were; cookies stay each client's own. Scopes
  // nest; the outermost one closes the connections it kept.
  class ConnectionReuse final {
   public:
    ConnectionReuse();
    ~ConnectionReuse();
    ConnectionReuse(const ConnectionReuse&) = delete;
    ConnectionReuse& operator=(const ConnectionReuse&) = delete;
  };

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};
