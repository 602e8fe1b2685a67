#include "data/TFDM.h"

#include <QAtomicInt>
#include <algorithm>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "data/ConnectionString.h"
#include "data/DbThread.h"
#include "data/ErrorText.h"
#include "platform/Clock.h"
#include "data/EException.h"
#include "data/SqlError.h"
#include "data/SqlStatement.h"
#include "platform/AppPaths.h"
#include "platform/CaseRules.h"
#include "platform/Prompts.h"
#include "settings/Settings.h"

struct TFDM::Impl {
  QString connName;
  QSqlDatabase db;
  SqlDialect::Kind kind = SqlDialect::Kind::SqlServer;
  int attempts = 0;
  int babelfish = -1;  // the server is Babelfish: -1 not asked yet on this connection
  bool lookOnly = false;
  // While DataModuleCreate runs, a failed connect is not tried again: an unreachable server
  // would otherwise cost one login time-out per statement before the window opens.
  bool settingUp = false;
  QString setUpFailure;
  // Back-off while a server is out of reach (window only).
  bool serverConnection = false;
  int failures = 0;
  QDateTime nextTry;
  QString lastFailure;
  bool setUpBegun = false, schemaDone = false;
  // Compiled statements of execRepeated, on the current connection only.
  QHash<QString, QSqlQuery> repeated;
};

namespace {
QAtomicInt g_connectionCounter;

QString smsTable() { return QStringLiteral("SMS"); }
}  // namespace

TFDM::TFDM(QObject* parent)
    : QObject(parent),
      tSMS(QStringLiteral("tSMS")),
      tSMSJOBS(QStringLiteral("tSMSJOBS")),
      q(QStringLiteral("q")),
      d(std::make_unique<Impl>()) {
  // Before any connection: the driver manager's keyword matching must not be Turkish.
  keepNeutralCaseRules();
  d->connName = QStringLiteral("Ulakhan-DB-%1").arg(g_connectionCounter.fetchAndAddRelaxed(1));
  auto connection = [this] { return DB(); };
  tSMS.setConnection(connection);
  tSMSJOBS.setConnection(connection);
  q.setConnection(connection);
  tSMS.beforeOpen = [this] { tSMSBeforeOpen(); };
  tSMSJOBS.setSql(QStringLiteral("SELECT * FROM DTSMSJOBS"));
  tSMSJOBS.setUpdateTable(QStringLiteral("DTSMSJOBS"), QStringLiteral("JOBID"));
}

TFDM::~TFDM() {
  d->repeated.clear();
  tSMS.close();
  tSMSJOBS.close();
  q.close();
  if (d->db.isValid())
    d->db.close();
  d->db = QSqlDatabase();
  if (QSqlDatabase::contains(d->connName))
    QSqlDatabase::removeDatabase(d->connName);
}

void TFDM::DBBeforeConnect() {
  CurrentConnectionString = ReadIniValue(settingsFilePath(), ini::ConnectionStr);
}

void TFDM::setLookOnly(bool on) { d->lookOnly = on; }

bool TFDM::connected() const { return d->db.isValid() && d->db.isOpen(); }

QSqlDatabase TFDM::DB() {
  if (connected())
    return d->db;
  if (d->settingUp && !d->setUpFailure.isNull())
    throw EDatabaseError(d->setUpFailure);
  // A server out of reach is tried again only at its time: each attempt may wait for the
  // whole login time-out.
  if (d->nextTry.isValid() && Clock::now() < d->nextTry)
    throw EDatabaseUnreachable(unreachableText());
  try {
    QSqlDatabase db = connect();
    d->failures = 0;
    d->nextTry = QDateTime();
    return db;
  } catch (const EDatabaseBusy&) {
    throw;
  } catch (const EDatabaseSettingsError& e) {
    if (d->settingUp)
      d->setUpFailure = e.message();
    throw;
  } catch (const EDatabaseError& e) {
    if (d->settingUp)
      d->setUpFailure = e.message();
    if (!dbthread::enabled() || !d->serverConnection)
      throw;
    // Backed off like the service: 5, 10, 20, 40, then every 60 seconds.
    static constexpr int kBackOff[] = {5, 10, 20, 40, 60};
    d->lastFailure = e.message();
    d->nextTry = Clock::now().addSecs(kBackOff[std::min(d->failures, 4)]);
    ++d->failures;
    throw EDatabaseUnreachable(unreachableText());
  }
}

QString TFDM::unreachableText() const {
  return QStringLiteral("Veritabanı sunucusuna bağlanılamadı; %1'de yeniden denenecek. Sunucunun "
                        "çalıştığını ve DB Bağlantısı tanımını denetleyiniz.")
             .arg(d->nextTry.toString(QStringLiteral("HH:mm:ss"))) +
         QString::fromUtf16(kErrorDetail) + d->lastFailure;
}

QDateTime TFDM::nextConnectAttempt() const { return d->nextTry; }

int TFDM::connectAttempts() const { return d->attempts; }

QSqlDatabase TFDM::connect() {
  ++d->attempts;
  DBBeforeConnect();
  const ConnectionSpec spec = mapConnectionString(CurrentConnectionString, installedOdbcDrivers(),
                                                  AppPaths::executableDir());
  if (!QSqlDatabase::isDriverAvailable(spec.driver))
    throw EDatabaseSettingsError(QStringLiteral("Qt veritabanı sürücüsü kurulu değil: ") + spec.driver);
  if (spec.driver == QLatin1String("QSQLITE")) {
    // QSQLITE would fail with a vague text, or not at all: name the cause.
    const QFileInfo file(spec.databaseName);
    if (!file.absoluteDir().exists())
      throw EDatabaseError(QStringLiteral("Veritabanı dosyasının klasörü bulunamadı: ") +
                           QDir::toNativeSeparators(file.absolutePath()));
    if (file.exists() && file.isDir())
      throw EDatabaseError(QStringLiteral("Veritabanı dosyası bir klasör: ") +
                           QDir::toNativeSeparators(file.absoluteFilePath()));
    // SQLite would create a mistyped file, empty, and the program would scan that.
    if (!file.exists())
      throw EDatabaseError(QStringLiteral("Veritabanı dosyası bulunamadı: ") +
                           QDir::toNativeSeparators(file.absoluteFilePath()));
  }

  d->repeated.clear();
  d->babelfish = -1;
  d->db = QSqlDatabase();
  if (QSqlDatabase::contains(d->connName))
    QSqlDatabase::removeDatabase(d->connName);
  d->db = QSqlDatabase::addDatabase(spec.driver, d->connName);
  d->db.setDatabaseName(spec.driver == QLatin1String("QODBC") ? qtOdbcDatabaseName(spec.databaseName)
                                                               : spec.databaseName);
  const bool readOnlyFile = d->lookOnly && spec.driver == QLatin1String("QSQLITE");
  d->db.setConnectOptions(readOnlyFile ? spec.options + QStringLiteral(";QSQLITE_OPEN_READONLY") : spec.options);
  d->serverConnection = spec.driver == QLatin1String("QODBC");
  bool opened = false;
  // A login can wait for a server that never answers: on the database thread when the
  // window is up (the connection is then used there only).
  if (d->serverConnection)
    dbthread::run([&] { opened = d->db.open(); });
  else
    opened = d->db.open();
  if (!opened) {
    const QString text = scrubSecret(sqlErrorText(d->db.lastError()), spec.password);
    d->db = QSqlDatabase();
    QSqlDatabase::removeDatabase(d->connName);
    // A data source the driver manager does not know is a matter of the settings or of this
    // machine's set-up, not of a server that may come back.
    if (d->serverConnection) {
      QString dsn;
      for (const auto& part : parseConnectionString(spec.databaseName))
        if (part.first.compare(QLatin1String("DSN"), Qt::CaseInsensitive) == 0)
          dsn = part.second;
      if (!dsn.isEmpty() && !installedOdbcDataSources().contains(dsn, Qt::CaseInsensitive))
        throw EDatabaseSettingsError(QStringLiteral("ODBC veri kaynağı (DSN) \"%1\" bu bilgisayarda tanımlı değil; "
                                                    "ODBC Veri Kaynakları (64 bit) ile sistem DSN'i olarak tanımlayın "
                                                    "ya da bağlantı tanımını değiştirin. Sürücünün yanıtı: %2")
                                         .arg(dsn, text));
    }
    throw EDatabaseError(text);
  }
  if (spec.driver == QLatin1String("QSQLITE")) {
    d->kind = SqlDialect::Kind::SQLite;
    // WAL with full syncs: every statement still commits durably, with far fewer fsyncs.
    if (!readOnlyFile) {
      QSqlQuery pragma(d->db);
      pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
      pragma.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    }
  } else {
    d->kind = SqlDialect::Kind::SqlServer;
  }
  return d->db;
}

bool TFDM::serverIsBabelfish() {
  QSqlDatabase db = DB();
  if (d->kind != SqlDialect::Kind::SqlServer)
    return false;
  if (d->babelfish < 0) {
    // SQL Server answers NULL for a property it does not know.
    const QList<QVariantList> r = select(QStringLiteral("SELECT CAST(SERVERPROPERTY('Babelfish') AS int)"));
    d->babelfish = !r.isEmpty() && r.first().value(0).toInt() == 1 ? 1 : 0;
  }
  return d->babelfish == 1;
}

void TFDM::dropConnection() {
  if (d->db.isValid())
    d->db.close();
}

SqlDialect::Kind TFDM::dialect() {
  DB();
  return d->kind;
}

void TFDM::exec(const QString& sql) {
  QSqlDatabase db = DB();
  if (statementLog)
    statementLog(sql);
  sqlstatement::execText(db, sql);
}

QSqlQuery& TFDM::keptStatement(const QSqlDatabase& db, const QString& sql) {
  auto it = d->repeated.find(sql);
  if (it == d->repeated.end()) {
    // Texts the operator has since changed would pile up.
    if (d->repeated.size() >= 32)
      d->repeated.clear();
    QSqlQuery query(db);
    if (!query.prepare(sql))
      raiseSqlError(query.lastError());
    it = d->repeated.insert(sql, query);
  }
  return *it;
}

void TFDM::execRepeated(const QString& sql) {
  QSqlDatabase db = DB();
  if (d->kind != SqlDialect::Kind::SQLite) {
    exec(sql);
    return;
  }
  if (statementLog)
    statementLog(sql);
  QSqlQuery& query = keptStatement(db, sql);
  const bool ran = query.exec();
  const QSqlError error = query.lastError();
  // Reset at once: a statement left stepping would hold a read snapshot of the database.
  query.finish();
  // Only statements without result columns are kept: a kept query whose table gains columns
  // is compiled anew at its first step, after Qt's driver has sized the row (see PinnedSchema).
  if (query.isSelect())
    d->repeated.remove(sql);
  if (!ran)
    raiseSqlError(error);
}

bool TFDM::mayHaveRows(const QString& select) {
  QSqlDatabase db = DB();
  if (d->kind != SqlDialect::Kind::SQLite)
    return true;
  // One column whatever the tables hold, so the kept statement is safe to run again.
  QSqlQuery& query = keptStatement(db, QStringLiteral("SELECT 1 FROM (") + select +
                                           QStringLiteral(") LIMIT 1"));
  if (!query.exec())
    raiseSqlError(query.lastError());
  const bool any = query.next();
  query.finish();
  return any;
}

std::optional<QVariant> TFDM::firstValue(const QString& sql, const QVariantList& values) {
  QSqlDatabase db = DB();
  if (d->kind != SqlDialect::Kind::SQLite) {
    const QList<QVariantList> rows = select(sql, values);
    if (rows.isEmpty())
      return std::nullopt;
    return rows.first().value(0);
  }
  if (statementLog)
    statementLog(sql);
  // Its one column stays one column whatever the table gains, so keeping it is safe.
  QSqlQuery& query = keptStatement(db, sql);
  for (qsizetype i = 0; i < values.size(); ++i)
    query.bindValue(int(i), values[i]);
  if (!query.exec()) {
    const QSqlError error = query.lastError();
    d->repeated.remove(sql);
    raiseSqlError(error);
  }
  std::optional<QVariant> value;
  if (query.next())
    value = query.value(0);
  query.finish();
  return value;
}

sqlstatement::Result TFDM::run(const QString& sql, const QVariantList& values) {
  QSqlDatabase db = DB();
  if (statementLog)
    statementLog(sql);
  return sqlstatement::run(db, sql, values);
}

void TFDM::exec(const QString& sql, const QVariantList& values) { run(sql, values); }

QList<QVariantList> TFDM::select(const QString& sql, const QVariantList& values) {
  return run(sql, values).rows;
}

void TFDM::execTogether(const QList<Statement>& statements) {
  if (statements.isEmpty())
    return;
  if (statements.size() == 1) {
    exec(statements.first().sql, statements.first().values);
    return;
  }
  QSqlDatabase db = DB();
  if (d->kind == SqlDialect::Kind::SqlServer) {
    // XACT_ABORT rolls the whole back at the first failing statement; the client's own
    // rollback covers errors that end the batch without it (a missing table), and both are
    // switched back so the operator's job statements run as they always did.
    QString sql = QStringLiteral("SET NOCOUNT ON; SET XACT_ABORT ON; BEGIN TRANSACTION; ");
    QVariantList values;
    for (const Statement& s : statements) {
      sql += s.sql + QStringLiteral("; ");
      values += s.values;
    }
    sql += QStringLiteral("COMMIT TRANSACTION; SET XACT_ABORT OFF");
    try {
      exec(sql, values);
    } catch (...) {
      try {
        exec(QStringLiteral("IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION; SET XACT_ABORT OFF"));
      } catch (const std::exception&) {
        // The connection is gone: the server has rolled back with it.
      }
      throw;
    }
    return;
  }
  if (!db.transaction())
    raiseSqlError(db.lastError());
  try {
    // A sent row's writes are the same few statements every time: kept compiled.
    for (const Statement& s : statements) {
      if (statementLog)
        statementLog(s.sql);
      QSqlQuery& query = keptStatement(db, s.sql);
      for (qsizetype i = 0; i < s.values.size(); ++i)
        query.bindValue(int(i), s.values[i]);
      const bool ran = query.exec();
      const QSqlError error = query.lastError();
      query.finish();
      if (query.isSelect())
        d->repeated.remove(s.sql);
      if (!ran)
        raiseSqlError(error);
    }
    if (!db.commit())
      raiseSqlError(db.lastError());
  } catch (...) {
    db.rollback();
    throw;
  }
}

namespace {

struct ColumnInfo {
  QString name;
  QString type;
  bool notNull = false;
  QVariant defaultValue;
  int pk = 0;  // position in the primary key, 0 when not part of it
};

// The columns of an SQLite table (empty when there is no such table).
QList<ColumnInfo> sqliteColumns(const QSqlDatabase& db, const QString& table) {
  QList<ColumnInfo> out;
  QSqlQuery info(db);
  if (!info.exec(QStringLiteral("PRAGMA table_info(") + table + QLatin1Char(')')))
    raiseSqlError(info.lastError());
  while (info.next())
    out.append({info.value(1).toString(), info.value(2).toString(), info.value(3).toInt() != 0,
                info.value(4), info.value(5).toInt()});
  return out;
}

const ColumnInfo* findColumn(const QList<ColumnInfo>& cols, const QString& name) {
  for (const ColumnInfo& c : cols)
    if (c.name.compare(name, Qt::CaseInsensitive) == 0)
      return &c;
  return nullptr;
}

// The CREATE text of an SQLite object; null when there is none.
QString sqliteObjectSql(const QSqlDatabase& db, const QString& name) {
  QSqlQuery q(db);
  q.prepare(QStringLiteral("SELECT IFNULL(sql, '') FROM sqlite_master WHERE name = ? COLLATE NOCASE"));
  q.addBindValue(name);
  if (!q.exec())
    raiseSqlError(q.lastError());
  return q.next() ? q.value(0).toString() : QString();
}

bool sqliteObjectExists(const QSqlDatabase& db, const QString& name) {
  return !sqliteObjectSql(db, name).isNull();
}

// An insert that a table with these columns takes from this program alone: NOT NULL columns
// without a default get a value no other row holds; GTARIH is left out, so its default acts.
QString probeInsert(const QString& table, const QList<ColumnInfo>& cols, bool withoutRowid) {
  int keyParts = 0;
  for (const ColumnInfo& c : cols)
    keyParts += c.pk > 0;
  QStringList names, values;
  for (const ColumnInfo& c : cols) {
    const bool rowidAlias = !withoutRowid && keyParts == 1 && c.pk == 1 &&
                            c.type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
    const bool needed = (c.notNull || (withoutRowid && c.pk > 0)) && c.defaultValue.isNull();
    if (!needed || rowidAlias || c.name.compare(QLatin1String("GTARIH"), Qt::CaseInsensitive) == 0)
      continue;
    static const QRegularExpression numeric(QStringLiteral("INT|REAL|FLOA|DOUB|NUM|DEC|BIT|BOOL|DATE|TIME"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QString n = SqlDialect::sqliteQuoted(c.name);
    names << n;
    values << (numeric.match(c.type).hasMatch()
                   ? QStringLiteral("(SELECT IFNULL(MAX(") + n + QStringLiteral("),0)+1 FROM ") + table +
                         QLatin1Char(')')
                   : QStringLiteral("'ulakhan-' || hex(randomblob(8))"));
  }
  if (names.isEmpty())
    return QStringLiteral("INSERT INTO ") + table + QStringLiteral(" DEFAULT VALUES");
  return QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") +
         names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
         values.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// SQLite cannot add a default to a column of an existing table: an AFTER INSERT trigger fills
// GTARIH instead, in the form that fits the table (row id, or primary key WITHOUT ROWID).
void sqliteGtarihDefault(TFDM& dm, const QList<ColumnInfo>& cols) {
  QSqlDatabase db = dm.DB();
  const QString name = QStringLiteral("DF_SMS_GTARIH");
  const bool withoutRowid = [&] {
    QSqlQuery q(db);
    return !q.prepare(QStringLiteral("SELECT rowid FROM ") + smsTable() + QStringLiteral(" LIMIT 0"));
  }();
  QStringList keyColumns;
  if (withoutRowid) {
    QList<ColumnInfo> key;
    for (const ColumnInfo& c : cols)
      if (c.pk > 0)
        key << c;
    std::sort(key.begin(), key.end(), [](const ColumnInfo& a, const ColumnInfo& b) { return a.pk < b.pk; });
    for (const ColumnInfo& c : key)
      keyColumns << c.name;
  }
  // A trigger of that name stays, unless it is this program's own row-id form on a table
  // without row ids, where it breaks every insert.
  const QString existing = sqliteObjectSql(db, name);
  const bool brokenOwn = withoutRowid && existing.contains(QLatin1String("WHERE rowid = NEW.rowid"));
  if (!existing.isNull() && !brokenOwn)
    return;

  // Created and tried in one transaction: an insert (undone) must still work and get its
  // date; otherwise the table is left as it was.
  const auto count = [&](const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
      raiseSqlError(q.lastError());
    return q.value(0).toLongLong();
  };
  const QString undated = QStringLiteral("SELECT COUNT(*) FROM ") + smsTable() +
                          QStringLiteral(" WHERE GTARIH IS NULL");
  dm.exec(QStringLiteral("SAVEPOINT gtarih_default"));
  try {
    if (brokenOwn)
      dm.exec(QStringLiteral("DROP TRIGGER ") + name);
    dm.exec(SqlDialect::sqliteGtarihTrigger(keyColumns));
    dm.exec(QStringLiteral("SAVEPOINT gtarih_probe"));
    const qint64 before = count(undated);
    dm.exec(probeInsert(smsTable(), cols, withoutRowid));
    const bool dated = count(undated) == before;
    dm.exec(QStringLiteral("ROLLBACK TO gtarih_probe"));
    dm.exec(QStringLiteral("RELEASE gtarih_probe"));
    if (!dated)
      throw EDatabaseError(QStringLiteral("yeni satırın GTARIH alanı boş kaldı"));
    dm.exec(QStringLiteral("RELEASE gtarih_default"));
  } catch (const std::exception& e) {
    QSqlQuery q(db);
    q.exec(QStringLiteral("ROLLBACK TO gtarih_default"));
    q.exec(QStringLiteral("RELEASE gtarih_default"));
    prompts::current().showMessage(
        QStringLiteral("SMS tablosuna GTARIH varsayılanı (DF_SMS_GTARIH) eklenemedi, tablo "
                       "olduğu gibi bırakıldı: ") +
        exceptionText(e));
  }
}

}  // namespace

void TFDM::readHeldSettings() {
  SettingsPath = settingsFilePath();
  const QString& f = SettingsPath;
  SMSTable = ReadIniValue(f, ini::SmsTableName);
  DurumField = ReadIniValue(f, ini::DurumField);
  TelField = ReadIniValue(f, ini::TelField);
  MesajField = ReadIniValue(f, ini::MesajField);
  KeyField = ReadIniValue(f, ini::KeyField);
  TarihField = ReadIniValue(f, ini::TarihField);
  UpdateTable = ReadIniValue(f, ini::UpdateTableName, SMSTable);
  UserName = ReadIniValue(f, ini::Username);
  Password = ReadIniValue(f, ini::Password);
  Sender = ReadIniValue(f, ini::Sender);
  AccountNumber = ReadIniValue(f, ini::AccountNumber);
  ShortNumber = ReadIniValue(f, ini::ShortNumber);
  Firma = ReadIniValue(f, ini::Firma);
  URLPostAktif = ReadIniValue(f, ini::UrlPostAktif) == QLatin1String("1");
  ReadIniValue(f, ini::FastSmsYeniVersiyon);  // only so that the key exists in the file

  tSMS.setUpdateTable(SMSTable, KeyField);
  // A message typed into the list is unsent until the operator says otherwise: with no flag
  // it would be on neither tab and never sent.
  tSMS.setNewRowDefault(DurumField, 0);
}

void TFDM::DataModuleCreate() {
  readHeldSettings();
  setUpSchema();
}

bool TFDM::setUpBegun() const { return d->setUpBegun; }
bool TFDM::schemaSetUp() const { return d->schemaDone; }

void TFDM::setUpSchema() {
  d->setUpBegun = true;
  d->settingUp = true;
  d->setUpFailure = QString();
  const auto done = qScopeGuard([this] { d->settingUp = false; });
  const QString& f = SettingsPath.isEmpty() ? settingsFilePath() : SettingsPath;
  // The connection first: a server out of reach is tried again at its time, the whole set-up
  // with it, rather than each statement failing on its own.
  DB();

  if (ReadIniValue(f, ini::TablolarYaratildi) == QLatin1String("0")) {
    bool made = false;
    try {
      const QStringList tables = SqlDialect::createTables(dialect());
      for (const QString& sql : tables)
        exec(sql);
      made = true;
    } catch (const std::exception&) {
      // A table that exists already stops the block; so does a file that cannot be written,
      // missing rights or a lock, which leave the tables unmade.
    }
    // The flag says the tables are there: set when every statement succeeded, or when they
    // failed only because both tables exist already. Otherwise the next start tries again.
    if (made || setUpTablesExist())
      WriteIniValue(f, ini::TablolarYaratildi, QStringLiteral("1"));
  }

  for (int v = 0; v < 2; ++v) {
    try {
      const SqlDialect::Kind kind = dialect();
      const QString name = v == 0 ? QStringLiteral("ZRT_RES_SMS") : QStringLiteral("ZRT_SMS_RAPOR");
      const QString sql = v == 0 ? SqlDialect::createViewResSms(kind)
                                 : SqlDialect::createViewSmsRapor(kind);
      if (kind == SqlDialect::Kind::SqlServer) {
        exec(sql);
      } else if (!sqliteObjectExists(DB(), name)) {
        exec(sql);
        // SQLite takes a view over missing tables or columns; the server does not. Keep
        // the server's outcome: no view.
        QSqlQuery check(DB());
        if (!check.exec(QStringLiteral("SELECT * FROM ") + name + QStringLiteral(" LIMIT 0"))) {
          const QSqlError err = check.lastError();
          check.finish();
          exec(QStringLiteral("DROP VIEW ") + name);
          raiseSqlError(err);
        }
      }
    } catch (const std::exception&) {
      // The program runs without that view.
    }
  }

  // No guard from here on: the first failure leaves DataModuleCreate.
  const SqlDialect::Kind kind = dialect();
  const QStringList columns = SqlDialect::columnStatements(kind);
  if (kind == SqlDialect::Kind::SqlServer) {
    for (const QString& sql : columns)
      exec(sql);
    d->schemaDone = true;
    return;
  }
  const auto existing = sqliteColumns(DB(), smsTable());
  if (existing.isEmpty())
    throw EDatabaseError(QStringLiteral("no such table: SMS"));
  for (int i = 0; i < SqlDialect::addedColumnCount; ++i)
    if (!findColumn(existing, QLatin1String(SqlDialect::addedColumns()[i].name)))
      exec(columns[i]);
  const auto cols = sqliteColumns(DB(), smsTable());
  const ColumnInfo* gtarih = findColumn(cols, QStringLiteral("GTARIH"));
  if (!gtarih)
    throw EDatabaseError(QStringLiteral("no such column: GTARIH"));
  // A created table carries the default itself; an existing one gets the trigger.
  if (gtarih->defaultValue.isNull())
    sqliteGtarihDefault(*this, cols);
  d->schemaDone = true;
}


bool TFDM::setUpTablesExist() {
  try {
    for (const char* table : {"DTSMSJOBS", "SMS"})
      select(QStringLiteral("SELECT * FROM ") + QLatin1String(table) + QStringLiteral(" WHERE 1=0"));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void TFDM::SBKaydetClick() {
  // A new row nobody typed into would be saved as an empty message, which the next scan sends.
  if (tSMS.state() == Dataset::State::Insert && !tSMS.modified())
    tSMS.cancel();
  else if (tSMS.state() != Dataset::State::Browse)
    tSMS.post();
}

void TFDM::tSMSBeforeOpen() {
  const int tab = selectedTab ? selectedTab() : 0;
  tSMS.setSource(SMSTable, DurumField + (tab != 0 ? QStringLiteral("=1") : QStringLiteral("=0")));
}
