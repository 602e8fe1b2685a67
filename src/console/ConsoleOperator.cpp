#include "console/ConsoleOperator.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "data/Utils.h"
#include "platform/Clock.h"

namespace console {

QString statusWithoutTime(const QString& text, const QDateTime& now) {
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

ConsoleOperator::ConsoleOperator(Log& log, QObject* parent) : QObject(parent), m_log(log) {}

void ConsoleOperator::setStatusText(const QString& text) {
  m_log.info(statusWithoutTime(text, Clock::now()));
}

void ConsoleOperator::setProgress(bool, const QString& text) {
  if (text == m_progress)
    return;
  m_progress = text;
  m_log.info(text);
}

void ConsoleOperator::showMessage(const QString& text) { m_log.error(text); }

void ConsoleOperator::processEvents() { QCoreApplication::processEvents(); }

void ConsoleOperator::pause(int ms) {
  if (ms <= 0 || !m_down)
    return;
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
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
  m_log.warn(question + QStringLiteral(" (Hayır)"));
  return false;
}

}  // namespace console
