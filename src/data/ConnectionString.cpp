#include "data/ConnectionString.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <iterator>

// The ODBC headers of Windows need its base types first.
#ifdef Q_OS_WIN
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

#include "data/EException.h"

QList<QPair<QString, QString>> parseConnectionString(const QString& text) {
  QList<QPair<QString, QString>> out;
  int i = 0;
  const int n = text.size();
  while (i < n) {
    int eq = text.indexOf(QLatin1Char('='), i);
    int semi = text.indexOf(QLatin1Char(';'), i);
    if (eq < 0 || (semi >= 0 && semi < eq)) {
      // A part without "=": kept as a name with no value so that it is not silently lost.
      const int end = semi < 0 ? n : semi;
      const QString name = text.mid(i, end - i).trimmed();
      if (!name.isEmpty())
        out.append({name, QString()});
      i = end + 1;
      continue;
    }
    const QString name = text.mid(i, eq - i).trimmed();
    int j = eq + 1;
    while (j < n && text[j].isSpace())
      ++j;
    QString value;
    if (j < n && (text[j] == QLatin1Char('"') || text[j] == QLatin1Char('\'') ||
                  text[j] == QLatin1Char('{'))) {
      const QChar close = text[j] == QLatin1Char('{') ? QLatin1Char('}') : text[j];
      int k = j + 1;
      while (k < n) {
        if (text[k] == close) {
          if (k + 1 < n && text[k + 1] == close) {  // doubled: a literal close character
            value += close;
            k += 2;
            continue;
          }
          break;
        }
        value += text[k++];
      }
      i = k + 1;
      int s = text.indexOf(QLatin1Char(';'), i);
      i = s < 0 ? n : s + 1;
    } else {
      const int end = semi < 0 ? n : semi;
      value = text.mid(j, end - j).trimmed();
      i = end + 1;
    }
    if (!name.isEmpty())
      out.append({name, value});
  }
  return out;
}

QString odbcValue(const QString& value) {
  if (value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('}')) ||
      value.contains(QLatin1Char('{')) || value != value.trimmed()) {
    QString v = value;
    v.replace(QLatin1String("}"), QLatin1String("}}"));
    return QLatin1Char('{') + v + QLatin1Char('}');
  }
  return value;
}

QString scrubSecret(const QString& text, const QString& secret) {
  // The value of a password attribute, however it is written...
  static const QRegularExpression attribute(
      QStringLiteral("\\b(PWD|Password)(\\s*=\\s*)(\\{(?:[^}]|\\}\\})*\\}|\"[^\"]*\"|'[^']*'|[^;\\s]*)"),
      QRegularExpression::CaseInsensitiveOption);
  QString out = text;
  out.replace(attribute, QStringLiteral("\\1\\2****"));
  if (secret.isEmpty())
    return out;
  // ...and the password where it stands on its own, never letters inside another word
  // ("a" leaves "Unable" alone).
  const auto wordChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
  for (qsizetype at = out.indexOf(secret); at >= 0; at = out.indexOf(secret, at)) {
    const qsizetype end = at + secret.size();
    const bool alone = (at == 0 || !wordChar(out[at - 1])) && (end == out.size() || !wordChar(out[end]));
    if (alone) {
      out.replace(at, secret.size(), QStringLiteral("****"));
      at += 4;
    } else {
      at = end;
    }
  }
  return out;
}

namespace {

// Qt's ODBC driver hands the driver manager the string's terminating NUL as one more
// character, which ends up in the last attribute's value (a password "pw\0", refused at the
// login). An empty attribute at the end takes it instead.
QString withEmptyLastAttribute(const QString& odbc) {
  return odbc.trimmed().endsWith(QLatin1Char(';')) ? odbc : odbc + QLatin1Char(';');
}

}  // namespace

QString qtOdbcDatabaseName(const QString& odbc) {
  const auto has = [&](const char* what) { return odbc.contains(QLatin1String(what), Qt::CaseInsensitive); };
  const QString trimmed = odbc.trimmed();
  const auto startsWith = [&](const char* what) {
    return trimmed.startsWith(QLatin1String(what), Qt::CaseInsensitive);
  };
  if (has(".dsn")) {
    if (startsWith("FILEDSN="))
      return withEmptyLastAttribute(trimmed.mid(8));
    throw EDatabaseSettingsError(QStringLiteral(
        "Bağlantı tanımında \".dsn\" geçiyor; Qt'nin ODBC sürücüsü bunu dosya DSN'i sanar. "
        "Dosya DSN'i için FILEDSN= yazınız, yoksa adı değiştiriniz"));
  }
  if (has("DRIVER=") || has("SERVER="))
    return withEmptyLastAttribute(odbc);
  if (startsWith("DSN="))
    return withEmptyLastAttribute(trimmed.mid(4));
  throw EDatabaseSettingsError(QStringLiteral("Bağlantı tanımı tanınmadı: DSN veya Driver bulunamadı"));
}

QStringList installedOdbcDrivers() {
  // The driver manager itself says which drivers it can load: unixODBC from odbcinst.ini,
  // Windows from its registry.
  QStringList names;
  SQLHENV env = SQL_NULL_HENV;
  if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    static_assert(sizeof(SQLWCHAR) == sizeof(char16_t));
    SQLWCHAR name[256];
    SQLWCHAR attributes[1024];
    SQLSMALLINT nameLength = 0, attributesLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    // A name longer than the buffer comes back cut (SQL_SUCCESS_WITH_INFO) and matches nothing.
    while (SQL_SUCCEEDED(SQLDriversW(env, direction, name, SQLSMALLINT(std::size(name)),
                                     &nameLength, attributes, SQLSMALLINT(std::size(attributes)),
                                     &attributesLength))) {
      const QString driver = QString::fromUtf16(reinterpret_cast<const char16_t*>(name));
      if (!names.contains(driver, Qt::CaseInsensitive))
        names << driver;
      direction = SQL_FETCH_NEXT;
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
  }
#ifdef Q_OS_WIN
  // Every Windows carries the "SQL Server" driver (SQLSRV32), whatever the list says.
  if (!names.contains(QLatin1String("SQL Server"), Qt::CaseInsensitive))
    names << QStringLiteral("SQL Server");
#endif
  return names;
}

QStringList installedOdbcDataSources() {
  QStringList names;
  SQLHENV env = SQL_NULL_HENV;
  if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLWCHAR name[SQL_MAX_DSN_LENGTH + 1];
    SQLWCHAR description[512];
    SQLSMALLINT nameLength = 0, descriptionLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(SQLDataSourcesW(env, direction, name, SQLSMALLINT(std::size(name)), &nameLength,
                                         description, SQLSMALLINT(std::size(description)), &descriptionLength))) {
      names << QString::fromUtf16(reinterpret_cast<const char16_t*>(name));
      direction = SQL_FETCH_NEXT;
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
  }
  return names;
}

namespace {

QString valueOf(const QList<QPair<QString, QString>>& parts, std::initializer_list<const char*> names,
                bool* found = nullptr) {
  for (const auto& p : parts)
    for (const char* n : names)
      if (p.first.compare(QLatin1String(n), Qt::CaseInsensitive) == 0) {
        if (found)
          *found = true;
        return p.second;
      }
  if (found)
    *found = false;
  return QString();
}

bool isTrue(const QString& v) {
  return v.compare(QLatin1String("SSPI"), Qt::CaseInsensitive) == 0 ||
         v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
         v.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0;
}

const QString kLoginTimeout = QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=15");

// FreeTDS's protocol version "auto" tries a second version after the first login times out,
// and that second try waits for ever on a server that accepts and never answers. A fixed
// version keeps the login time-out; 7.4 is SQL Server 2012 and later, and a connection string
// may name another.
const QString kTdsVersion = QStringLiteral("7.4");

bool isFreeTds(const QString& driver) {
  return driver.compare(QLatin1String("FreeTDS"), Qt::CaseInsensitive) == 0 ||
         QFileInfo(driver).fileName().contains(QLatin1String("tdsodbc"), Qt::CaseInsensitive);
}

QString pickSqlServerDriver(const QStringList& drivers) {
  // Microsoft's current drivers first; Windows' own old "SQL Server" driver last, since it
  // lacks newer TLS versions and data types.
  for (const char* want : {"ODBC Driver 18 for SQL Server", "ODBC Driver 17 for SQL Server",
                           "SQL Server Native Client 11.0", "FreeTDS", "SQL Server"})
    for (const QString& d : drivers)
      if (d.compare(QLatin1String(want), Qt::CaseInsensitive) == 0)
        return d;
  return QString();
}

}  // namespace

ConnectionSpec mapConnectionString(const QString& text, const QStringList& odbcDrivers,
                                   const QString& exeDir) {
  const auto parts = parseConnectionString(text);
  ConnectionSpec spec;
  spec.password = valueOf(parts, {"Password", "PWD"});
  bool hasExtended = false;
  const QString extended = valueOf(parts, {"Extended Properties"}, &hasExtended);
  // Credentials inside Extended Properties stay there; the password is only noted for scrubbing.
  const bool ownPassword = !spec.password.isEmpty();
  if (!ownPassword && hasExtended)
    spec.password = valueOf(parseConnectionString(extended), {"PWD", "Password"});
  // OLE DB's "Connect Timeout" (seconds) becomes the ODBC login time-out; 15 otherwise.
  const int timeout = valueOf(parts, {"Connect Timeout", "Connection Timeout"}).toInt();
  const QString loginTimeout =
      timeout > 0 ? QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(timeout) : kLoginTimeout;

  bool hasProvider = false;
  const QString provider = valueOf(parts, {"Provider"}, &hasProvider);
  if (!hasProvider) {
    bool dsn = false, drv = false;
    valueOf(parts, {"DSN"}, &dsn);
    const QString driverName = valueOf(parts, {"Driver"}, &drv);
    if (!dsn && !drv)
      throw EDatabaseSettingsError(QStringLiteral(
          "Bağlantı tanımı tanınmadı: Provider, DSN veya Driver bulunamadı"));
    // unixODBC also takes the driver library itself, by its full path, without registration.
    const QFileInfo driverFile(driverName);
    const bool driverLibrary = driverFile.isAbsolute() && driverFile.isFile();
    if (drv && !driverLibrary && !odbcDrivers.contains(driverName, Qt::CaseInsensitive))
      throw EDatabaseSettingsError(QStringLiteral("ODBC sürücüsü kurulu değil: ") + driverName);
    spec.driver = QStringLiteral("QODBC");
    spec.databaseName = text;
    bool versionGiven = false;
    valueOf(parts, {"TDS_Version"}, &versionGiven);
    if (drv && isFreeTds(driverName) && !versionGiven)
      spec.databaseName += (text.trimmed().endsWith(QLatin1Char(';')) ? QString() : QStringLiteral(";")) +
                           QStringLiteral("TDS_Version=") + kTdsVersion;
    spec.options = kLoginTimeout;
    return spec;
  }

  const QString prov = provider.toUpper();
  if (prov == QLatin1String("SQLITE")) {
    QString file = valueOf(parts, {"Data Source"});
    if (file.isEmpty())
      throw EDatabaseSettingsError(QStringLiteral("SQLite bağlantısında Data Source (dosya) yok"));
    if (QFileInfo(file).isRelative())
      file = QDir(exeDir).filePath(file);
    spec.driver = QStringLiteral("QSQLITE");
    spec.databaseName = QDir::cleanPath(file);
    spec.options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000");
    return spec;
  }

  QStringList odbc;
  const QString uid = valueOf(parts, {"User ID", "UID"});
  if (prov.startsWith(QLatin1String("MSDASQL"))) {
    const QString dsn = valueOf(parts, {"Data Source", "DSN"});
    if (dsn.isEmpty() && !hasExtended)
      throw EDatabaseSettingsError(QStringLiteral("MSDASQL bağlantısında Data Source (DSN) yok"));
    if (!dsn.isEmpty())
      odbc << QStringLiteral("DSN=") + odbcValue(dsn);
    const QString database = valueOf(parts, {"Initial Catalog"});
    if (!database.isEmpty())
      odbc << QStringLiteral("Database=") + odbcValue(database);
    if (hasExtended && !extended.isEmpty())
      odbc << extended;
  } else if (prov.startsWith(QLatin1String("SQLOLEDB")) ||
             prov.startsWith(QLatin1String("SQLNCLI")) ||
             prov.startsWith(QLatin1String("MSOLEDBSQL"))) {
    const QString driver = pickSqlServerDriver(odbcDrivers);
    if (driver.isEmpty())
      throw EDatabaseSettingsError(QStringLiteral(
          "SQL Server ODBC sürücüsü kurulu değil (ODBC Driver 18/17 for SQL Server, "
          "SQL Server Native Client 11.0, FreeTDS veya SQL Server)"));
    // The driver manager's own spelling: one that matches DRIVER only under the C library's
    // case rules fails where they are Turkish and not ours to set (the Linux side of Wine).
    odbc << QStringLiteral("DRIVER=") + odbcValue(driver);
    const QString server = valueOf(parts, {"Data Source", "Server", "Address", "Addr"});
    if (server.isEmpty())
      throw EDatabaseSettingsError(QStringLiteral("SQL Server bağlantısında Data Source (sunucu) yok"));
    // OLE DB writes a named instance as HOST\INSTANCE and a port as HOST,PORT (maybe after
    // "tcp:"). Microsoft's drivers take that as written; FreeTDS would send "HOST,PORT" as
    // the server's name in its login, which a server may refuse, so it gets host and port
    // apart (a port makes the instance name needless).
    static const QRegularExpression hostPort(QStringLiteral(R"(^(?:tcp:)?([^,\\]+)(?:\\[^,]*)?,\s*(\d+)$)"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = hostPort.match(server.trimmed());
    if (isFreeTds(driver) && m.hasMatch())
      odbc << QStringLiteral("Server=") + odbcValue(m.captured(1).trimmed())
           << QStringLiteral("Port=") + m.captured(2);
    else
      odbc << QStringLiteral("Server=") + odbcValue(server);
    const QString database = valueOf(parts, {"Initial Catalog", "Database"});
    if (!database.isEmpty())
      odbc << QStringLiteral("Database=") + odbcValue(database);
    if (isFreeTds(driver)) {
      const QString version = valueOf(parts, {"TDS_Version"});
      odbc << QStringLiteral("TDS_Version=") + (version.isEmpty() ? kTdsVersion : odbcValue(version));
    }
    if (driver.startsWith(QLatin1String("ODBC Driver 18"))) {
      // Driver 18 insists on a trusted certificate by default; hotel servers rarely have one.
      const QString enc = valueOf(parts, {"Use Encryption for Data", "Encrypt"});
      odbc << QStringLiteral("Encrypt=") + (isTrue(enc) ? QStringLiteral("yes") : QStringLiteral("no"));
      const QString trust = valueOf(parts, {"Trust Server Certificate", "TrustServerCertificate"});
      if (isTrue(enc))
        odbc << QStringLiteral("TrustServerCertificate=") +
                    (isTrue(trust) ? QStringLiteral("yes") : QStringLiteral("no"));
    }
    const QString integrated = valueOf(parts, {"Integrated Security", "Trusted_Connection"});
    if (isTrue(integrated) && uid.isEmpty()) {
      odbc << QStringLiteral("Trusted_Connection=yes");
      spec.driver = QStringLiteral("QODBC");
      spec.databaseName = odbc.join(QLatin1Char(';'));
      spec.options = loginTimeout;
      return spec;
    }
  } else {
    throw EDatabaseSettingsError(QStringLiteral("Bilinmeyen bağlantı sağlayıcısı (Provider): ") + provider);
  }
  if (!uid.isEmpty())
    odbc << QStringLiteral("UID=") + odbcValue(uid);
  if (ownPassword)
    odbc << QStringLiteral("PWD=") + odbcValue(spec.password);
  spec.driver = QStringLiteral("QODBC");
  spec.databaseName = odbc.join(QLatin1Char(';'));
  spec.options = loginTimeout;
  return spec;
}

QString connectionTarget(const QString& text) {
  QString server, database, dsn;
  for (const auto& [name, value] : parseConnectionString(text)) {
    const QString n = name.toLower();
    if (n == QLatin1String("data source") || n == QLatin1String("server") || n == QLatin1String("address") ||
        n == QLatin1String("addr") || n == QLatin1String("network address"))
      server = value;
    else if (n == QLatin1String("initial catalog") || n == QLatin1String("database"))
      database = value;
    else if (n == QLatin1String("dsn"))
      dsn = value;
  }
  if (server.isEmpty())
    server = dsn;
  if (server.isEmpty())
    return database;
  return database.isEmpty() ? server : server + QStringLiteral(" / ") + database;
}
