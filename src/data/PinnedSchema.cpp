#include "data/PinnedSchema.h"

#include <QSqlError>
#include <QSqlQuery>

#include "data/SqlError.h"

namespace {
const QString kSavepoint = QStringLiteral("ulakhan_read");
}  // namespace

PinnedSchema::PinnedSchema(const QSqlDatabase& db) : m_db(db) {
  if (db.driverName() != QLatin1String("QSQLITE"))
    return;
  QSqlQuery q(m_db);
  if (!q.exec(QStringLiteral("SAVEPOINT ") + kSavepoint))
    raiseSqlError(q.lastError());
  m_open = true;
  // The first read takes the snapshot and, if the layout changed, loads the new one; its one
  // column is the same under either layout.
  if (!q.exec(QStringLiteral("SELECT 1 FROM sqlite_master LIMIT 1"))) {
    const QSqlError err = q.lastError();
    q.finish();
    release();
    raiseSqlError(err);
  }
  q.finish();
}

PinnedSchema::~PinnedSchema() {
  if (m_open)
    end();
}

void PinnedSchema::release() {
  if (!m_open)
    return;
  const QSqlError err = end();
  if (err.isValid())
    raiseSqlError(err);
}

QSqlError PinnedSchema::end() {
  m_open = false;
  QSqlQuery q(m_db);
  if (q.exec(QStringLiteral("RELEASE ") + kSavepoint))
    return QSqlError();
  // Nothing was written under the savepoint; an end that fails must still not leave the
  // connection inside a transaction that would swallow later writes.
  const QSqlError err = q.lastError();
  q.exec(QStringLiteral("ROLLBACK TO ") + kSavepoint);
  q.exec(QStringLiteral("RELEASE ") + kSavepoint);
  return err;
}
