#include "data/QueueLock.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include "data/EException.h"
#include "data/SqlError.h"
#include "data/SqlStatement.h"
#include "data/TFDM.h"
#include "platform/DatabaseFileLock.h"

struct QueueLock::Impl {
  TFDM& dm;
  int depth = 0;
  QString resource;                // SQL Server: the resource held
  std::unique_ptr<DatabaseFileLock> file;  // SQLite: the database file's lock
  bool fileHeld = false;

  explicit Impl(TFDM& d) : dm(d) {}

  bool acquire() {
    const QString name = resourceName(dm.SMSTable);
    if (dm.dialect() == SqlDialect::Kind::SqlServer) {
      const QList<QVariantList> r = dm.select(sqlServerAcquireText(), {name});
      // 0 granted, 1 granted after a wait; negative: held by another session (-1 on SQL
      // Server, -999 on a T-SQL engine that reports the conflict as an error), or refused.
      if (r.isEmpty() || r.first().value(0).toInt() < 0) {
        // Babelfish 4.2 keeps the warning of every refused application lock on the session,
        // and the fifth brings the whole server down: a copy that waits for the queue asks
        // from a fresh session each time.
        if (dm.serverIsBabelfish())
          dm.dropConnection();
        return false;
      }
      resource = name;
      return true;
    }
    const QString path = dm.DB().databaseName();
    // Locked and unlocked per pass; a holder that dies leaves nothing to clean up.
    if (!file || file->databaseFile() != path || file->slotName() != name)
      file = std::make_unique<DatabaseFileLock>(path, name);
    try {
      fileHeld = file->tryLock();
    } catch (const std::exception& e) {
      throw EDatabaseError(QStringLiteral("Gönderim kilidi alınamadı: ") + QString::fromUtf8(e.what()));
    }
    return fileHeld;
  }

  void drop() {
    if (file && fileHeld) {
      file->unlock();
      fileHeld = false;
    }
    if (!resource.isEmpty()) {
      // The server drops it with the session anyway; a failure here changes nothing.
      try {
        dm.exec(sqlServerReleaseText(), {resource});
      } catch (const std::exception&) {
      }
      resource.clear();
    }
  }
};

QueueLock::QueueLock(TFDM& dm) : d(std::make_unique<Impl>(dm)) {}

QueueLock::~QueueLock() {
  if (d->depth > 0) d->drop();
}

bool QueueLock::tryAcquire() {
  if (d->depth > 0) {
    ++d->depth;
    return true;
  }
  if (!d->acquire()) return false;
  d->depth = 1;
  return true;
}

void QueueLock::release() {
  if (d->depth == 0) return;
  if (--d->depth == 0) d->drop();
}

bool QueueLock::held() const { return d->depth > 0; }

bool QueueLock::stillHeld() const {
  if (d->depth == 0)
    return false;
  return !d->file || !d->fileHeld || d->file->stillHeld();
}

QString QueueLock::sqlServerAcquireText() {
  return QStringLiteral(
      "SET NOCOUNT ON; DECLARE @r int; EXEC @r = sp_getapplock @Resource = ?, "
      "@LockMode = 'Exclusive', @LockOwner = 'Session', @LockTimeout = 0; SELECT @r");
}

QString QueueLock::sqlServerReleaseText() {
  return QStringLiteral("EXEC sp_releaseapplock @Resource = ?, @LockOwner = 'Session'");
}

QString QueueLock::resourceName(const QString& table) {
  return QStringLiteral("Ulakhan-") + table.toUpper();
}
