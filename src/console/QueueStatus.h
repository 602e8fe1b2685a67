#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

#include "data/SqlDialect.h"
#include "sending/SendRules.h"

class TFDM;

namespace console {

// What --status reports about the queue table of the settings.
struct QueueCounts {
  qint64 unsent = 0;
  // Rows marked sent whose date column lies in today.
  qint64 sentToday = 0;
  // Of those, rows the provider refused: its answer gave no message id. Empty for providers
  // that never store an id (FigenSoft, HTTP POST), whose refusals cannot be told from the row.
  std::optional<qint64> refusedToday;
  // Date of the oldest unsent row; empty when nothing is unsent or no date is stored.
  std::optional<QDateTime> oldestUnsent;
};

// The statements behind the counts, per dialect. Table and columns come from the settings as
// written; "today" is bound as two values (start of today, start of tomorrow).
namespace statussql {
QString unsent(SqlDialect::Kind kind, const QString& table, const QString& flag);
QString sentBetween(SqlDialect::Kind kind, const QString& table, const QString& flag, const QString& date);
QString refusedBetween(SqlDialect::Kind kind, const QString& table, const QString& flag, const QString& date);
QString oldestUnsent(SqlDialect::Kind kind, const QString& table, const QString& flag, const QString& date);
}  // namespace statussql

// Reads the counts on dm's connection, with dm's held settings. Raises EDatabaseError naming
// the statement's fault.
QueueCounts readQueueCounts(TFDM& dm, sendrules::SendProvider provider, const QDateTime& now);

// "3 gün 4 sa", "2 sa 5 dk", "12 dk 3 sn", "40 sn".
QString ageText(qint64 seconds);

// The report, one line per figure.
QStringList queueStatusLines(const TFDM& dm, const QueueCounts& counts, const QDateTime& now);

}  // namespace console
