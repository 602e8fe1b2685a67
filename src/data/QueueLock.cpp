#include "data/QueueLock.h"

#include <QFileInfo>
#include <QLockFile>
#include <QSqlError>
#include <QSqlQuery>

#include "data/EException.h"
#include "data/SqlError.h"
#include "data/TFDM.h"

struct QueueLock::Impl {
  TFDM& dm;
  int depth = 0;
  QString resource;                 // SQL Server: the resource held
  std::unique_ptr<QLockFile> file;  // SQLite: the lock file held

  explicit Impl(TFDM& d) : dm(d) {}

  bool acquire() {
    const QString name = resourceName(dm.SMSTable);
    if (dm.dialect() == SqlDialect::Kind::SqlServer) {
      QSqlQuery q(dm.DB());
      if (!q.prepare(sqlServerAcquireText())) raiseSqlError(q.lastError());
      q.addBindValue(name);
      if (!q.exec()) raiseSqlError(q.lastError());
      // 0 granted, 1 granted after a wait; negative: held by another session (or refused).
      if (!q.next() || q.value(0).toInt() < 0) return false;
      resource = name;
      return true;
    }
    const QFileInfo db(dm.DB().databaseName());
    QString safe = name;
    for (QChar& c : safe)
      if (!c.isLetterOrNumber() && c != u'-' && c != u'_') c = u'_';
    auto lock = std::make_unique<QLockFile>(db.absoluteFilePath() + QStringLiteral(".") + safe +
                                            QStringLiteral(".lock"));
    // Never stale by age: a long batch holds it for minutes. A holder that died is found
    // out by its process id and the lock taken over.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
      if (lock->error() == QLockFile::LockFailedError) return false;
      throw EDatabaseError(QStringLiteral("Gönderim kilidi alınamadı: ") + lock->fileName());
    }
    file = std::move(lock);
    return true;
  }

  void drop() {
    if (file) {
      file->unlock();
      file.reset();
    }
    if (!resource.isEmpty()) {
      // The server drops it with the session anyway; a failure here changes nothing.
      try {
        QSqlQuery q(dm.DB());
        if (q.prepare(sqlServerReleaseText())) {
          q.addBindValue(resource);
          q.exec();
        }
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
