#pragma once
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

namespace console {

enum class Level { Info, Warn, Error };

// The headless program's log: one line per event. On a terminal or in a file a line is
// "2026-12-15T08:30:58+03:00 LEVEL text" (ISO 8601, the zone's offset included), the time read
// from the program's clock. Into systemd's journal it is "<N>LEVEL text": the sd-daemon
// priority prefix (<3> error, <4> warning, <6> information), which the journal turns into the
// entry's priority, and no time of its own, as the journal keeps one. Line breaks inside a text
// become " | ", so an event never spans two lines.
//
// Repetitions are held back and counted, as syslog does, for a repeated line and for a
// repeated cycle of up to kMaxCycle lines (an error and the pass's total after it, scan after
// scan): the count is written when something else comes, at flush(), and every ten minutes
// while the repetition lasts. Lines of a cycle that was broken part-way are written then, each
// with its own time.
class Log {
 public:
  // Plain: the text alone, for a log that keeps its own time and level (the Windows Event Log).
  enum class Format { Stamped, Journal, Plain };
  using Sink = std::function<void(const QString& line)>;
  // Told each line with its level.
  using LevelSink = std::function<void(Level level, const QString& line)>;
  static constexpr int kMaxCycle = 4;

  // Writes to standard error, in the journal's form when standard error is the journal
  // (JOURNAL_STREAM names it).
  Log();
  explicit Log(Sink sink, Format format = Format::Stamped);
  ~Log();

  // From now on lines go to sink, in format; what is held back goes with them.
  void setSink(LevelSink sink, Format format);

  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  void write(Level level, const QString& text);
  void info(const QString& text) { write(Level::Info, text); }
  void warn(const QString& text) { write(Level::Warn, text); }
  void error(const QString& text) { write(Level::Error, text); }

  // Writes what is held back: the count of repetitions, the lines of a broken cycle.
  void flush();

  Format format() const { return m_format; }

  // One line as written (without its line end).
  static QString line(Level level, const QString& text, const QDateTime& at,
                      Format format = Format::Stamped);

 private:
  struct Entry {
    Level level;
    QString text;
    QDateTime at;
    bool operator==(const Entry& o) const { return level == o.level && text == o.text; }
  };
  void emitEntry(const Entry& e);
  void writeCount();

  LevelSink m_sink;
  Format m_format = Format::Stamped;
  QList<Entry> m_recent;   // the last lines written, newest last (at most 2 * kMaxCycle)
  QList<Entry> m_cycle;    // the repeating lines while a repetition lasts
  QList<Entry> m_partial;  // lines of the cycle seen since its last complete turn, held back
  int m_repeats = 0;       // complete turns held back since the last count written
  QDateTime m_countSince;
};

}  // namespace console
