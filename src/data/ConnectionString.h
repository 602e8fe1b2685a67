#pragma once
#include <QString>
#include <QStringList>
#include <functional>

// How an OLE DB connection string from the settings maps onto a Qt Sql driver. Pure: the
// installed ODBC drivers and the program folder are handed in, so tests run it as a table.
struct ConnectionSpec {
  QString driver;        // "QODBC" or "QSQLITE"
  QString databaseName;  // the ODBC connection string, or the SQLite file path
  QString options;       // QSqlDatabase connect options
  QString password;      // the password found in the string (only to scrub error texts)
};

// The ODBC drivers the driver manager knows (SQLDrivers), by name; on Windows always with its
// built-in "SQL Server" driver.
QStringList installedOdbcDrivers();

// The ODBC data sources (DSN) this process's driver manager knows, user and system ones.
QStringList installedOdbcDataSources();

// Maps text. A string that fits no known form, a provider we do not know or a driver that is
// not installed raises EDatabaseSettingsError (an EDatabaseError) naming which; the text never
// holds the password.
// exeDir: the folder a relative SQLite file is taken from.
ConnectionSpec mapConnectionString(const QString& text, const QStringList& odbcDrivers,
                                   const QString& exeDir);

// The text to hand Qt's ODBC driver so that the driver manager gets odbc exactly. Qt puts
// "DSN=" before a text that holds neither "DRIVER=" nor "SERVER=", and "FILEDSN=" before any
// text holding ".dsn", so a data-source string would otherwise reach the driver manager as
// "DSN=DSN=...". It ends in ";": Qt also hands on the terminating NUL, which would otherwise
// land in the last attribute's value. Raises EDatabaseError for a text Qt would change whatever it is given.
QString qtOdbcDatabaseName(const QString& odbc);

// Splits "a=b;c=d" into pairs (names trimmed, values trimmed and unquoted; "..." and '...'
// and ODBC {...} values may hold ";").
QList<QPair<QString, QString>> parseConnectionString(const QString& text);

// Where a connection string leads, for the operator to read: the server (with its port or
// instance) and the database, the data source name, or the SQLite file; never a user name or
// a password. Empty when the text names none of them.
QString connectionTarget(const QString& text);

// An ODBC attribute value, braced when it holds ";", "}", "{" or blanks at its ends.
QString odbcValue(const QString& value);

// Puts asterisks in place of the value of every PWD= or Password= in text, and of secret (when
// not empty) where it stands as a word of its own.
QString scrubSecret(const QString& text, const QString& secret);
