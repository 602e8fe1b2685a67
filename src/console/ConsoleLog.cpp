#include "console/ConsoleLog.h"

#include <cstdio>

#include "platform/Clock.h"

namespace console {

namespace {
constexpr qint64 kRepeatReportSecs = 600;

const char* levelName(Level level) {
  switch (level) {
    case Level::Info: return "INFO ";
    case Level::Warn: return "WARN ";
    case Level::Error: return "ERROR";
  }
  return "INFO ";
}

void toStandardError(const QString& line) {
  const QByteArray bytes = line.toUtf8() + '\n';
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
  std::fflush(stderr);
}
}  // namespace

Log::Log() : m_sink(&toStandardError) {}
Log::Log(Sink sink) : m_sink(std::move(sink)) {}
Log::~Log() { flush(); }

QString Log::line(Level level, const QString& text, const QDateTime& at) {
  QString flat = text;
  flat.replace(QLatin1String("\r\n"), QLatin1String(" | "));
  flat.replace(QLatin1Char('\n'), QLatin1String(" | "));
  flat.replace(QLatin1Char('\r'), QLatin1String(" | "));
  return at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + u' ' + QLatin1String(levelName(level)) +
         u' ' + flat;
}

void Log::emitLine(Level level, const QString& text) {
  if (m_sink)
    m_sink(line(level, text, Clock::now()));
}

void Log::flush() {
  if (m_repeats == 0)
    return;
  const int n = m_repeats;
  m_repeats = 0;
  emitLine(m_lastLevel, QStringLiteral("(önceki satır %1 kez daha yinelendi)").arg(n));
}

void Log::write(Level level, const QString& text) {
  if (!m_lastText.isNull() && level == m_lastLevel && text == m_lastText) {
    if (m_repeats == 0)
      m_repeatsSince = Clock::now();
    ++m_repeats;
    if (m_repeatsSince.secsTo(Clock::now()) >= kRepeatReportSecs)
      flush();
    return;
  }
  flush();
  m_lastLevel = level;
  m_lastText = text;
  emitLine(level, text);
}

}  // namespace console
