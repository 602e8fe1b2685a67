#pragma once
#include <QDateTime>
#include <QString>
#include <functional>

namespace console {

enum class Level { Info, Warn, Error };

// The headless program's log: one line per event, "yyyy-MM-dd HH:mm:ss LEVEL text", the time
// read from the program's clock. Line breaks inside a text become " | ", so an event never
// spans two lines. A line that repeats the previous one exactly is held back and counted, as
// syslog does: the count is written when another line comes, at flush(), and every ten
// minutes while the repetition lasts, so an idle scan leaves one line per ten minutes.
class Log {
 public:
  using Sink = std::function<void(const QString& line)>;

  // Writes to standard error.
  Log();
  explicit Log(Sink sink);
  ~Log();

  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  void write(Level level, const QString& text);
  void info(const QString& text) { write(Level::Info, text); }
  void warn(const QString& text) { write(Level::Warn, text); }
  void error(const QString& text) { write(Level::Error, text); }

  // Writes the count of held-back repetitions, if any.
  void flush();

  // One line as written (without its line end).
  static QString line(Level level, const QString& text, const QDateTime& at);

 private:
  void emitLine(Level level, const QString& text);

  Sink m_sink;
  Level m_lastLevel = Level::Info;
  QString m_lastText;
  int m_repeats = 0;
  QDateTime m_repeatsSince;
};

}  // namespace console
