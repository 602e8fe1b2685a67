/*
 * Carries the send path's window calls into the log: status texts lose their leading date and time
 * and are logged as information, each message outcome becomes one line whose level depends on its
 * kind, and boxes become warnings or errors. The last status and progress texts are held, so
 * statusChanged fires only on a change and a repeated progress text is logged once. pause waits in
 * a local event loop that stop() quits, so a stop is seen between rows.
 */
#include "console/ConsoleOperator.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "data/Utils.h"
#include "platform/Clock.h"
#include "sending/SendRules.h"

namespace console {

QString statusWithoutTime(const QString& text, const QDateTime& now) {
  // The second before is tried too, for a text stamped just before now's second began; the first
  // stamp that matches is cut, with a following ":" and spaces.
  for (const QDateTime& at : {now, now.addSecs(-1)}) {
    const QString stamp = dateTimeText(at);
    if (!text.startsWith(stamp))
      continue;
    QString rest = text.mid(stamp.size()).trimmed();
    if (rest.startsWith(u':'))
      rest = rest.mid(1).trimmed();
    return rest;
  }
  return text;
}

QString maskedPhone(const QString& phone) { return sendrules::maskedPhone(phone); }

QString messageEventText(const MessageEvent& e) {
  using Kind = MessageEvent::Kind;
  const QString what = [&] {
    switch (e.kind) {
      case Kind::Sent: return QStringLiteral("Gönderildi");
      case Kind::Refused: return QStringLiteral("Sağlayıcı reddetti");
      case Kind::Resent: return QStringLiteral("Yeniden gönderildi (önceki gönderimin sonucu bilinmiyordu)");
      case Kind::HeldBack: return QStringLiteral("Bekletiliyor, kendiliğinden yeniden gönderilmeyecek");
      case Kind::Skipped: return QStringLiteral("Gönderilemez, atlandı");
    }
    return QString();
  }();
  QString text = what + QStringLiteral(": anahtar ") + e.key + QStringLiteral(", tel ") + maskedPhone(e.phone);
  if (!e.provider.isEmpty())
    text += QStringLiteral(", ") + e.provider;
  if (!e.detail.isEmpty())
    text += (e.kind == Kind::Refused ? QStringLiteral(", yanıt: ") : QStringLiteral(": ")) + e.detail;
  return text;
}

ConsoleOperator::ConsoleOperator(Log& log, QObject* parent) : QObject(parent), m_log(log) {}

void ConsoleOperator::setStatusText(const QString& text) {
  // Every status text is logged, even an unchanged one, since the log itself folds repeats;
  // listeners hear only changes.
  const QString plain = statusWithoutTime(text, Clock::now());
  m_log.info(plain);
  if (plain != m_status) {
    m_status = plain;
    if (statusChanged)
      statusChanged(plain);
  }
}

void ConsoleOperator::historyTrouble(const QString& text) {
  if (text.isEmpty())
    m_log.info(QStringLiteral("Gönderim geçmişi yeniden yazılıyor."));
  else
    m_log.warn(text);
}

void ConsoleOperator::messageEvent(const MessageEvent& e) {
  // A resend may have reached the phone twice: worth a look, as a refusal is.
  m_log.write(e.kind == MessageEvent::Kind::Sent ? Level::Info : Level::Warn, messageEventText(e));
}

void ConsoleOperator::batchProgress(const BatchProgress& p) {
  // A finished batch, or one nobody listens to, leaves m_status as it was.
  if (p.done || !statusChanged)
    return;
  const QString text = QStringLiteral("Gönderiliyor: ") + batchprogress::text(p);
  // Holding the progress text here makes the next status text differ from m_status, so it reaches
  // statusChanged even when it equals the text before the batch.
  m_status = text;
  statusChanged(text);
}

void ConsoleOperator::setProgress(bool, const QString& text) {
  // marquee plays no part; only a new text is logged.
  if (text == m_progress)
    return;
  m_progress = text;
  m_log.info(text);
}

void ConsoleOperator::showMessage(const QString& text) { m_log.error(text); }

void ConsoleOperator::processEvents() { QCoreApplication::processEvents(); }

void ConsoleOperator::pause(int ms) {
  // rowDone is told before any wait, even for zero milliseconds or a released toggle.
  if (rowDone)
    rowDone();
  // With the toggle released no wait is made, so a stopped pass is not slowed down.
  if (ms <= 0 || !m_down)
    return;
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  // Kept so that stop(), called from a handler run inside this loop, can end the wait at once.
  m_pause = &loop;
  loop.exec();
  m_pause = nullptr;
}

void ConsoleOperator::stop() {
  m_down = false;
  if (m_pause)
    m_pause->quit();
}

void ConsolePrompts::showMessage(const QString& text) { m_log.warn(text); }
void ConsolePrompts::showError(const QString& text) { m_log.error(errorBoxText(text)); }
bool ConsolePrompts::askYesNo(const QString& question) {
  // Nobody can answer, so the question is logged with its answer and No is returned.
  m_log.warn(question + QStringLiteral(" (Hayır)"));
  return false;
}

}  // namespace console
