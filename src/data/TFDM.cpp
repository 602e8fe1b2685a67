#include "data/TFDM.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QScopeGuard>
#include <QSqlQuery>

#include "data/ConnectionString.h"
#include "data/EException.h"
#include "data/SqlError.h"
#include "platform/AppPaths.h"
#include "settings/Settings.h"

struct TFDM::Impl {
  QString connName;
  QSqlDatabase db;
  SqlDialect::Kind kind = SqlDialect::Kind::SqlServer;
  int attempts = 0;
  // While DataModuleCreate runs, a failed connect is not tried again: an unreachable server
  // would otherwise cost one login time-out per statement before the window opens.
  bool settingUp = false;
  QString setUpFailure;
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

bool TFDM::connected() const { return d->db.isValid() && d->db.isOpen(); }

QSqlDatabase TFDM::DB() {
  if (connected())
    return d->db;
  if (d->settingUp && !d->setUpFailure.isNull())
    throw EDatabaseError(d->setUpFailure);
  try {
    return connect();
  } catch (const EDatabaseError& e) {
    if (d->settingUp)
      d->setUpFailure = e.message();
    throw;
  }
}

int TFDM::connectAttempts() const { return d->attempts; }

QSqlDatabase TFDM::connect() {
  ++d->attempts;
  DBBeforeConnect();
  const ConnectionSpec spec = mapConnectionString(CurrentConnectionString, installedOdbcDrivers(),
                                                  AppPaths::executableDir());
  if (!QSqlDatabase::isDriverAvailable(spec.driver))
    throw EDatabaseError(QStringLiteral("Qt veritabanı sürücüsü kurulu değil: ") + spec.driver);
  if (spec.driver == QLatin1String("QSQLITE")) {
    // QSQLITE would fail with a vague text (or, for a missing folder, not at all until the
    // first write): name the cause.
    const QFileInfo file(spec.databaseName);
    if (!file.absoluteDir().exists())
      throw EDatabaseError(QStringLiteral("Veritabanı dosyasının klasörü bulunamadı: ") +
                           QDir::toNativeSeparators(file.absolutePath()));
    if (file.exists() && file.isDir())
      throw EDatabaseError(QStringLiteral("Veritabanı dosyası bir klasör: ") +
                           QDir::toNativeSeparators(file.absoluteFilePath()));
  }

  d->db = QSqlDatabase();
  if (QSqlDatabase::contains(d->connName))
    QSqlDatabase::removeDatabase(d->connName);
  d->db = QSqlDatabase::addDatabase(spec.driver, d->connName);
  d->db.setDatabaseName(spec.databaseName);
  d->db.setConnectOptions(spec.options);
  if (!d->db.open()) {
    const QString text = scrubSecret(sqlErrorText(d->db.lastError()), spec.password);
    d->db = QSqlDatabase();
    QSqlDatabase::removeDatabase(d->connName);
    throw EDatabaseError(text);
  }
  if (spec.driver == QLatin1String("QSQLITE")) {
    d->kind = SqlDialect::Kind::SQLite;
    // WAL with full syncs: every statement still commits durably, with far fewer fsyncs.
    QSqlQuery pragma(d->db);
    pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    pragma.exec(QStringLiteral("PRAGMA synchronous=FULL"));
  } else {
    d->kind = SqlDialect::Kind::SqlServer;
  }
  return d->db;
}

SqlDialect::Kind TFDM::dialect() {
  DB();
  return d->kind;
}

void TFDM::exec(const QString& sql) {
  QSqlDatabase db = DB();
  if (statementLog)
    statementLog(sql);
  QSqlQuery query(db);
  if (!query.exec(sql))
    raiseSqlError(query.lastError());
}

void TFDM::exec(const QString& sql, const QVariantList& values) {
  QSqlDatabase db = DB();
  if (statementLog)
    statementLog(sql);
  QSqlQuery query(db);
  if (!query.prepare(sql))
    raiseSqlError(query.lastError());
  for (const QVariant& v : values)
    query.addBindValue(v);
  if (!query.exec())
    raiseSqlError(query.lastError());
}

namespace {

struct ColumnInfo {
  QString name;
  QVariant defaultValue;
};

// The columns of an SQLite table (empty when there is no such table).
QList<ColumnInfo> sqliteColumns(const QSqlDatabase& db, const QString& table) {
  QList<ColumnInfo> out;
  QSqlQuery info(db);
  if (!info.exec(QStringLiteral("PRAGMA table_info(") + table + QLatin1Char(')')))
    raiseSqlError(info.lastError());
  while (info.next())
    out.append({info.value(1).toString(), info.value(4)});
  return out;
}

const ColumnInfo* findColumn(const QList<ColumnInfo>& cols, const QString& name) {
  for (const ColumnInfo& c : cols)
    if (c.name.compare(name, Qt::CaseInsensitive) == 0)
      return &c;
  return nullptr;
}

bool sqliteObjectExists(const QSqlDatabase& db, const QString& name) {
  QSqlQuery q(db);
  q.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = ? COLLATE NOCASE"));
  q.addBindValue(name);
  if (!q.exec())
    raiseSqlError(q.lastError());
  return q.next();
}

}  // namespace

void TFDM::DataModuleCreate() {
  d->settingUp = true;
  d->setUpFailure = QString();
  const auto done = qScopeGuard([this] { d->settingUp = false; });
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

  if (ReadIniValue(f, ini::TablolarYaratildi) == QLatin1String("0")) {
    try {
      const QStringList tables = SqlDialect::createTables(dialect());
      for (const QString& sql : tables)
        exec(sql);
    } catch (const std::exception&) {
      // A table that exists already (or no database): the flag below still goes to "1".
    }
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
  if (gtarih->defaultValue.isNull() && !sqliteObjectExists(DB(), QStringLiteral("DF_SMS_GTARIH")))
    exec(columns[SqlDialect::addedColumnCount]);
}

void TFDM::SBKaydetClick() {
  if (tSMS.state() != Dataset::State::Browse)
    tSMS.post();
}

void TFDM::tSMSBeforeOpen() {
  const int tab = selectedTab ? selectedTab() : 0;
  tSMS.setSql(QStringLiteral("select * from ") + SMSTable + QStringLiteral(" where ") + DurumField +
              (tab != 0 ? QStringLiteral("=1") : QStringLiteral("=0")));
}
