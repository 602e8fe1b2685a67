/*
 * Provides test databases on two engines. SQLite uses a file in the program folder; T-SQL uses a
 * fresh database on an engine reached through ODBC, with host, port, login and password taken from
 * ULAKHAN_TSQL_* environment variables. Each TestDatabase takes a number from a shared counter
 * that names its Qt connections and, for T-SQL, its database. That database is created on
 * construction and dropped on destruction, under an optional lock shared between processes.
 * Queries go through the program's statement runner, and errors are reported as test failures
 * rather than thrown.
 */
#include "support/TestDatabase.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

#include "data/ConnectionString.h"
#include "data/SqlStatement.h"

namespace {

// Process-wide and atomic: database objects and admin calls draw unique numbers from it.
QAtomicInt g_counter;

QString env(const char* name) { return QString::fromLocal8Bit(qgetenv(name)); }

QString host() { return env("ULAKHAN_TSQL_HOST"); }
QString port() { return env("ULAKHAN_TSQL_PORT"); }
QString login() { return env("ULAKHAN_TSQL_LOGIN"); }
QString password() { return env("ULAKHAN_TSQL_PASSWORD"); }
// The driver by its registered name, as a hotel's machine has it (Debian's tdsodbc registers
// "FreeTDS"); the library's path where the name is not registered.
QString driver() {
  // Prefers the registered name, matched in any case. Otherwise it falls back to the variable; if
  // that is empty, engineUnavailable reports a missing driver.
  const QStringList installed = installedOdbcDrivers();
  if (installed.contains(QStringLiteral("FreeTDS"), Qt::CaseInsensitive))
    return QStringLiteral("FreeTDS");
  return env("ULAKHAN_TSQL_ODBC_DRIVER");
}

const char* kDsn = "UlakhanTest";

// A data source of this test process's own: the host and port of the engine, the database
// left to the connection string.
void ensureDataSource() {
  // The file is written once per process; later calls reuse it along with ODBCINI.
  static bool written = false;
  if (written)
    return;
  // The test process's own data source file, gone with the process.
  static QTemporaryDir folder;
  const QString file = folder.filePath(QStringLiteral("odbc.ini"));
  QFile f(file);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
    f.write(QStringLiteral("[%1]\nDriver = %2\nServer = %3\nPort = %4\nTDS_Version = 7.4\n")
                .arg(QLatin1String(kDsn), driver(), host(), port())
                .toUtf8());
  // ODBCINI points the driver manager at this file, so the DSN name in connection strings resolves
  // to the engine's host and port.
  qputenv("ODBCINI", QFile::encodeName(file));
  written = true;
}

QString adminOdbc(const QString& database) {
  // The closing ";" keeps the NUL Qt hands on out of the last value.
  return QStringLiteral("Driver=%1;Server=%2;Port=%3;Database=%4;UID=%5;PWD=%6;TDS_Version=7.4;")
      .arg(driver(), host(), port(), database, login(), odbcValue(password()));
}

// Runs statements on a session of its own; the first error fails the test and stops.
bool runOn(QSqlDatabase db, const QStringList& statements) {
  for (const QString& sql : statements) {
    // Each statement gets its own forward-only query. The empty loop reads past any further result
    // sets the batch produces before the next statement runs.
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql)) {
      ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
      return false;
    }
    while (q.nextResult()) {
    }
  }
  return true;
}

// CREATE and DROP DATABASE of two sessions at once may fail on the engine: they take turns
// under an application lock that every test process shares.
void underDatabaseLock(const QString& sql) {
  // A fresh connection name on each call, so admin calls never share a Qt connection.
  const QString name = QStringLiteral("ulakhan-test-admin-%1").arg(g_counter.fetchAndAddRelaxed(1));
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
    // Connects to master, because the target database does not exist yet or is about to be
    // dropped.
    db.setDatabaseName(adminOdbc(QStringLiteral("master")));
    if (!db.open()) {
      ADD_FAILURE() << "T-SQL engine: " << db.lastError().text().toStdString();
    } else {
      // With ULAKHAN_TSQL_DATABASE_LOCK unset, the statement runs alone. When it is set, the
      // statement is wrapped in an exclusive, session-owned sp_getapplock that waits up to 60
      // seconds, and the lock is released afterwards. If runOn stops early, closing the session
      // ends the lock.
      const QString lock = env("ULAKHAN_TSQL_DATABASE_LOCK");
      QStringList steps;
      if (!lock.isEmpty())
        steps << QStringLiteral("DECLARE @r int; EXEC @r = sp_getapplock @Resource = '%1', "
                                "@LockMode = 'Exclusive', @LockOwner = 'Session', @LockTimeout = 60000")
                     .arg(lock);
      steps << sql;
      if (!lock.isEmpty())
        steps << QStringLiteral("EXEC sp_releaseapplock @Resource = '%1', @LockOwner = 'Session'").arg(lock);
      runOn(db, steps);
      db.close();
    }
  }
  QSqlDatabase::removeDatabase(name);
}

}  // namespace

// Any engine other than SQLite is named TSql.
std::string engineName(Engine e) { return e == Engine::SQLite ? "SQLite" : "TSql"; }

// An empty result means the engine can be used. SQLite always can; T-SQL needs a host, a port and
// a driver.
QString engineUnavailable(Engine e) {
  if (e == Engine::SQLite)
    return QString();
  if (host().isEmpty() || port().isEmpty())
    return QStringLiteral("no T-SQL engine: ULAKHAN_TSQL_HOST/PORT not set (scripts/test starts one "
                          "when ../shared/tsql-engine is beside the checkout)");
  if (driver().isEmpty())
    return QStringLiteral("no T-SQL engine: FreeTDS's ODBC driver is not installed");
  return QString();
}

TestDatabase::TestDatabase(Engine e, const QString& programDir) : m_engine(e), m_programDir(programDir) {
  const int n = g_counter.fetchAndAddRelaxed(1);
  m_session = QStringLiteral("ulakhan-test-session-%1").arg(n);
  if (e == Engine::SQLite) {
    // Always test.db in the program folder, truncated on each construction so every test starts
    // with no tables.
    m_name = QDir(programDir).filePath(QStringLiteral("test.db"));
    QFile f(m_name);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);  // a missing file is an error
    return;
  }
  ensureDataSource();
  // The process id and counter keep names apart across processes sharing one engine; pid 4120 with
  // n 3 gives ut4120x3.
  m_name = QStringLiteral("ut%1x%2").arg(QCoreApplication::applicationPid()).arg(n);
  underDatabaseLock(QStringLiteral("CREATE DATABASE ") + m_name);
}

TestDatabase::~TestDatabase() {
  const QStringList names = QSqlDatabase::connectionNames();
  // Closes and removes every Qt connection whose name starts with this object's session name,
  // covering session() and each newSession().
  for (const QString& c : names) {
    if (!c.startsWith(m_session))
      continue;
    QSqlDatabase::database(c, false).close();
    QSqlDatabase::removeDatabase(c);
  }
  // The database is dropped only after its sessions are gone.
  if (m_engine == Engine::TSql)
    underDatabaseLock(QStringLiteral("DROP DATABASE ") + m_name);
}

QString TestDatabase::odbcString() const { return adminOdbc(m_name); }

QString TestDatabase::connectionString(Form form) const {
  // SQLite ignores form and returns a relative Data Source naming test.db.
  if (m_engine == Engine::SQLite)
    return QStringLiteral("Provider=SQLite;Data Source=test.db");
  const QString credentials = QStringLiteral("User ID=%1;Password=%2").arg(login(), password());
  switch (form) {
    // Each form names the same database: SQLOLEDB with host and port, MSDASQL through the DSN, a
    // bare DSN, or a driver string.
    case Form::Default:
      return QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=True;Data Source=%1,%2;"
                            "Initial Catalog=%3;")
                 .arg(host(), port(), m_name) +
             credentials;
    case Form::MsdaSqlDsn:
      return QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;Data Source=%1;"
                            "Initial Catalog=%2;")
                 .arg(QLatin1String(kDsn), m_name) +
             credentials;
    case Form::Dsn:
      return QStringLiteral("DSN=%1;Database=%2;UID=%3;PWD=%4")
          .arg(QLatin1String(kDsn), m_name, login(), odbcValue(password()));
    case Form::Driver:
      return QStringLiteral("Driver=%1;Server=%2;Port=%3;Database=%4;UID=%5;PWD=%6")
          .arg(driver(), host(), port(), m_name, login(), odbcValue(password()));
  }
  return QString();
}

QSqlDatabase TestDatabase::open(const QString& name) {
  QSqlDatabase db = QSqlDatabase::addDatabase(
      m_engine == Engine::SQLite ? QStringLiteral("QSQLITE") : QStringLiteral("QODBC"), name);
  db.setDatabaseName(m_engine == Engine::SQLite ? m_name : odbcString());
  // A five-second busy timeout makes SQLite sessions wait on each other's locks instead of failing
  // at once.
  if (m_engine == Engine::SQLite)
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
  // A failed open is recorded as a test failure, but the handle is still returned.
  if (!db.open())
    ADD_FAILURE() << "session: " << db.lastError().text().toStdString();
  return db;
}

QSqlDatabase TestDatabase::newSession(const QString& connectionName) {
  const QString name = m_session + QLatin1Char('-') + connectionName;
  // Any earlier connection of that name is closed and removed, so the result is always newly
  // opened.
  if (QSqlDatabase::contains(name)) {
    QSqlDatabase::database(name, false).close();
    QSqlDatabase::removeDatabase(name);
  }
  return open(name);
}

QSqlDatabase TestDatabase::session() {
  // Reuses the default session, opening it on first use.
  return QSqlDatabase::contains(m_session) ? QSqlDatabase::database(m_session) : open(m_session);
}

QList<QVariantList> TestDatabase::rows(const QString& sql, const QVariantList& binds) {
  // The program's own statement runner: on ODBC it binds texts as Unicode.
  try {
    return sqlstatement::run(session(), sql, binds).rows;
  } catch (const std::exception& e) {
    ADD_FAILURE() << sql.toStdString() << ": " << e.what();
    return {};
  }
}

void TestDatabase::exec(const QString& sql, const QVariantList& binds) { rows(sql, binds); }

QVariant TestDatabase::scalar(const QString& sql, const QVariantList& binds) {
  const QList<QVariantList> r = rows(sql, binds);
  // Returns the first column of the first row. No rows or no columns fail the test and give a null
  // QVariant.
  if (r.isEmpty() || r.first().isEmpty()) {
    ADD_FAILURE() << "no value: " << sql.toStdString();
    return QVariant();
  }
  return r.first().first();
}

qlonglong TestDatabase::insert(const QString& sql, const QVariantList& binds) {
  // On T-SQL the insert and SCOPE_IDENTITY run in one batch, and NOCOUNT suppresses row counts so
  // the SELECT is the result read. On SQLite, last_insert_rowid is read afterwards on the same
  // session.
  if (m_engine == Engine::TSql)
    return scalar(QStringLiteral("SET NOCOUNT ON; ") + sql +
                      QStringLiteral("; SELECT CAST(SCOPE_IDENTITY() AS BIGINT)"),
                  binds)
        .toLongLong();
  exec(sql, binds);
  return scalar(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
}

QString TestDatabase::now() const {
  // Each helper returns SQL text for the engine that tsql() selects: GETDATE on T-SQL, local time
  // on SQLite.
  return tsql() ? QStringLiteral("GETDATE()") : QStringLiteral("datetime('now','localtime')");
}

// For example, hoursAgo(3) gives DATEADD(HOUR,-3,GETDATE()) or datetime('now','localtime','-3
// hours').
QString TestDatabase::hoursAgo(int h) const {
  return tsql() ? QStringLiteral("DATEADD(HOUR,-%1,GETDATE())").arg(h)
                : QStringLiteral("datetime('now','localtime','-%1 hours')").arg(h);
}

QString TestDatabase::identityKey() const {
  // An auto-numbered primary key column type, so the same CREATE TABLE works on both engines.
  return tsql() ? QStringLiteral("int IDENTITY(1,1) PRIMARY KEY")
                : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
}
