#include "console/ConsoleLog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/Clock.h"
#include "platform/JournalStream.h"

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

// sd-daemon(3): LOG_ERR, LOG_WARNING, LOG_INFO.
const char* journalPrefix(Level level) {
  switch (level) {
    case Level::Info: return "<6>";
    case Level::Warn: return "<4>";
    case Level::Error: return "<3>";
  }
  return "<6>";
}

// ISO 8601 with the offset the clock's time has ("+03:00"; "+00:00" for UTC), so lines from
// servers in different zones, or either side of a clock change, read the same.
QString isoTime(const QDateTime& at) {
  const int offset = at.offsetFromUtc();
  const int minutes = std::abs(offset) / 60;
  return at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + (offset < 0 ? u'-' : u'+') +
         QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

void toStandardError(const QString& line) {
  const QByteArray bytes = line.toUtf8() + '\n';
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
  std::fflush(stderr);
}
}  // namespace

Log::Log()
    : m_sink([](Level, const QString& line) { toStandardError(line); }),
      m_format(journalstream::standardErrorIsJournal() ? Format::Journal : Format::Stamped) {}
Log::Log(Sink sink, Format format) : m_format(format) {
  if (sink)
    m_sink = [sink = std::move(sink)](Level, const QString& line) { sink(line); };
}
Log::~Log() { flush(); }

void Log::setSink(LevelSink sink, Format format) {
  m_sink = std::move(sink);
  m_format = format;
}

QString Log::line(Level level, const QString& text, const QDateTime& at, Format format) {
  QString flat = text;
  flat.replace(QLatin1String("\r\n"), QLatin1String(" | "));
  flat.replace(QLatin1Char('\n'), QLatin1String(" | "));
  flat.replace(QLatin1Char('\r'), QLatin1String(" | "));
  if (format == Format::Journal)
    return QLatin1String(journalPrefix(level)) + QLatin1String(levelName(level)) + u' ' + flat;
  if (format == Format::Plain)
    return flat;
  return isoTime(at) + u' ' + QLatin1String(levelName(level)) + u' ' + flat;
}

void Log::emitEntry(const Entry& e) {
  m_recent.append(e);
  if (m_recent.size() > 2 * kMaxCycle)
    m_recent.removeFirst();
  if (m_sink)
    m_sink(e.level, line(e.level, e.text, e.at, m_format));
}

void Log::writeCount() {
  if (m_repeats == 0)
    return;
  // At the cycle's gravest level, so that a repeating error still shows among errors.
  Level level = Level::Info;
  for (const Entry& e : m_cycle)
    level = std::max(level, e.level);
  const QString text = m_cycle.size() == 1
                           ? QStringLiteral("(önceki satır %1 kez daha yinelendi)").arg(m_repeats)
                           : QStringLiteral("(önceki %1 satır %2 kez daha yinelendi)").arg(m_cycle.size()).arg(m_repeats);
  m_repeats = 0;
  if (m_sink)
    m_sink(level, line(level, text, Clock::now(), m_format));
}

void Log::flush() {
  writeCount();
  const QList<Entry> partial = std::exchange(m_partial, {});
  m_cycle.clear();
  for (const Entry& e : partial)
    emitEntry(e);
}

void Log::write(Level level, const QString& text) {
  const Entry e{level, text, Clock::now()};
  if (!m_cycle.isEmpty()) {
    if (e == m_cycle[m_partial.size()]) {
      m_partial.append(e);
      if (m_partial.size() == m_cycle.size()) {
        if (m_repeats == 0)
          m_countSince = m_partial.first().at;
        ++m_repeats;
        m_partial.clear();
        if (m_countSince.secsTo(e.at) >= kRepeatReportSecs)
          writeCount();
      }
      return;
    }
    flush();
  }
  // The newest L lines written come round again when this line starts them anew; the shortest
  // such cycle is taken. It is held back from here on, and written out if it breaks.
  for (int length = 1; length <= kMaxCycle && length <= m_recent.size(); ++length) {
    if (!(m_recent[m_recent.size() - length] == e))
      continue;
    m_cycle = m_recent.mid(m_recent.size() - length);
    m_partial = {e};
    if (length == 1) {
      m_partial.clear();
      m_repeats = 1;
      m_countSince = e.at;
    }
    return;
  }
  emitEntry(e);
}

}  // namespace console
