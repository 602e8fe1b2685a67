#include "console/Service.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <climits>

#include "console/ConfigCheck.h"
#include "console/ConsoleLog.h"
#include "console/ConsoleOperator.h"
#include "data/EException.h"
#include "data/TFDM.h"
#include "gateways/soap/SoapService.h"
#include "platform/CurlEventWait.h"
#include "platform/EventLog.h"
#include "platform/ServiceControl.h"
#include "platform/StopRequest.h"
#include "platform/SystemdNotify.h"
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
  SystemdNotify systemd;
  QTimer retry;
  // Counts the service manager's check point up while a phase is pending.
  QTimer checkPoint;
  servicestatus::Phase phase = servicestatus::Phase::Starting;
  // systemd's watchdog: pinged from the loop while the service is where it should be (waiting
  // for the database, in a pass, or with the scan timer running), and before each statement,
  // so a run of statements that each take up to their time-out does not count as a hang.
  QTimer watchdog;
  QElapsedTimer sincePing;
  qint64 pingEveryMs = 0;
  sendrules::SendProvider provider = sendrules::SendProvider::None;
  bool ready = false;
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
    checkPoint.setInterval(servicestatus::kCheckPointEveryMs);
    op.statusChanged = [this](const QString& text) { notify("STATUS=" + text.toUtf8()); };
    // A first scan with a long queue takes long: its first row done shows it works.
    op.rowDone = [this] { becomeReady(); };
    const qint64 usec = systemd.watchdogUsec();
    if (usec > 0) {
      // Half the time-out, as systemd advises: one late ping is not yet a hang.
      pingEveryMs = std::max<qint64>(usec / 2000, 1);
      watchdog.setInterval(static_cast<int>(std::min<qint64>(pingEveryMs, INT_MAX)));
      dm.statementLog = [this](const QString&) {
        if (sincePing.elapsed() >= pingEveryMs)
          ping();
      };
    }
  }

  void notify(const QByteArray& state) { systemd.send(state); }

  void enter(servicestatus::Phase next) {
    using servicestatus::Phase;
    // Stopping is where a run ends; a start is over once it ran or waits for its database.
    if (phase == Phase::Stopping || (next == Phase::Starting && phase != Phase::Starting))
      return;
    phase = next;
    if (phase == Phase::Starting || phase == Phase::Stopping)
      checkPoint.start();
    else
      checkPoint.stop();
    if (q.phaseChanged)
      q.phaseChanged(phase);
  }

  // Whether the service is where it should be: a database retry pending, a pass under way,
  // the scan timer running, or scanning switched off by a zero interval.
  bool healthy() const {
    if (done)
      return false;
    if (!sender)
      return true;  // starting: the database's retries end by themselves
    return inTick || sender->TimerSMS.isActive() || intervalSeconds == 0;
  }

  void ping() {
    if (!healthy())
      return;
    notify("WATCHDOG=1");
    sincePing.start();
  }

  void becomeReady() {
    if (ready)
      return;
    ready = true;
    notify("READY=1");
    enter(servicestatus::Phase::Running);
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
    watchdog.stop();
    checkPoint.stop();
    if (sender)
      sender->TimerSMS.stop();
    if (code == Stopped)
      log.info(QStringLiteral("Hizmet durdu."));
    if (!stopping)
      notify("STOPPING=1");
    log.flush();
    emit q.finished(code);
  }

  void logReview(const CheckLine& line) {
    if (line.verdict == Verdict::Fail)
      log.error(checkLineText(line));
    else if (line.verdict == Verdict::Warn)
      log.warn(checkLineText(line));
  }
  void refuse() {
    log.error(QStringLiteral("Bu ayarlarla gönderim yapılamaz; hizmet duruyor."));
    notify("STATUS=Bu ayarlarla gönderim yapılamaz; ulakhan --check ile denetleyin.");
    finish(Unusable);
  }

  void begin();
  void connectDatabase();
  void startScanning();
  void tick();
};

void Service::Impl::begin() {
  enter(servicestatus::Phase::Starting);
  log.info(QStringLiteral("Ulakhan hizmeti başlıyor; ayarlar: ") +
           QDir::toNativeSeparators(settingsFilePath()));
  dm.readHeldSettings();
  soap::registerServices(dm.SettingsPath);
  // Whatever the settings alone rule out is refused now, not after waiting for a database.
  const SettingsReview review = reviewSettings(dm);
  for (const CheckLine& line : review.lines)
    logReview(line);
  if (review.failed()) {
    refuse();
    return;
  }
  provider = review.provider;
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
  } catch (const EDatabaseSettingsError& e) {
    // No wait helps a connection string that names nothing this machine can open.
    log.error(checkLineText({Verdict::Fail, QStringLiteral("Veritabanı"), exceptionText(e),
                             settingName(ini::ConnectionStr)}));
    refuse();
    return;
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
    notify("STATUS=Veritabanına bağlanılamadı; yeniden denenecek.");
    // Windows sends no stop to a service that is still starting: a wait of minutes must be
    // stoppable.
    enter(servicestatus::Phase::WaitingForDatabase);
    retry.start(nextRetryMs);
    nextRetryMs = std::min(nextRetryMs * 2, options.longestRetryMs);
    return;
  }
  if (failingSinceMs >= 0)
    log.info(QStringLiteral("Veritabanına bağlanıldı."));

  // As at the window's start: an error of the schema set-up is shown and start-up goes on.
  guarded([this] { dm.DataModuleCreate(); });
  // What --check would fail in the database and the program's folder (a misnamed table or
  // column, a file this user cannot write, the journal's folder) fails every pass alike:
  // refused now, with the line that says what to change. The pass's write statements
  // themselves run at every pass; a locked table is no reason to give up.
  int failures = 0;
  guarded([&] { failures = reviewDatabase(dm, provider, false, [this](const CheckLine& l) { logReview(l); }); });
  if (failures > 0) {
    refuse();
    return;
  }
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
    refuse();
    return;
  }
  if (intervalSeconds == 0) {
    log.warn(QStringLiteral("Tarama aralığı 0: tarama yapılmıyor; hizmet durdurulana kadar bekliyor."));
    notify("STATUS=Tarama aralığı 0: tarama yapılmıyor.");
    becomeReady();
    return;
  }
  log.info(QStringLiteral("Tarama her %1 sn.").arg(intervalSeconds));
  // The first scan at once, not an interval later: a start is known good (and systemd told
  // it is ready) only once the queue was read.
  QTimer::singleShot(0, &q, [this] { tick(); });
}

void Service::Impl::tick() {
  if (done || inTick)
    return;
  inTick = true;
  guarded([this] { sender->TimerSMSTimer(); });
  inTick = false;
  becomeReady();
  if (pingEveryMs > 0 && sincePing.elapsed() >= pingEveryMs)
    ping();
  // A stop that arrived during the pass takes effect now that its row is done.
  if (stopping)
    finish(Stopped);
}

Service::Service(Log& log, ServiceOptions options, QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>(*this, log, options)) {
  connect(&d->retry, &QTimer::timeout, this, [this] { d->connectDatabase(); });
  connect(&d->watchdog, &QTimer::timeout, this, [this] { d->ping(); });
  connect(&d->checkPoint, &QTimer::timeout, this, [this] {
    if (phaseChanged)
      phaseChanged(d->phase);
  });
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
  if (d->pingEveryMs > 0) {
    d->sincePing.start();
    d->watchdog.start();
  }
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
  d->notify("STOPPING=1");
  d->enter(servicestatus::Phase::Stopping);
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
  ServiceControl manager(QString::fromLatin1(kWindowsServiceName));
  std::unique_ptr<StopRequest> requests;
  std::unique_ptr<EventLog> events;
  // The log outlives this function, the Event Log does not: what the log still holds goes out
  // once the service is gone, and nothing is told to the closed Event Log after.
  const auto unsink = qScopeGuard([&] {
    if (events) {
      log.flush();
      log.setSink(nullptr, Log::Format::Plain);
    }
  });
  Service service(log, options);
  int code = Service::Stopped;
  const auto stop = [&service](const QString& why) { service.stop(why); };
  if (manager.active()) {
    // No console, no standard error: the Event Log keeps the lines, with their level and time.
    events = std::make_unique<EventLog>(QString::fromLatin1(kWindowsServiceName));
    EventLog* sink = events.get();
    log.setSink(
        [sink](Level level, const QString& line) {
          sink->write(level == Level::Error  ? EventLog::Type::Error
                      : level == Level::Warn ? EventLog::Type::Warning
                                             : EventLog::Type::Information,
                      line);
        },
        Log::Format::Plain);
    QObject::connect(&manager, &ServiceControl::requested, &service, stop);
    service.phaseChanged = [&manager](servicestatus::Phase phase) { manager.report(phase); };
  } else {
    requests = std::make_unique<StopRequest>();
    QObject::connect(requests.get(), &StopRequest::requested, &service, stop);
  }
  QObject::connect(&service, &Service::finished, &service, [&code](int c) {
    code = c;
    QCoreApplication::exit(c);
  });
  service.start();
  QCoreApplication::exec();
  manager.finish(code);
  return code;
}

}  // namespace console
