#pragma once
#include <optional>
#include <QDateTime>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariantList>
#include <functional>

#include "data/Dataset.h"
#include "data/PagedDataset.h"
#include "data/SqlDialect.h"
#include "data/SqlStatement.h"

// The data module: the one database connection, the datasets and the settings values that
// are read once at start and held for the run. Exactly one lives for the whole process.
class TFDM : public QObject {
  Q_OBJECT
 public:
  explicit TFDM(QObject* parent = nullptr);
  ~TFDM() override;

  // Creation handler: fixes the settings path, reads the held settings in their order, sets
  // up the schema. An error of the unguarded column statements leaves it (the caller shows
  // it in the standard error box).
  void DataModuleCreate();
  // Its first step alone: fixes the settings path and reads the held settings in their order
  // (writing missing keys with their defaults). Touches no database.
  void readHeldSettings();
  // The rest: connects, then makes the tables, views and columns. The window runs it once it
  // is on the screen, and again while the server is out of reach (EDatabaseUnreachable, raised
  // before anything else is tried).
  void setUpSchema();
  // Whether setUpSchema was begun (by DataModuleCreate or by the window), and whether it ran
  // to its end.
  bool setUpBegun() const;
  bool schemaSetUp() const;

  // For the commands that only look (--check, --status, --send-test): an SQLite file is opened
  // read-only and its journal mode is left as it is, so the file stays as it was. Set before
  // the first connect. SQL Server connections are the same either way.
  void setLookOnly(bool on);

  // Reads the connection string from the settings; called before every connect.
  void DBBeforeConnect();

  // The open connection; the first call connects (and so does every call after a failed
  // connect, each reading the connection string again). Raises EDatabaseError (the text names the
  // cause: unknown provider, driver missing, server unreachable; never the password).
  QSqlDatabase DB();
  bool connected() const;
  // While a database server is out of reach (window only, see dbthread): when the next
  // connection attempt may be made; invalid when none is pending. Until then DB() raises
  // EDatabaseUnreachable at once, naming that time.
  QDateTime nextConnectAttempt() const;
  // Connection attempts so far (each reads the connection string anew).
  int connectAttempts() const;
  SqlDialect::Kind dialect();
  // Whether the SQL Server at the other end is Babelfish for PostgreSQL (asked once a
  // connection, when first needed).
  bool serverIsBabelfish();
  // Closes the connection; the next use connects anew (a fresh session).
  void dropConnection();

  // A text command on DB, result discarded; on SQL Server a batch runs whole (see
  // sqlstatement::execText). Raises EDatabaseError.
  void exec(const QString& sql);
  // The same with values bound to the "?" placeholders in order.
  void exec(const QString& sql, const QVariantList& values);
  // Rows of a query read once, front to back, with values bound to the "?" placeholders in
  // order. Raises EDatabaseError.
  QList<QVariantList> select(const QString& sql, const QVariantList& values = {});

  // Statements that must all take effect or none: one transaction. On SQL Server they go as
  // one batch (one round trip) and a failure rolls all back; on SQLite one commit.
  struct Statement {
    QString sql;
    QVariantList values;
  };
  void execTogether(const QList<Statement>& statements);

  // The first column of the first row of a statement that names its one column (no "*"),
  // or none when it returns no row. On SQLite the statement is kept compiled: a pass asks the
  // same thing of every row it sends.
  std::optional<QVariant> firstValue(const QString& sql, const QVariantList& values);

  // exec() for a text run again and again unchanged (the jobs at every pass): on SQLite a
  // compiled statement that returns no rows is kept for the next run, as compiling a job over
  // a view costs more than running it. SQLite compiles it anew when the schema has changed.
  void execRepeated(const QString& sql);
  // False when a query run at every pass would find no row, told by a kept one-column
  // statement on SQLite (far cheaper than reading the rows); always true on SQL Server,
  // whose statements stay as they are. Raises EDatabaseError.
  bool mayHaveRows(const QString& select);

  // Sees every text command that exec() sends, before it runs (tests, diagnostics).
  std::function<void(const QString&)> statementLog;

  // "Kaydet": posts tSMS unless it is browsing (a closed tSMS raises, as the grid shows); a
  // new row nobody typed into is dropped.
  void SBKaydetClick();

  // Before every open of tSMS: the rows of the selected list tab.
  void tSMSBeforeOpen();
  // Which list tab is selected (0 "Gönderilecekler", 1 "Gönderilmişler"); the window sets it.
  std::function<int()> selectedTab;

  // The message list (paged: a hotel's archive holds millions of rows).
  PagedDataset tSMS;
  Dataset tSMSJOBS;
  Dataset q;

  // Held for the run (read once by DataModuleCreate).
  QString SettingsPath;
  QString SMSTable, DurumField, TelField, MesajField, KeyField, TarihField, UpdateTable;
  QString UserName, Password, Sender, AccountNumber, ShortNumber, Firma;
  bool URLPostAktif = false;
  // The connection string last handed to the connection (never shown: it may hold a password).
  QString CurrentConnectionString;

 private:
  QString unreachableText() const;
  // Both tables that the set-up creates can be read (made now or before, by us or the hotel).
  bool setUpTablesExist();
  QSqlDatabase connect();
  QSqlQuery& keptStatement(const QSqlDatabase& db, const QString& sql);
  // A statement with its values bound, run; raises EDatabaseError.
  sqlstatement::Result run(const QString& sql, const QVariantList& values);
  struct Impl;
  std::unique_ptr<Impl> d;
};
