#include "data/SqlStatement.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlResult>
#include <QStringList>
#include <QVariant>
#include <iterator>

// The ODBC headers of Windows need its base types first.
#ifdef Q_OS_WIN
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

#include "data/EException.h"
#include "data/SqlError.h"

namespace sqlstatement {
namespace {

bool isOdbc(const QSqlDriver* driver) {
  return driver && qstrcmp(driver->metaObject()->className(), "QODBCDriver") == 0;
}

// The ODBC handle inside a handle value of Qt's ODBC driver.
SQLHANDLE odbcHandle(const QVariant& v) {
  if (!v.isValid() || v.metaType() != QMetaType::fromType<SQLHANDLE>())
    return SQL_NULL_HANDLE;
  return *static_cast<const SQLHANDLE*>(v.constData());
}

void setTimeout(SQLHANDLE stmt) {
  SQLSetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT,
                 reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(kQueryTimeoutSeconds)),
                 SQL_IS_UINTEGER);
}

// The driver's messages for the last call on handle, one line each; state gets the first
// message's SQLSTATE.
QString diagnostics(SQLSMALLINT type, SQLHANDLE handle, QString* state = nullptr) {
  QStringList lines;
  for (SQLSMALLINT i = 1;; ++i) {
    SQLWCHAR sqlState[6] = {};
    SQLWCHAR text[1024] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagRecW(type, handle, i, sqlState, &native, text,
                                      SQLSMALLINT(std::size(text)), &length)))
      break;
    if (i == 1 && state)
      *state = QString::fromUtf16(reinterpret_cast<const char16_t*>(sqlState));
    lines << QString::fromUtf16(reinterpret_cast<const char16_t*>(text)).trimmed();
  }
  return lines.join(QLatin1Char('\n'));
}

}  // namespace

bool prepare(QSqlQuery& q, const QString& sql) {
  q.setForwardOnly(true);
  if (!q.prepare(sql))
    return false;
  if (isOdbc(q.driver())) {
    if (const SQLHANDLE stmt = odbcHandle(q.result()->handle()))
      setTimeout(stmt);
  }
  return true;
}

namespace {

// Reads every remaining result of a batch, rows dropped, until it has run to its end: SQL
// Server cancels the rest of a batch whose results are dropped. A failed statement does not
// end a batch on SQL Server; a call out of sequence (nothing left to read) does, and so does
// a driver that keeps failing without moving on. Returns the first error met, empty if none.
QString drainResults(SQLHANDLE stmt) {
  QString firstError;
  for (int errorsInARow = 0; errorsInARow < 1000;) {
    const SQLRETURN r = SQLMoreResults(stmt);
    if (r == SQL_NO_DATA || r == SQL_INVALID_HANDLE || r == SQL_NEED_DATA)
      break;
    if (r != SQL_ERROR) {
      errorsInARow = 0;
      continue;
    }
    ++errorsInARow;
    QString state;
    const QString message = diagnostics(SQL_HANDLE_STMT, stmt, &state);
    if (state == QLatin1String("HY010"))
      break;
    if (firstError.isEmpty())
      firstError = message.isEmpty() ? QStringLiteral("Bilinmeyen veritabanı hatası") : message;
  }
  return firstError;
}

}  // namespace

void finishBatch(QSqlQuery& q) {
  if (!isOdbc(q.driver()))
    return;
  const SQLHANDLE stmt = odbcHandle(q.result()->handle());
  if (!stmt)
    return;
  const QString error = drainResults(stmt);
  q.finish();
  if (!error.isEmpty())
    throw EDatabaseError(error);
}

void execText(const QSqlDatabase& db, const QString& sql) {
  if (!isOdbc(db.driver())) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql))
      raiseSqlError(q.lastError());
    return;
  }
  const SQLHANDLE dbc = odbcHandle(db.driver()->handle());
  SQLHANDLE stmt = SQL_NULL_HANDLE;
  if (!dbc || !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt)))
    throw EDatabaseError(dbc ? diagnostics(SQL_HANDLE_DBC, dbc) : QStringLiteral("ODBC bağlantısı yok"));
  struct Free {
    SQLHANDLE h;
    ~Free() { SQLFreeHandle(SQL_HANDLE_STMT, h); }
  } free{stmt};
  setTimeout(stmt);

  std::u16string text = sql.toStdU16String();
  const SQLRETURN r =
      SQLExecDirectW(stmt, reinterpret_cast<SQLWCHAR*>(text.data()), SQLINTEGER(text.size()));
  QString error;
  if (r == SQL_ERROR) {
    error = diagnostics(SQL_HANDLE_STMT, stmt);
    if (error.isEmpty())
      error = QStringLiteral("Bilinmeyen veritabanı hatası");
  }
  const QString later = (r == SQL_NO_DATA || r == SQL_INVALID_HANDLE || r == SQL_NEED_DATA)
                            ? QString()
                            : drainResults(stmt);
  if (error.isEmpty())
    error = later;
  if (!error.isEmpty())
    throw EDatabaseError(error);
}

}  // namespace sqlstatement
