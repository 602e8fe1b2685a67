/*
 * Formats a send pass's progress as Turkish text, estimates the time left from the pace of recent
 * rows, and passes progress to an outside status command through a small JSON file beside the
 * program. The sending side calls Estimator::rowDone after each row, asks secondsLeft, and calls
 * writeRecord, then removeRecord when the batch ends. The reader, readRecord, ignores a record
 * written more than kFreshSeconds from now.
 */
#include "sending/BatchProgress.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include "platform/AppPaths.h"

namespace batchprogress {

namespace {
constexpr int kWindow = 100;
constexpr qint64 kFreshSeconds = 10;
}  // namespace

QString durationText(qint64 seconds) {
  if (seconds < 0)
    seconds = 0;
  // Example: 90061 s gives 1 day, 1 h, 1 min and 1 s, so the text is "1 gün 1 sa"; smaller units
  // are dropped once a larger one is shown.
  const qint64 days = seconds / 86400, hours = seconds / 3600 % 24, minutes = seconds / 60 % 60,
               secs = seconds % 60;
  if (days > 0)
    return QStringLiteral("%1 gün %2 sa").arg(days).arg(hours);
  if (hours > 0)
    return QStringLiteral("%1 sa %2 dk").arg(hours).arg(minutes);
  if (minutes > 0)
    return QStringLiteral("%1 dk %2 sn").arg(minutes).arg(secs);
  return QStringLiteral("%1 sn").arg(secs);
}

QString text(const BatchProgress& p) {
  QString t = QStringLiteral("%1 gönderildi / %2 kalan").arg(p.sent).arg(p.remaining);
  if (p.done)
    return t;
  return t + (p.secondsLeft ? QStringLiteral(", tahmini kalan süre ") + durationText(*p.secondsLeft)
                            : QStringLiteral(", kalan süre hesaplanıyor"));
}

Estimator::Estimator() { m_clock.start(); }

void Estimator::rowDone() {
  m_doneAt.append(m_clock.elapsed());
  if (m_doneAt.size() > kWindow)
    m_doneAt.removeFirst();
}

std::optional<qint64> Estimator::secondsLeft(int remaining) const {
  if (m_doneAt.size() < 3)
    return std::nullopt;
  // The pace is the span from the oldest to the newest stamp divided by the gaps between them.
  // Stamps 0, 1000 and 2000 ms give 1000 ms per row.
  const double perRowMs = double(m_doneAt.last() - m_doneAt.first()) / double(m_doneAt.size() - 1);
  // Adding 0.999 rounds fractions up, so 4.2 s shows as 5. A negative remaining counts as zero.
  return qint64(perRowMs * std::max(remaining, 0) / 1000.0 + 0.999);
}

QString recordPath() {
  return QDir(AppPaths::executableDir()).filePath(QStringLiteral("Ulakhan.Progress"));
}

void writeRecord(const QString& path, const BatchProgress& p, int held, const QDateTime& now) {
  QJsonObject o{{QStringLiteral("sent"), p.sent},
                {QStringLiteral("remaining"), p.remaining},
                {QStringLiteral("held"), held},
                {QStringLiteral("written"), now.toUTC().toString(Qt::ISODateWithMs)}};
  if (p.secondsLeft)
    o.insert(QStringLiteral("secondsLeft"), double(*p.secondsLeft));
  // Whole or not at all: a reader never sees half a record. Losing it costs nothing but the
  // line in --status, so a failure is not an error of the pass.
  QSaveFile f(path);
  if (f.open(QIODevice::WriteOnly)) {
    f.write(QJsonDocument(o).toJson(QJsonDocument::Compact));
    f.commit();
  }
}

void removeRecord(const QString& path) { QFile::remove(path); }

std::optional<Record> readRecord(const QString& path, const QDateTime& now) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    return std::nullopt;
  // Unparsable or truncated JSON yields an empty object, so "written" is invalid and the record is
  // rejected below.
  const QJsonObject o = QJsonDocument::fromJson(f.read(4096)).object();
  Record r;
  r.written = QDateTime::fromString(o.value(QStringLiteral("written")).toString(), Qt::ISODateWithMs);
  if (!r.written.isValid() || std::abs(r.written.secsTo(now)) > kFreshSeconds)
    return std::nullopt;
  r.progress.sent = o.value(QStringLiteral("sent")).toInt();
  r.progress.remaining = o.value(QStringLiteral("remaining")).toInt();
  // A record without "held" reads as -1, meaning not counted.
  r.held = o.value(QStringLiteral("held")).toInt(-1);
  if (o.contains(QStringLiteral("secondsLeft")))
    r.progress.secondsLeft = qint64(o.value(QStringLiteral("secondsLeft")).toDouble());
  return r;
}

}  // namespace batchprogress
