#include "platform/DatabaseFileLock.h"

#include <QFileInfo>

#include "platform/FileLock.h"

namespace {

// Beside the database, named after its resolved path (letter case folded), so every spelling
// of the path shares one lock file.
QString lockFileOf(const QString& databaseFile, const QString& slot) {
  const QFileInfo db(databaseFile);
  QString file = db.canonicalFilePath();
  if (file.isEmpty())
    file = db.absoluteFilePath();
  file = file.toLower();
  QString safe = slot;
  for (QChar& c : safe)
    if (!c.isLetterOrNumber() && c != u'-' && c != u'_') c = u'_';
  return file + QStringLiteral(".") + safe + QStringLiteral(".lock");
}

}  // namespace

struct DatabaseFileLock::Impl {
  QString path, slot;
  std::unique_ptr<FileLock> file;
};

DatabaseFileLock::DatabaseFileLock(const QString& databaseFile, const QString& slotName)
    : d(std::make_unique<Impl>()) {
  d->path = databaseFile;
  d->slot = slotName;
  d->file = std::make_unique<FileLock>(lockFileOf(databaseFile, slotName));
}

DatabaseFileLock::~DatabaseFileLock() = default;

bool DatabaseFileLock::tryLock() { return d->file->tryLock(); }
void DatabaseFileLock::unlock() { d->file->unlock(); }
bool DatabaseFileLock::stillHeld() const { return d->file->stillHeld(); }
QString DatabaseFileLock::databaseFile() const { return d->path; }
QString DatabaseFileLock::slotName() const { return d->slot; }
