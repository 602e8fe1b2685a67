#include "platform/HttpClient.h"

#include <curl/curl.h>

#include "platform/CurlEventWait.h"
#include "platform/TextCodec.h"

#include <QUrl>
#include <mutex>

#ifdef _WIN32
#include "platform/SystemProxy.h"
#endif

namespace {

constexpr qint64 kDefaultMaxResponseBytes = 16 * 1024 * 1024;
constexpr const char* kUserAgent = "Ulakhan/1.0";

thread_local HttpExchange t_lastExchange;

// The connections and TLS sessions of the ConnectionReuse scopes of this thread.
thread_local CURLSH* t_share = nullptr;
thread_local int t_shareDepth = 0;

std::mutex g_caMutex;
QString g_caBundle;  // guarded by g_caMutex

void ensureGlobalInit() {
  // curl_global_init is not thread-safe; a function-local static runs it exactly once.
  static const CURLcode rc = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (rc != CURLE_OK)
    throw HttpError(HttpError::Kind::Transport,
                    QStringLiteral("libcurl: ") + QString::fromUtf8(curl_easy_strerror(rc)));
}

QString defaultCaBundle() {
  std::lock_guard<std::mutex> lock(g_caMutex);
  return g_caBundle;
}

// libcurl's text for rc, with the detail of its error buffer when that says more.
QString transferErrorText(CURLcode rc, const char* errorBuffer) {
  QString text = QString::fromUtf8(curl_easy_strerror(rc));
  const QString detail = QString::fromUtf8(errorBuffer).trimmed();
  if (!detail.isEmpty() && detail != text)
    text += QStringLiteral(": ") + detail;
  return text;
}

}  // namespace

HttpError::HttpError(Kind kind, const QString& text, long status)
    : std::runtime_error(text.toStdString()), m_kind(kind), m_status(status) {}

QString HttpResponse::text() const {
  // Content-Type: text/xml; charset="windows-1254"
  const QByteArray charset = textcodec::charsetOf(contentType);
  if (!charset.isEmpty())
    if (std::optional<QString> decoded = textcodec::decode(charset, body))
      return *decoded;
  return QString::fromUtf8(body);
}

struct HttpClient::Impl {
  CURL* curl = nullptr;
  int readTimeoutMs = 0;
  int connectTimeoutMs = 0;
  qint64 maxResponseBytes = kDefaultMaxResponseBytes;
  QByteArray caBundle;  // fixed when the client is made

  // Per-request state, reset by perform().
  int requestStarts = 0;
  bool refusedRepeat = false;
  QByteArray body;
  QByteArray statusLine;
  bool tooLarge = false;
  char errorBuffer[CURL_ERROR_SIZE] = {};

  static size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<Impl*>(user);
    const size_t n = size * count;
    if (self->maxResponseBytes > 0 && self->body.size() + qint64(n) > self->maxResponseBytes) {
      self->tooLarge = true;
      return 0;  // makes libcurl stop with CURLE_WRITE_ERROR
    }
    self->body.append(data, qsizetype(n));
    return n;
  }

  // libcurl repeats a request by itself when a kept-alive connection dies before any answer;
  // for a message the provider may already have taken that would be a second copy nobody
  // counts. A request is sent once per call: a second start within one call is refused, and
  // the call fails as one that went out and got no answer.
  static int onRequest(void* user, char*, char*, int, int) {
    auto* self = static_cast<Impl*>(user);
    if (++self->requestStarts > 1) {
      self->refusedRepeat = true;
      return CURL_PREREQFUNC_ABORT;
    }
    return CURL_PREREQFUNC_OK;
  }

  static size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<Impl*>(user);
    const size_t n = size * count;
    // Each response (a 100 Continue, a proxy's CONNECT answer, the real reply) starts with its
    // status line; the last one is the reply's.
    QByteArray line(data, qsizetype(n));
    if (line.startsWith("HTTP/"))
      self->statusLine = line.trimmed();
    return n;
  }

  HttpResponse perform(const QString& url, const QByteArray& payload,
                       const QByteArray& contentType, const QList<Header>& extraHeaders);
};

HttpResponse HttpClient::Impl::perform(const QString& url, const QByteArray& payload,
                                       const QByteArray& contentType,
                                       const QList<Header>& extraHeaders) {
  body.clear();
  statusLine.clear();
  tooLarge = false;
  errorBuffer[0] = '\0';

  const QByteArray urlBytes = url.toUtf8();
  curl_easy_setopt(curl, CURLOPT_URL, urlBytes.constData());
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(payload.size()));
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, payload.constData());
  requestStarts = 0;
  refusedRepeat = false;
  curl_easy_setopt(curl, CURLOPT_SHARE, t_share);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(readTimeoutMs));
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(connectTimeoutMs));
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                   curl_off_t(maxResponseBytes > 0 ? maxResponseBytes : 0));

  curl_slist* headers = nullptr;
  QList<QByteArray> lines;
  lines << "Content-Type: " + contentType;
  // No "Expect: 100-continue" round trip: some providers' servers never answer it.
  lines << "Expect:";
  for (const Header& h : extraHeaders)
    lines << h.first + ": " + h.second;
  for (const QByteArray& l : lines)
    headers = curl_slist_append(headers, l.constData());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

  t_lastExchange = HttpExchange();
  const CURLcode rc = curlwait::perform(curl);
  {
    long requestSize = 0;
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_REQUEST_SIZE, &requestSize);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    t_lastExchange.sent = requestSize > 0;
    t_lastExchange.status = status;
    t_lastExchange.aborted = rc == CURLE_ABORTED_BY_CALLBACK && !refusedRepeat;
  }
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
  curl_slist_free_all(headers);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, nullptr);
  // The connection stays in the scope's cache; the handle may outlive the scope.
  curl_easy_setopt(curl, CURLOPT_SHARE, nullptr);

  if (rc != CURLE_OK) {
    body.clear();
    if (tooLarge || rc == CURLE_FILESIZE_EXCEEDED)
      throw HttpError(HttpError::Kind::TooLarge,
                      QStringLiteral("Reply larger than %1 bytes").arg(maxResponseBytes));
    if (refusedRepeat)
      throw HttpError(HttpError::Kind::Transport,
                      QStringLiteral("Bağlantı istek gönderildikten sonra yanıtsız kapandı"));
    if (rc == CURLE_ABORTED_BY_CALLBACK)
      throw HttpError(HttpError::Kind::Aborted, QStringLiteral("İstek yarıda bırakıldı (program kapanıyor)"));
    throw HttpError(rc == CURLE_OPERATION_TIMEDOUT ? HttpError::Kind::Timeout
                                                   : HttpError::Kind::Transport,
                    transferErrorText(rc, errorBuffer));
  }

  HttpResponse r;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
  char* ct = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &ct) == CURLE_OK && ct)
    r.contentType = QByteArray(ct);
  if (r.status < 200 || r.status >= 300) {
    QString line = statusLine.isEmpty() ? QStringLiteral("HTTP %1").arg(r.status)
                                        : QString::fromLatin1(statusLine);
    char* location = nullptr;
    if (r.status >= 300 && r.status < 400 &&
        curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location)
      line += QStringLiteral(" (Location: %1)").arg(QString::fromUtf8(location));
    HttpError error(HttpError::Kind::Status, line, r.status);
    error.setBody(std::move(body), r.contentType);
    body = QByteArray();
    throw error;
  }
  r.body = std::move(body);
  body = QByteArray();
  return r;
}

HttpExchange HttpClient::lastExchange() { return t_lastExchange; }

HttpClient::HttpClient() : d(std::make_unique<Impl>()) {
  ensureGlobalInit();
  d->curl = curl_easy_init();
  if (!d->curl)
    throw HttpError(HttpError::Kind::Transport, QStringLiteral("libcurl: cannot create a handle"));
  CURL* c = d->curl;
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, d->errorBuffer);
  curl_easy_setopt(c, CURLOPT_USERAGENT, kUserAgent);
  // Addresses come from the settings file: nothing but http(s), and no redirect elsewhere.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  // An empty cookie file turns the cookie engine on without reading any file: cookies live
  // in this handle, as long as the client.
  curl_easy_setopt(c, CURLOPT_COOKIEFILE, "");
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  d->caBundle = defaultCaBundle().toLocal8Bit();
  if (!d->caBundle.isEmpty()) {
    curl_easy_setopt(c, CURLOPT_CAINFO, d->caBundle.constData());
    curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
  }
  curl_easy_setopt(c, CURLOPT_PREREQFUNCTION, &Impl::onRequest);
  curl_easy_setopt(c, CURLOPT_PREREQDATA, d.get());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Impl::onBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, d.get());
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &Impl::onHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, d.get());
  // CURLOPT_PROXY is deliberately left unset, so libcurl takes http_proxy, https_proxy and
  // no_proxy from the environment on every request.
#ifdef _WIN32
  // Schannel refuses a certificate whose revocation it cannot check, and hotel networks often
  // block the revocation servers: a revoked certificate is still refused, an unanswered check
  // is not.
  curl_easy_setopt(c, CURLOPT_SSL_OPTIONS, long(CURLSSLOPT_REVOKE_BEST_EFFORT));
  // Without proxy variables, the proxy of Windows' Internet settings.
  systemproxy::useSystemProxySettings();
#endif
}

HttpClient::~HttpClient() {
  if (d && d->curl)
    curl_easy_cleanup(d->curl);
}

void HttpClient::setReadTimeoutMs(int ms) { d->readTimeoutMs = ms < 0 ? 0 : ms; }
void HttpClient::setConnectTimeoutMs(int ms) { d->connectTimeoutMs = ms < 0 ? 0 : ms; }
void HttpClient::setMaxResponseBytes(qint64 bytes) { d->maxResponseBytes = bytes < 0 ? 0 : bytes; }

HttpResponse HttpClient::post(const QString& url, const QByteArray& body,
                              const QByteArray& contentType, const QList<Header>& extraHeaders) {
  return d->perform(url, body, contentType, extraHeaders);
}

HttpResponse HttpClient::postForm(const QString& url, const QList<Field>& fields,
                                  const QList<Header>& extraHeaders) {
  QByteArray form;
  for (const Field& f : fields) {
    if (!form.isEmpty())
      form += '&';
    form += QUrl::toPercentEncoding(f.first) + '=' + QUrl::toPercentEncoding(f.second);
  }
  return d->perform(url, form, "application/x-www-form-urlencoded", extraHeaders);
}

void HttpClient::connectOnly(const QString& url) {
  // A copy of the handle carries every transport option; the client's own connection cache
  // is left alone.
  CURL* c = curl_easy_duphandle(d->curl);
  if (!c)
    throw HttpError(HttpError::Kind::Transport, QStringLiteral("libcurl: cannot create a handle"));
  d->errorBuffer[0] = '\0';
  const QByteArray urlBytes = url.toUtf8();
  curl_easy_setopt(c, CURLOPT_URL, urlBytes.constData());
  curl_easy_setopt(c, CURLOPT_CONNECT_ONLY, 1L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(d->readTimeoutMs));
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(d->connectTimeoutMs));
  const CURLcode rc = curl_easy_perform(c);
  curl_easy_cleanup(c);
  if (rc != CURLE_OK)
    throw HttpError(rc == CURLE_OPERATION_TIMEDOUT ? HttpError::Kind::Timeout : HttpError::Kind::Transport,
                    transferErrorText(rc, d->errorBuffer));
}

HttpClient::ConnectionReuse::ConnectionReuse() {
  ensureGlobalInit();
  if (t_shareDepth++ > 0)
    return;
  t_share = curl_share_init();
  if (!t_share)
    return;  // each request opens its own connection, as without the scope
  curl_share_setopt(t_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
  curl_share_setopt(t_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  curl_share_setopt(t_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
}

HttpClient::ConnectionReuse::~ConnectionReuse() {
  if (--t_shareDepth > 0 || !t_share)
    return;
  // Every handle gave the share back after its request, so it is not in use.
  curl_share_cleanup(t_share);
  t_share = nullptr;
}

void HttpClient::setDefaultCaBundle(const QString& pemPath) {
  std::lock_guard<std::mutex> lock(g_caMutex);
  g_caBundle = pemPath;
}
