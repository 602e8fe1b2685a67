/*
 * Forwards each public command and setter to the private Impl built in the constructor over the
 * data module and operator, so the header keeps the scan state hidden.
 */
#include "sending/TSender.h"

#include <QDir>

#include "platform/AppPaths.h"
#include "sending/SenderImpl.h"

TSender::TSender(TFDM& dm, Operator& op, QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>(dm, op)) {
  TimerSMS.setInterval(5000);  // until the first show sets the configured period
  // The lambda asks dm for its connection at each use instead of holding one, and it captures dm
  // by reference, so dm must outlive this object.
  d->statusRows.setConnection([&dm] { return dm.DB(); });
}

TSender::~TSender() = default;

QString TSender::outboxPath() {
  return QDir(AppPaths::executableDir()).filePath(QStringLiteral("Ulakhan.Outbox.db"));
}

HttpClient& TSender::ht() { return d->ht; }
void TSender::setRowPauseMs(int ms) { d->rowPauseOverride = ms < 0 ? -1 : ms; }
int TSender::rowPauseMs() const { return d->rowPause(); }
bool TSender::busy() const { return d->running > 0; }

void TSender::requestStop() {
  d->stopRequested = true;
  TimerSMS.stop();
}
void TSender::setFormPostTimeoutMs(int ms) { d->formPostTimeoutMs = ms; }
void TSender::setHistoryPatience(const SendHistory::Patience& patience) { d->historyFile().setPatience(patience); }

QString TSender::URLPostSMS(const QList<HttpClient::Field>& Parameters) {
  return d->urlPostSMS(Parameters);
}

void TSender::SQLCheck() { ::SQLCheck(d->dm); }
