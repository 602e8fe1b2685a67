#include "console/Service.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include "console/ConfigCheck.h"
#include "console/ConsoleLog.h"
#include "console/ConsoleOperator.h"
#include "data/EException.h"
#include "data/TFDM.h"
#include "gateways/soap/SoapService.h"
#include "platform/CurlEventWait.h"
#include "platform/StopRequest.h"
#include "sending/TSender.h"

namespace console {

struct Service::Impl {
  Service& q;
  Log& log;
  ServiceOptions options;
  ConsolePrompts prompts;
  ConsoleOperator op;
  TFDM dm;
  std::unique_ptr<TSender> sender;
  QTimer retry;
  int nextRetryMs = 0;
  qint64 failingSinceMs = -1;
  QElapsedTimer clock;
  int intervalSeconds = 0;
  bool promptsInstalled = false;
  bool curlWaitWas = false;
  bool inTick = false;
  bool stopping = false;
  bool done = false;

  Impl(Service& service, Log& l, ServiceOptions o)
      : q(service), log(l), options(o), prompts(l), op(l) {
    retry.setSingleShot(true);
  }

  // Runs fn; an error that leaves it is logged as the window's error box would show it.
  bool guarded(const std::function<void()>& fn) {
    try {
      fn();
      return true;
    } catch (const std::exception& e) {
      prompts.showError(exceptionText(e));
    } catch (...) {
      prompts.showError(QStringLiteral("Bilinmeyen hata"));
    }
    return false;
  }

  void finish(int code) {
    if (done)
      return;
    done = true;
    retry.stop();
    if (sender)
      sender->TimerSMS.stop();
    if (code == Stopped)
      log.info(QStringLiteral("Hizmet durdu."));
    log.flush();
    emit q.finished(code);
  }

  void begin();
  void connectDatabase();
  void startScanning();
  void tick();
};

void Service::Impl::begin() {
  log.info(QStringLiteral("Ulakhan hizmeti başlıyor; ayarlar: ") +
           QDir::toNativeSeparators(settingsFilePath()));
  dm.readHeldSettings();
  soap::registerServices(dm.SettingsPath);
  // Whatever the settings alone rule out is refused now, not after waiting for a database.
  const SettingsReview review = reviewSettings(dm);
  for (const CheckLine& line : review.lines) {
    if (line.verdict == Verdict::Fail)
      log.error(checkLineText(line));
    else if (line.verdict == Verdict::Warn)
      log.warn(checkLineText(line));
  }
  if (review.failed()) {
    log.error(QStringLiteral("Bu ayarlarla gönderim yapılamaz; hizmet duruyor."));
    finish(Unusable);
    return;
  }
  intervalSeconds = review.intervalSeconds;
  nextRetryMs = options.firstRetryMs;
  clock.start();
  connectDatabase();
}

void Service::Impl::connectDatabase() {
  if (done)
    return;
  try {
    dm.DB();
  } catch (const std::exception& e) {
    if (failingSinceMs < 0)
      failingSinceMs = clock.elapsed();
    const qint64 failingFor = clock.elapsed() - failingSinceMs;
    if (failingFor >= options.giveUpAfterMs) {
      log.error(QStringLiteral("Veritabanına bağlanılamadı: ") + exceptionText(e));
      log.error(QStringLiteral("Veritabanına %1 sn boyunca ulaşılamadı; hizmet duruyor.")
                    .arg(failingFor / 1000));
      finish(Failed);
      return;
    }
    log.warn(QStringLiteral("Veritabanına bağlanılamadı: %1 (%2 sn sonra yeniden denenecek)")
                 .arg(exceptionText(e))
                 .arg(nextRetryMs / 1000.0, 0, 'f', nextRetryMs % 1000 ? 1 : 0));
    retry.start(nextRetryMs);
    nextRetryMs = std::min(nextRetryMs * 2, options.longestRetryMs);
    return;
  }
  if (failingSinceMs >= 0)
    log.info(QStringLiteral("Veritabanına bağlanıldı."));

  // As at the window's start: an error of the schema set-up is shown and start-up goes on.
  guarded([this] { dm.DataModuleCreate(); });
  startScanning();
}

void Service::Impl::startScanning() {
  sender = std::make_unique<TSender>(dm, op);
  QObject::connect(&sender->TimerSMS, &QTimer::timeout, &q, [this] { tick(); });
  sender->TimerSMS.setInterval(intervalSeconds * 1000);
  // A zero period means no scanning, and no waking up for it either: the toggle stays up, so
  // the timer is never started, while the sender still judges the settings.
  op.setTaramaDown(intervalSeconds > 0);
  if (!guarded([this] { sender->btnTaramaClick(); })) {
    // The sender refuses to scan with these settings (credentials, provider).
    log.error(QStringLiteral("Bu ayarlarla gönderim yapılamaz; hizmet duruyor."));
    finish(Unusable);
    return;
  }
  if (intervalSeconds == 0) {
    log.warn(QStringLiteral("Tarama aralığı 0: tarama yapılmıyor; hizmet durdurulana kadar bekliyor."));
    return;
  }
  log.info(QStringLiteral("Tarama her %1 sn.").arg(intervalSeconds));
}

void Service::Impl::tick() {
  if (done || inTick)
    return;
  inTick = true;
  guarded([this] { sender->TimerSMSTimer(); });
  inTick = false;
  // A stop that arrived during the pass takes effect now that its row is done.
  if (stopping)
    finish(Stopped);
}

Service::Service(Log& log, ServiceOptions options, QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>(*this, log, options)) {
  connect(&d->retry, &QTimer::timeout, this, [this] { d->connectDatabase(); });
}

Service::~Service() {
  if (d->sender)
    d->sender->TimerSMS.stop();
  if (d->promptsInstalled) {
    prompts::install(nullptr);
    curlwait::setEnabled(d->curlWaitWas);
  }
}

TFDM& Service::dm() { return d->dm; }
TSender* Service::sender() { return d->sender.get(); }

void Service::start() {
  prompts::install(&d->prompts);
  d->promptsInstalled = true;
  // Provider calls wait inside the event loop, so a stop request is seen while one runs.
  d->curlWaitWas = curlwait::enabled();
  curlwait::setEnabled(true);
  QTimer::singleShot(0, this, [this] { d->begin(); });
}

void Service::stop(const QString& why) {
  if (d->done)
    return;
  if (d->stopping) {
    d->log.info(why + QStringLiteral(": durma zaten istendi."));
    return;
  }
  d->stopping = true;
  d->op.stop();
  if (d->sender)
    d->sender->requestStop();
  if (d->inTick) {
    d->log.info(why + QStringLiteral(" alındı; gönderim işlenen satırdan sonra bitecek, ardından duracak."));
    return;
  }
  d->log.info(why + QStringLiteral(" alındı; duruyor."));
  d->finish(Stopped);
}

int runService(Log& log, ServiceOptions options) {
  StopRequest requests;
  Service service(log, options);
  int code = Service::Stopped;
  QObject::connect(&requests, &StopRequest::requested, &service,
                   [&service](const QString& why) { service.stop(why); });
  QObject::connect(&service, &Service::finished, &service, [&code](int c) {
    code = c;
    QCoreApplication::exit(c);
  });
  service.start();
  QCoreApplication::exec();
  return code;
}

}  // namespace console
