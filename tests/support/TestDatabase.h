#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <string>

// The two kinds of database the program's database work is tested on: an SQLite file, and a
// real T-SQL engine (Babelfish over TDS, through FreeTDS's ODBC driver, as a hotel's SQL
// Server is reached from Linux). The engine is the one scripts/test starts; its settings come
// in ULAKHAN_TSQL_* variables.
enum class Engine { SQLite, TSql };

std::string engineName(Engine e);  // for test names: "SQLite", "TSql"

// Why the engine cannot be had here; empty when it can.
QString engineUnavailable(Engine e);

// One database for one test, made fresh and dropped at the end: an SQLite file in the test's
// program folder, or a database of its own on the T-SQL engine. Everything that connects to
// it (the program's data module, sessions) must be gone before this object goes.
class TestDatabase {
 public:
  // How a hotel writes the connection string in the settings file.
  enum class Form {
    Default,     // SQLite: Provider=SQLite; T-SQL: Provider=SQLOLEDB.1 with HOST,PORT
    MsdaSqlDsn,  // Provider=MSDASQL.1;Data Source=<dsn> (a data source of the test's odbc.ini)
    Dsn,         // DSN=<dsn>;UID=...;PWD=...
    Driver       // Driver=FreeTDS;Server=...;Port=...
  };

  TestDatabase(Engine e, const QString& programDir);
  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  Engine engine() const { return m_engine; }
  bool tsql() const { return m_engine == Engine::TSql; }
  QString connectionString(Form form = Form::Default) const;
  // The T-SQL database's name; the SQLite file's path.
  QString name() const { return m_name; }

  // A session of the test's own, beside the program's (another program of the hotel).
  QSqlDatabase session();
  // Another session again, opened anew each call (closed by the caller or at the end).
  QSqlDatabase newSession(const QString& connectionName);

  // Statements on the test's session; they fail the test with the driver's text.
  void exec(const QString& sql, const QVariantList& binds = {});
  QVariant scalar(const QString& sql, const QVariantList& binds = {});
  QList<QVariantList> rows(const QString& sql, const QVariantList& binds = {});
  // Inserts a row and returns its identity (SQLite row id, SCOPE_IDENTITY on T-SQL).
  qlonglong insert(const QString& sql, const QVariantList& binds = {});

  // Dialect words the tests' own statements need.
  QString now() const;            // the current date and time
  QString hoursAgo(int h) const;  // a moment h hours back
  QString identityKey() const;    // an auto-numbered integer key column's type and clause

 private:
  QString odbcString() const;
  QSqlDatabase open(const QString& connectionName);
  Engine m_engine;
  QString m_name;
  QString m_session;
  QString m_programDir;
};
