#include "data/QueueLock.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include "data/EException.h"
#include "data/SqlError.h"
#include "data/SqlStatement.h"
#include "data/TFDM.h"
#include "platform/FileLock.h"

struct QueueLock::Impl {
  TFDM& dm;
  int depth = 0;
  QString resource;                // SQL Server: the resource held
  std::unique_ptr<FileLock> file;  // SQLite: the lock file, open for the run
  bool fileHeld = false;

  explicit Impl(TFDM& d) : dm(d) {}

  bool acquire() {
    const QString name = resourceName(dm.SMSTable);
    if (dm.dialect() == SqlDialect::Kind::SqlServer) {
      const QList<QVariantList> r = dm.select(sqlServerAcquireText(), {name});
      // 0 granted, 1 granted after a wait; negative: held by another session (-1 on SQL
      // Server, -999 on a T-SQL engine that reports the conflict as an error), or refused.
      if (r.isEmpty() || r.first().value(0).toInt() < 0) return false;
      resource = name;
      return true;
    }
    const QString path = sqliteLockPath(dm.DB().databaseName(), dm.SMSTable);
    // One open file for the run, locked and unlocked per pass: no file is made or removed
    // at every tick, and a holder that dies leaves nothing to clean up.
    if (!file || file->path() != path)
      file = std::make_unique<FileLock>(path);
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

QString QueueLock::sqliteLockPath(const QString& databaseFile, const QString& table) {
  // One lock file for one database file, however its path is written: links, "..", a
  // relative path and, on Windows, letter case all lead to the same name.
  const QFileInfo db(databaseFile);
  QString file = db.canonicalFilePath();
  if (file.isEmpty())
    file = db.absoluteFilePath();
#ifdef Q_OS_WIN
  file = file.toLower();
#endif
  QString safe = resourceName(table);
  for (QChar& c : safe)
    if (!c.isLetterOrNumber() && c != u'-' && c != u'_') c = u'_';
  return file + QStringLiteral(".") + safe + QStringLiteral(".lock");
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
