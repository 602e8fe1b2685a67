#pragma once
#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <optional>

// How far a long send pass has come: shown in the status bar, the service's status line and
// by --status. Durations come from a monotonic clock, so a wall clock set back or forward
// during a batch changes no estimate and never gives a negative time.
struct BatchProgress {
  int sent = 0;       // rows marked sent so far in this batch
  int remaining = 0;  // rows still to go
  std::optional<qint64> secondsLeft;  // none until a few rows have shown the pace
  bool done = false;  // the batch has ended (told once)
};

namespace batchprogress {

// Batches above this many rows tell their progress.
constexpr int kShownAbove = 50;

// "1234 gönderildi / 8766 kalan, tahmini kalan süre 14 dk 36 sn".
QString text(const BatchProgress& p);
// "3 gün 4 sa", "2 sa 5 dk", "12 dk 3 sn", "40 sn"; negative counts as 0.
QString durationText(qint64 seconds);

// The time left from the pace of the last rows (up to 100 of them).
class Estimator {
 public:
  Estimator();
  void rowDone();
  std::optional<qint64> secondsLeft(int remaining) const;

 private:
  QElapsedTimer m_clock;
  QList<qint64> m_doneAt;  // monotonic ms of the last rows done
};

// The record a sending copy keeps beside the program while a long batch runs, for a command
// that looks from outside (--status). Written at most once a second, removed when the batch
// ends; one that was not renewed for a while is a dead copy's and counts for nothing.
struct Record {
  BatchProgress progress;
  int held = -1;  // messages held back, as the sender last counted them (-1: not counted)
  QDateTime written;
};
QString recordPath();
void writeRecord(const QString& path, const BatchProgress& p, int held, const QDateTime& now);
void removeRecord(const QString& path);
// The record when it was written within 10 s of now (either way: a clock set back makes a
// fresh record look written in the future); none otherwise.
std::optional<Record> readRecord(const QString& path, const QDateTime& now);

}  // namespace batchprogress
