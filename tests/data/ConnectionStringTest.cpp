/*
 * Checks how a provider-style "key=value;" connection string is mapped onto a Qt SQL driver and
 * its database name, given the ODBC drivers reported as installed and a base folder for relative
 * SQLite paths. Two parameterized tables drive mapConnectionString. One table holds strings it
 * must accept, with the expected driver and name. The other holds strings it must refuse with an
 * EDatabaseError that names the cause but never the password. Further tests cover the name handed
 * to Qt's ODBC driver, the driver list read through the driver manager, how values are braced, and
 * how secrets are masked in messages.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "data/ConnectionString.h"
#include "data/EException.h"

namespace {

// One accepted input: the string, the drivers to treat as installed, and the expected Qt driver
// and database name.
struct Case {
  const char* text;
  QStringList drivers;
  const char* driver;
  const char* database;
};

// kFreeTds offers only FreeTDS. kMs adds two versioned SQL Server ODBC drivers, and the cases show
// the named driver with the highest version being picked over FreeTDS.
const QStringList kFreeTds{QStringLiteral("FreeTDS")};
const QStringList kMs{QStringLiteral("FreeTDS"), QStringLiteral("ODBC Driver 17 for SQL Server"),
                      QStringLiteral("ODBC Driver 18 for SQL Server")};

class MapConnectionString : public ::testing::TestWithParam<Case> {};

// Every ODBC result must also carry a login timeout option. The ConnectionStringParts test shows
// it defaults to 15 when the string gives none.
TEST_P(MapConnectionString, mapsOntoDriver) {
  const Case& c = GetParam();
  const ConnectionSpec spec =
      mapConnectionString(QString::fromUtf8(c.text), c.drivers, QStringLiteral("/opt/ulakhan"));
  EXPECT_EQ(spec.driver.toStdString(), c.driver);
  EXPECT_EQ(spec.databaseName.toStdString(), c.database);
  if (spec.driver == QLatin1String("QODBC")) {
    EXPECT_TRUE(spec.options.contains(QLatin1String("SQL_ATTR_LOGIN_TIMEOUT")));
  }
}

// Some worked cases: an unquoted password stops at the first ";" (so "a;b}c" becomes "a"), while a
// quoted one is kept whole, braced, with "}" doubled. Initial Catalog becomes Database, and SSPI
// becomes Trusted_Connection=yes. A relative SQLite path is joined to the base folder and
// normalized, so "data/../q.db" becomes "/opt/ulakhan/q.db". Keys are matched without regard to
// case or surrounding spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, MapConnectionString,
    ::testing::Values(
        Case{"Provider=MSDASQL.1;Persist Security Info=False;Data Source=SMSDB;", kFreeTds,
             "QODBC", "DSN=SMSDB"},
        Case{"Provider=MSDASQL.1;Password=gizli;User ID=sa;Data Source=OTEL", {}, "QODBC",
             "DSN=OTEL;UID=sa;PWD=gizli"},
        Case{"Provider=MSDASQL.1;Data Source=OTEL;Initial Catalog=OTEL2024", {}, "QODBC",
             "DSN=OTEL;Database=OTEL2024"},
        Case{"Provider=MSDASQL.1;Data Source=OTEL;User ID=sa;Password=a;b}c", {}, "QODBC",
             "DSN=OTEL;UID=sa;PWD=a"},
        Case{"Provider=MSDASQL.1;Data Source=OTEL;User ID=sa;Password=\"a;b}c\"", {}, "QODBC",
             "DSN=OTEL;UID=sa;PWD={a;b}}c}"},
        Case{"Provider=SQLOLEDB.1;Password=pw;Persist Security Info=True;User ID=sa;"
             "Initial Catalog=OTEL;Data Source=SRV\\SQLEXPRESS",
             kFreeTds, "QODBC",
             "DRIVER=FreeTDS;Server=SRV\\SQLEXPRESS;Database=OTEL;TDS_Version=7.4;UID=sa;PWD=pw"},
        Case{"Provider=SQLNCLI11;Integrated Security=SSPI;Initial Catalog=OTEL;Data Source=SRV",
             kFreeTds, "QODBC",
             "DRIVER=FreeTDS;Server=SRV;Database=OTEL;TDS_Version=7.4;Trusted_Connection=yes"},
        // FreeTDS gets a fixed protocol version, 7.4 unless the string names one.
        Case{"Provider=SQLOLEDB.1;Data Source=OLD;User ID=sa;Password=pw;TDS_Version=7.2",
             kFreeTds, "QODBC", "DRIVER=FreeTDS;Server=OLD;TDS_Version=7.2;UID=sa;PWD=pw"},
        // FreeTDS gets a port apart: as "HOST,PORT" it would name the server so in its login.
        Case{"Provider=SQLOLEDB.1;Data Source=10.0.0.5,1433;Initial Catalog=OTEL;User ID=u;Password=p",
             kFreeTds, "QODBC",
             "DRIVER=FreeTDS;Server=10.0.0.5;Port=1433;Database=OTEL;TDS_Version=7.4;UID=u;PWD=p"},
        Case{"Provider=SQLOLEDB.1;Data Source=tcp:SRV\\SQLEXPRESS, 50123;User ID=u;Password=p",
             kFreeTds, "QODBC", "DRIVER=FreeTDS;Server=SRV;Port=50123;TDS_Version=7.4;UID=u;PWD=p"},
        Case{"Provider=MSOLEDBSQL;Data Source=10.0.0.5,1433;Initial Catalog=OTEL;User ID=u;Password=p",
             kMs, "QODBC",
             "DRIVER=ODBC Driver 18 for SQL Server;Server=10.0.0.5,1433;Database=OTEL;Encrypt=no;"
             "UID=u;PWD=p"},
        Case{"Provider=SQLOLEDB;Data Source=SRV;Initial Catalog=OTEL;User ID=u;Password=p",
             {QStringLiteral("FreeTDS"), QStringLiteral("ODBC Driver 17 for SQL Server")}, "QODBC",
             "DRIVER=ODBC Driver 17 for SQL Server;Server=SRV;Database=OTEL;UID=u;PWD=p"},
        // Windows: Microsoft's drivers before Windows' own "SQL Server", which every Windows has.
        Case{"Provider=SQLOLEDB.1;Data Source=SRV;Initial Catalog=OTEL;User ID=u;Password=p",
             {QStringLiteral("SQL Server")}, "QODBC",
             "DRIVER=SQL Server;Server=SRV;Database=OTEL;UID=u;PWD=p"},
        Case{"Provider=MSOLEDBSQL;Data Source=SRV;Integrated Security=SSPI",
             {QStringLiteral("SQL Server"), QStringLiteral("SQL Server Native Client 11.0")}, "QODBC",
             "DRIVER=SQL Server Native Client 11.0;Server=SRV;Trusted_Connection=yes"},
        Case{"Provider=SQLOLEDB;Data Source=SRV;User ID=u;Password=p",
             {QStringLiteral("SQL Server"), QStringLiteral("ODBC Driver 17 for SQL Server")}, "QODBC",
             "DRIVER=ODBC Driver 17 for SQL Server;Server=SRV;UID=u;PWD=p"},
        Case{"Driver={SQL Server};Server=SRV;Trusted_Connection=yes", {QStringLiteral("SQL Server")},
             "QODBC", "Driver={SQL Server};Server=SRV;Trusted_Connection=yes"},
        Case{"DSN=SMSDB;UID=sa;PWD=x", {}, "QODBC", "DSN=SMSDB;UID=sa;PWD=x"},
        Case{"Driver=FreeTDS;Server=srv;Port=1433;Database=OTEL", kFreeTds, "QODBC",
             "Driver=FreeTDS;Server=srv;Port=1433;Database=OTEL;TDS_Version=7.4"},
        Case{"Driver={FreeTDS};Server=srv;TDS_Version=7.3;", kFreeTds, "QODBC",
             "Driver={FreeTDS};Server=srv;TDS_Version=7.3;"},
        Case{"Provider=SQLite;Data Source=ulakhan.db", {}, "QSQLITE", "/opt/ulakhan/ulakhan.db"},
        Case{"Provider=SQLite;Data Source=data/../q.db;", {}, "QSQLITE", "/opt/ulakhan/q.db"},
        Case{"provider=sqlite; data source = /var/lib/ulakhan/u.db", {}, "QSQLITE",
             "/var/lib/ulakhan/u.db"}));

// What Qt's ODBC driver passes to the driver manager for a database name (its own rule).
QString asQtPassesIt(const QString& name) {
  // The order matters: ".dsn" anywhere in the name wins first, so a data source name that merely
  // contains ".dsn" would be sent as a file data source.
  if (name.contains(QLatin1String(".dsn"), Qt::CaseInsensitive))
    return QStringLiteral("FILEDSN=") + name;
  if (name.contains(QLatin1String("DRIVER="), Qt::CaseInsensitive) ||
      name.contains(QLatin1String("SERVER="), Qt::CaseInsensitive))
    return name;
  return QStringLiteral("DSN=") + name;
}

// Every ODBC string the mapping makes reaches the driver manager exactly as made, whatever
// Qt's driver adds in front of a name: data sources included.
TEST(QtOdbcDatabaseName, driverManagerGetsTheStringAsMade) {
  // Each string is run through qtOdbcDatabaseName and then through Qt's prefix rule, so the check
  // holds whichever of the three prefixes Qt would add.
  for (const char* odbc :
       {"DSN=SMSDB", "DSN=OTEL;UID=sa;PWD={a;b}}c}", "DSN={my dsn};Database=OTEL", " dsn=SMSDB;UID=sa",
        "DSN=SMSDB;UID=sa;PWD=driver=x", "Driver=FreeTDS;Server=srv;Port=1433",
        "Driver={SQL Server};Server=SRV;Trusted_Connection=yes", "FILEDSN=/etc/otel.dsn;PWD=x"}) {
    const QString text = QString::fromUtf8(odbc);
    // Qt's driver also hands on the string's final NUL: an empty last attribute takes it.
    const QString handed = qtOdbcDatabaseName(text);
    EXPECT_TRUE(handed.endsWith(';')) << handed.toStdString();
    // chopped(1) drops the trailing ";". The comparison ignores case and trims the input, which is
    // how " dsn=SMSDB;UID=sa" can match.
    EXPECT_EQ(asQtPassesIt(handed).chopped(1).compare(text.trimmed(), Qt::CaseInsensitive), 0)
        << odbc << " -> " << asQtPassesIt(qtOdbcDatabaseName(text)).toStdString();
  }
  // A name Qt would take for a file data source, however it is handed on.
  EXPECT_THROW(qtOdbcDatabaseName(QStringLiteral("DSN=otel.dsn.yedek")), EDatabaseError);
}

// A refused input. mentions is text the error message must contain, such as the unknown provider,
// the missing driver or the missing key.
struct Bad {
  const char* text;
  QStringList drivers;
  const char* mentions;
};

class RejectConnectionString : public ::testing::TestWithParam<Bad> {};

// Every input carries the password S3cret, so the second check proves that the message never
// echoes it.
TEST_P(RejectConnectionString, namesTheCauseWithoutPassword) {
  const Bad& c = GetParam();
  try {
    mapConnectionString(QString::fromUtf8(c.text), c.drivers, QStringLiteral("/opt/ulakhan"));
    FAIL() << "accepted " << c.text;
  } catch (const EDatabaseError& e) {
    const QString msg = e.message();
    EXPECT_TRUE(msg.contains(QString::fromUtf8(c.mentions))) << msg.toStdString();
    EXPECT_FALSE(msg.contains(QLatin1String("S3cret"))) << msg.toStdString();
  }
}

// The refusals cover: a provider the mapping does not know; a SQL Server provider with no driver
// installed, where the message names FreeTDS; an ODBC driver not in the list; a string without
// Provider; a driver library path that does not exist; and SQLite or MSDASQL without Data Source.
INSTANTIATE_TEST_SUITE_P(
    Table, RejectConnectionString,
    ::testing::Values(
        Bad{"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=x.mdb;Password=S3cret", {},
            "Microsoft.Jet.OLEDB.4.0"},
        Bad{"Provider=SQLOLEDB.1;Data Source=SRV;User ID=sa;Password=S3cret", {}, "FreeTDS"},
        Bad{"Driver={Oracle 19};DBQ=x;PWD=S3cret", kFreeTds, "Oracle 19"},
        Bad{"Server=SRV;Password=S3cret", kFreeTds, "Provider"},
        Bad{"Driver=/yok/odbc/libtdsodbc.so;Server=srv;PWD=S3cret", kFreeTds,
            "/yok/odbc/libtdsodbc.so"},
        Bad{"Provider=SQLite", {}, "Data Source"},
        Bad{"Provider=MSDASQL.1;Password=S3cret", {}, "Data Source"}));

// Connect Timeout=5 is passed on as SQL_ATTR_LOGIN_TIMEOUT=5. A quoted Extended Properties value
// becomes the whole ODBC string, its PWD is taken out as the password, and the timeout falls back
// to 15.
TEST(ConnectionStringParts, connectTimeoutAndExtendedProperties) {
  const ConnectionSpec a = mapConnectionString(
      "Provider=SQLOLEDB.1;Data Source=SRV;Connect Timeout=5", kFreeTds, "/x");
  EXPECT_EQ(a.options.toStdString(), "SQL_ATTR_LOGIN_TIMEOUT=5");
  const ConnectionSpec b = mapConnectionString(
      "Provider=MSDASQL.1;Extended Properties=\"DSN=OTEL;UID=sa;PWD=pw\"", {}, "/x");
  EXPECT_EQ(b.databaseName.toStdString(), "DSN=OTEL;UID=sa;PWD=pw");
  EXPECT_EQ(b.password.toStdString(), "pw");
  EXPECT_EQ(b.options.toStdString(), "SQL_ATTR_LOGIN_TIMEOUT=15");
}

// unixODBC loads a driver named by the full path of its library, registered or not.
TEST(ConnectionStringParts, driverGivenAsLibraryPathIsTakenAsWritten) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // An empty file is enough, because the path only has to exist. Its name, libtdsodbc.so, marks
  // the driver as FreeTDS, so TDS_Version=7.4 is appended.
  const QString lib = dir.filePath(QStringLiteral("libtdsodbc.so"));
  QFile f(lib);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  const QString text = QStringLiteral("Driver=") + lib + QStringLiteral(";Server=srv;Database=OTEL");
  const ConnectionSpec spec = mapConnectionString(text, {}, QStringLiteral("/x"));
  EXPECT_EQ(spec.driver, QStringLiteral("QODBC"));
  EXPECT_EQ(spec.databaseName, text + QStringLiteral(";TDS_Version=7.4"));  // FreeTDS by its file
}

// The list comes from the driver manager: unixODBC reads the odbcinst.ini that ODBCSYSINI
// names; Windows reads its registry and always has its own "SQL Server" driver.
TEST(InstalledOdbcDrivers, listsWhatTheDriverManagerKnows) {
#ifdef Q_OS_WIN
  EXPECT_TRUE(installedOdbcDrivers().contains(QStringLiteral("SQL Server"))) << installedOdbcDrivers().join(u',').toStdString();
#else
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile ini(dir.filePath(QStringLiteral("odbcinst.ini")));
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  // The [ODBC] section holds driver manager settings, not a driver, and must not appear in the
  // list.
  ini.write("[ODBC]\nTrace=No\n\n[ODBC Driver 18 for SQL Server]\nDriver=/yok/libmsodbcsql-18.so\n\n"
            "[FreeTDS]\nDriver=libtdsodbc.so\n");
  ini.close();
  // The old value is put back right after the list is read and before any expectation, so a
  // failing check cannot leave ODBCSYSINI pointing at the temporary folder.
  const QByteArray old = qgetenv("ODBCSYSINI");
  qputenv("ODBCSYSINI", QFile::encodeName(dir.path()));
  const QStringList drivers = installedOdbcDrivers();
  if (old.isEmpty())
    qunsetenv("ODBCSYSINI");
  else
    qputenv("ODBCSYSINI", old);
  EXPECT_TRUE(drivers.contains(QStringLiteral("ODBC Driver 18 for SQL Server"))) << drivers.join(u',').toStdString();
  EXPECT_TRUE(drivers.contains(QStringLiteral("FreeTDS")));
  EXPECT_FALSE(drivers.contains(QStringLiteral("ODBC"), Qt::CaseInsensitive));
  // With the listed drivers, the versioned SQL Server driver wins over FreeTDS, and Encrypt=no is
  // added to its string.
  EXPECT_EQ(mapConnectionString("Provider=SQLOLEDB;Data Source=SRV", drivers, "/x").databaseName.toStdString(),
            "DRIVER=ODBC Driver 18 for SQL Server;Server=SRV;Encrypt=no");
#endif
}

TEST(ConnectionStringParts, bracesValuesThatOdbcWouldSplit) {
  // Braces are added only when needed: a ";" or "}" inside the value, or a leading space that ODBC
  // would drop. An inner "}" is doubled.
  EXPECT_EQ(odbcValue(QStringLiteral("plain")), QStringLiteral("plain"));
  EXPECT_EQ(odbcValue(QStringLiteral("a;b")), QStringLiteral("{a;b}"));
  EXPECT_EQ(odbcValue(QStringLiteral("a}b")), QStringLiteral("{a}}b}"));
  EXPECT_EQ(odbcValue(QStringLiteral(" x")), QStringLiteral("{ x}"));
}

// Only the password: its value in a connection string, or the password as a word of its own,
// never letters inside other words.
TEST(ConnectionStringParts, scrubMasksThePasswordOnly) {
  // masked is the expected text. The secret is replaced where it is the value of a PWD or Password
  // key, in braced, quoted or bare form, or where it stands as a word of its own. An empty secret
  // still masks the value after PWD=.
  struct {
    const char* text;
    const char* secret;
    const char* masked;
  } cases[] = {
      {"login pw failed for pw", "pw", "login **** failed for ****"},
      {"Unable to connect: Adaptive Server is unavailable", "a",
       "Unable to connect: Adaptive Server is unavailable"},
      {"bad string DSN=X;UID=sa;PWD=a;", "a", "bad string DSN=X;UID=sa;PWD=****;"},
      {"Password = {x;y}}z} Server=s", "x;y}z", "Password = **** Server=s"},
      {"pwd='gizli yer' ok", "gizli yer", "pwd=**** ok"},
      {"secret-x and xsecret", "secret", "****-x and xsecret"},
      {"PWD=S3cret; no secret given", "", "PWD=****; no secret given"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(scrubSecret(QString::fromUtf8(c.text), QString::fromUtf8(c.secret)),
              QString::fromUtf8(c.masked))
        << c.text;
}

}  // namespace
