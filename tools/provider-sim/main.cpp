// ulakhan-provider-sim: a local stand-in for every SMS provider Ulakhan can use.
//
// Listens on 127.0.0.1 only. Output, one line per event, fields separated by tabs:
//   SMS    provider  id      number  text     a message accepted
//   RED    provider  reason  number  text     a message refused (--refuse, wrong credentials)
//   DURUM  provider  id      state            a status query ("bekliyor", "ILETILDI", "bilinmiyor")
//   HATA   provider  reason                   a request the service could not accept
//   NOT    provider  remark                   something worth knowing (a foreign namespace)
//   BAGLANTI port                             with --connections: a request on a connection not
//                                             seen before (the client's port)
// Status queries: the first --pending-queries queries of a message get the provider's
// "no report yet" answer (an empty state; FastApi "0|"), later ones the delivered state
// (FastApi "0|1", the others "ILETILDI"). Unknown ids get the provider's not-found answer.
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <httplib.h>
#include <iostream>
#include <limits>
#include <mutex>
#include <set>
#include <thread>

#include "Simulator.h"

namespace {

const char* const kUsage =
    "Usage: ulakhan-provider-sim [options]\n"
    "  --port N            port on 127.0.0.1 (default 8765; 0 picks a free one)\n"
    "  --port-file FILE    write the port into FILE once listening\n"
    "  --slow-ms N         wait N ms before every answer\n"
    "  --fail-percent P    answer P% of requests with HTTP 500 (a SOAP fault for SOAP services)\n"
    "  --refuse            refuse every message in the provider's own form:\n"
    "                      FigenSoft SOAP fault, Turkcell error result without MsgIdList,\n"
    "                      FastApi \"20|7\", Dataport empty Results with an Error text,\n"
    "                      TTMesaj \"WP:...\", HTTP POST an error body\n"
    "  --user U --pass P   accept only these credentials (others are refused)\n"
    "  --pending-queries N status queries answered \"no report yet\" before \"delivered\" (default 1)\n"
    "  --seed N            random seed for --fail-percent\n"
    "  --garbage           take each request as usual, then answer it with an HTML page\n"
    "                      instead of the service's reply (a proxy's error page, say)\n"
    "  --drop              take each request as usual, then close the connection in the\n"
    "                      middle of the reply\n"
    "  --requests-per-connection N  close a connection after N requests (default: keep it\n"
    "                      open for as many as the client sends; idle ones close after 5 s)\n"
    "  --connections       also log each new connection (BAGLANTI and the client's port)\n"
    "  --log FILE          also append the event lines to FILE\n";

// Every line is flushed as it is written, so nothing is lost by leaving at once.
void stop(int) { std::_Exit(0); }

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  sim::Options opts;
  int port = 8765;
  QString portFile, logFile;
  bool garbage = false, drop = false;
  int perConnection = 0;
  bool logConnections = false;
  const QStringList args = app.arguments().mid(1);
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    auto value = [&]() -> QString {
      if (i + 1 >= args.size()) {
        std::cerr << "missing value after " << a.toStdString() << "\n" << kUsage;
        std::exit(2);
      }
      return args[++i];
    };
    auto number = [&]() {
      bool ok = false;
      const QString v = value();
      const int n = v.toInt(&ok);
      if (!ok || n < 0) {
        std::cerr << "not a number: " << v.toStdString() << "\n";
        std::exit(2);
      }
      return n;
    };
    if (a == "--port") port = number();
    else if (a == "--port-file") portFile = value();
    else if (a == "--slow-ms") opts.slowMs = number();
    else if (a == "--fail-percent") opts.failPercent = std::min(number(), 100);
    else if (a == "--refuse") opts.refuse = true;
    else if (a == "--user") opts.user = value();
    else if (a == "--pass") opts.password = value();
    else if (a == "--pending-queries") opts.pendingQueries = number();
    else if (a == "--seed") opts.seed = unsigned(number());
    else if (a == "--garbage") garbage = true;
    else if (a == "--drop") drop = true;
    else if (a == "--requests-per-connection") perConnection = number();
    else if (a == "--connections") logConnections = true;
    else if (a == "--log") logFile = value();
    else if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    } else {
      std::cerr << "unknown option " << a.toStdString() << "\n" << kUsage;
      return 2;
    }
  }

  QFile log(logFile);
  if (!logFile.isEmpty() && !log.open(QIODevice::Append | QIODevice::Text)) {
    std::cerr << "cannot open log file " << logFile.toStdString() << ": "
              << log.errorString().toStdString() << "\n";
    return 1;
  }
  std::mutex outMutex;
  auto emitLine = [&](const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::lock_guard lock(outMutex);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
    if (log.isOpen()) {
      log.write(bytes);
      log.flush();
    }
  };

  sim::Simulator simulator(opts, emitLine);
  httplib::Server server;
  server.set_keep_alive_max_count(perConnection > 0 ? size_t(perConnection)
                                                    : std::numeric_limits<size_t>::max());
  server.set_tcp_nodelay(true);
  std::set<int> clientPorts;
  auto serve = [&](const httplib::Request& req, httplib::Response& res) {
    if (logConnections) {
      std::unique_lock lock(outMutex);
      const bool fresh = clientPorts.insert(req.remote_port).second;
      lock.unlock();
      if (fresh) emitLine(QStringLiteral("BAGLANTI\t%1").arg(req.remote_port));
    }
    if (opts.slowMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(opts.slowMs));
    sim::HttpRequest r;
    r.path = QString::fromStdString(req.path);
    r.contentType = QByteArray::fromStdString(req.get_header_value("Content-Type"));
    if (req.has_header("SOAPAction")) r.soapAction = QByteArray::fromStdString(req.get_header_value("SOAPAction"));
    r.body = QByteArray::fromStdString(req.body);
    const sim::HttpReply reply = simulator.handle(r);
    res.status = reply.status;
    if (garbage) {
      res.set_content("<html><body><h1>502 Bad Gateway</h1></body></html>", "text/html");
    } else if (drop) {
      // The head goes out, then the body's writer gives up: the connection closes mid-reply.
      res.set_chunked_content_provider(reply.contentType.toStdString(),
                                       [](size_t, httplib::DataSink&) { return false; });
    } else {
      res.set_content(reply.body.toStdString(), reply.contentType.toStdString());
    }
  };
  server.Post(R"(/.*)", serve);
  server.Get(R"(/.*)", [&](const httplib::Request& req, httplib::Response& res) {
    res.status = 404;
    res.set_content("Bu benzetici yalnızca POST isteklerini yanıtlar.\n", "text/plain; charset=utf-8");
  });

  int bound = port;
  if (port == 0) {
    bound = server.bind_to_any_port("127.0.0.1");
  } else if (!server.bind_to_port("127.0.0.1", port)) {
    bound = -1;
  }
  if (bound <= 0) {
    std::cerr << "cannot listen on 127.0.0.1:" << port << "\n";
    return 1;
  }
  if (!portFile.isEmpty()) {
    QSaveFile f(portFile);  // appears whole, so a waiting script never reads half a number
    if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray::number(bound) + '\n') < 0 || !f.commit()) {
      std::cerr << "cannot write " << portFile.toStdString() << "\n";
      return 1;
    }
  }
  std::printf("ulakhan-provider-sim listening on http://127.0.0.1:%d\n", bound);
  for (const auto& p : sim::Simulator::paths()) std::printf("  POST http://127.0.0.1:%d%s\n", bound, qPrintable(p));
  std::fflush(stdout);

  std::signal(SIGTERM, stop);
  std::signal(SIGINT, stop);
  server.listen_after_bind();
  return 0;
}
