/*
 * Implements the shared test helpers. ScopedExeDir swaps AppPaths' executable folder for a
 * temporary one. RecordingPrompts installs itself as the prompt handler and answers from a queue.
 * There are small file readers and writers, and one-shot SQLite connections under fixed names.
 * turkishLocaleDir builds a Turkish C locale once per process. Each SQLite helper opens its
 * connection in an inner block, so every QSqlDatabase and QSqlQuery handle is gone before
 * removeDatabase runs, which Qt needs to drop a named connection without a still-in-use warning.
 */
#include "support/TestEnv.h"

#include <QFileInfo>
#include <QProcess>

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

#include "platform/AppPaths.h"

// The override lasts for the object's life; the destructor clears it by passing an empty string.
ScopedExeDir::ScopedExeDir() { AppPaths::setExecutableDirOverride(m_dir.path()); }
ScopedExeDir::~ScopedExeDir() { AppPaths::setExecutableDirOverride(QString()); }

RecordingPrompts::RecordingPrompts() { prompts::install(this); }
RecordingPrompts::~RecordingPrompts() { prompts::install(nullptr); }

// Every question is recorded before it is answered. Answers are taken front first, so a queue of
// {true, false} answers Yes and then No, and a third question gets No.
bool RecordingPrompts::askYesNo(const QString& question) {
  questions << question;
  if (answers.empty())
    return false;
  bool a = answers.front();
  answers.pop_front();
  return a;
}

// A file that cannot be opened gives an empty array, the same result as an empty file.
QByteArray readFileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString readTextFile(const QString& path) { return QString::fromUtf8(readFileBytes(path)); }

// Truncate replaces any earlier content; if the open fails, nothing is written and nothing is
// reported.
void writeTextFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
    f.write(bytes);
}

void runAsOtherProgram(const QString& dbFile, const QStringList& statements) {
  // Because the connection name is fixed, only one call can run at a time; removing it at the end
  // lets the next call add it again.
  const QString name = QStringLiteral("other-program");
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(dbFile);
    if (!db.open()) {
      ADD_FAILURE() << db.lastError().text().toStdString();
    } else {
      // All statements run in one transaction, which is committed whatever their results; a
      // failure shows only through EXPECT_TRUE.
      db.transaction();
      QSqlQuery q(db);
      for (const QString& sql : statements)
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
      // finish releases the active statement before the commit and close.
      q.finish();
      db.commit();
      db.close();
    }
  }
  QSqlDatabase::removeDatabase(name);
}

QList<QVariantList> rowsOfFile(const QString& dbFile, const QString& sql) {
  const QString name = QStringLiteral("rows-of-file");
  QList<QVariantList> out;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(dbFile);
    if (!db.open()) {
      ADD_FAILURE() << db.lastError().text().toStdString();
    } else {
      QSqlQuery q(db);
      q.exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"));
      EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
      while (q.next()) {
        QVariantList row;
        for (int i = 0; i < q.record().count(); ++i)
          row << q.value(i);
        out << row;
      }
      q.finish();
      db.close();
    }
  }
  QSqlDatabase::removeDatabase(name);
  return out;
}

void execOrFail(const QSqlDatabase& db, const QString& text, const QVariantList& binds) {
  QSqlQuery q(db);
  // ASSERT_TRUE in a void helper returns only from this helper, not from the calling test,
  // although the failure is still recorded.
  ASSERT_TRUE(q.prepare(text)) << q.lastError().text().toStdString() << "\n" << text.toStdString();
  for (const QVariant& v : binds)
    q.addBindValue(v);
  ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString() << "\n" << text.toStdString();
}

QString turkishLocaleDir(QString* why) {
  // Both statics are made on the first call and live until the process ends, so localedef runs at
  // most once and the folder stays valid for every later call.
  static QTemporaryDir dir;
  static QString error = []() -> QString {
#ifdef _WIN32
    return QStringLiteral("no localedef on Windows");
#else
    if (!dir.isValid())
      return QStringLiteral("no temporary folder");
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("localedef"),
            {QStringLiteral("-i"), QStringLiteral("tr_TR"), QStringLiteral("-f"), QStringLiteral("UTF-8"),
             dir.filePath(QStringLiteral("tr_TR.UTF-8"))});
    // Success needs localedef to finish within 60 seconds and LC_CTYPE to exist; the merged output
    // channel puts localedef's own messages into the reason.
    if (!p.waitForFinished(60000) || !QFileInfo::exists(dir.filePath(QStringLiteral("tr_TR.UTF-8/LC_CTYPE"))))
      return QStringLiteral("localedef -i tr_TR -f UTF-8 failed (package locales?): ") +
             QString::fromLocal8Bit(p.readAll()).trimmed();
    return QString();
#endif
  }();
  if (why)
    *why = error;
  // Whenever why is given it receives the reason, which is empty on success; the folder path is
  // returned only when there is no reason.
  return error.isEmpty() ? dir.path() : QString();
}
