#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>
#include <functional>
#include <mutex>
#include <optional>
#include <random>

#include "SoapXml.h"

// The provider stand-in without its network layer: one HTTP exchange in, one reply out.
// Thread-safe (the HTTP server answers on several threads).
namespace sim {

struct Options {
  int slowMs = 0;           // wait this long before every answer
  int failPercent = 0;      // share of requests answered with HTTP 500 and a server fault
  bool refuse = false;      // answer every send in the provider's refusal form
  int pendingQueries = 1;   // status queries of a message answered "no report yet" before "delivered"
  QString user, password;   // when set, other credentials get the refusal form
  unsigned seed = 0;        // for --fail-percent; 0 picks one at random
  long firstId = 1001;
};

struct HttpRequest {
  QString path;
  QByteArray contentType;
  std::optional<QByteArray> soapAction;  // the SOAPAction header, when present
  QByteArray body;
};

struct HttpReply {
  int status = 200;
  QByteArray contentType;
  QByteArray body;
};

class Simulator {
 public:
  // sink receives one line per event (message received, refused, status asked, error).
  Simulator(Options opts, std::function<void(const QString&)> sink);

  HttpReply handle(const HttpRequest& req);

  // The services and their paths, for the start-up banner.
  static QStringList paths();

 private:
  struct Message {
    QString provider, number, text;
    int queries = 0;
  };
  enum class Status { Unknown, Pending, Delivered };

  HttpReply handleSoap(const HttpRequest& req, const struct Service& svc);
  HttpReply handleHttpPost(const HttpRequest& req);
  QString accept(const QString& provider, const QString& number, const QString& text);
  Status query(const QString& provider, const QString& id);
  bool credentialsOk(const QString& user, const QString& password) const;
  bool rollFailure();
  void line(const QStringList& fields);

  Options m_opts;
  std::function<void(const QString&)> m_emit;
  std::mutex m_mutex;
  long m_nextId;
  long m_nextSession = 1;
  QHash<QString, Message> m_messages;
  QHash<QString, bool> m_sessions;
  std::mt19937 m_rng;
};

}  // namespace sim
