#include "data/SqlStatement.h"
#include "data/DbThread.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>
#include <QStringList>
#include <QVariant>
#include <iterator>
#include <string>
#include <vector>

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

// Frees its statement handle, however the scope is left.
struct StatementHandle {
  SQLHANDLE h = SQL_NULL_HANDLE;
  ~StatementHandle() {
    if (h)
      SQLFreeHandle(SQL_HANDLE_STMT, h);
  }
};

SQLHANDLE newStatement(const QSqlDatabase& db, StatementHandle& holder) {
  const SQLHANDLE dbc = odbcHandle(db.driver()->handle());
  if (!dbc || !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &holder.h)))
    throw EDatabaseError(dbc ? diagnostics(SQL_HANDLE_DBC, dbc) : QStringLiteral("ODBC bağlantısı yok"));
  setTimeout(holder.h);
  return holder.h;
}

[[noreturn]] void fail(SQLHANDLE stmt) {
  QString state;
  QString text = diagnostics(SQL_HANDLE_STMT, stmt, &state);
  if (text.isEmpty())
    text = QStringLiteral("Bilinmeyen veritabanı hatası");
  // SQLSTATE class 08: the connection itself is gone.
  if (state.startsWith(QLatin1String("08")))
    throw EConnectionLost(text);
  throw EDatabaseError(text);
}

// One bound value and the memory the driver reads it from until the statement has run.
struct Bound {
  std::u16string text;
  QByteArray bytes;
  qint64 integer = 0;
  double real = 0;
  SQL_TIMESTAMP_STRUCT stamp{};
  SQLLEN indicator = 0;
};

void bindValue(SQLHANDLE stmt, SQLUSMALLINT n, const QVariant& v, Bound& b) {
  SQLSMALLINT cType = SQL_C_WCHAR, sqlType = SQL_WVARCHAR, digits = 0;
  SQLULEN size = 1;
  SQLPOINTER data = nullptr;
  SQLLEN capacity = 0;
  const int type = v.metaType().id();
  if (v.isNull() || !v.isValid()) {
    b.indicator = SQL_NULL_DATA;  // an untyped NULL; the server converts it to the column's type
  } else if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt ||
             type == QMetaType::Short || type == QMetaType::UShort || type == QMetaType::Bool) {
    b.integer = v.toLongLong();
    cType = SQL_C_SBIGINT;
    sqlType = SQL_BIGINT;
    data = &b.integer;
    b.indicator = 0;
  } else if (type == QMetaType::Double || type == QMetaType::Float) {
    b.real = v.toDouble();
    cType = SQL_C_DOUBLE;
    sqlType = SQL_DOUBLE;
    data = &b.real;
    b.indicator = 0;
  } else if (type == QMetaType::QDateTime || type == QMetaType::QDate) {
    const QDateTime t = type == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime();
    b.stamp = {SQLSMALLINT(t.date().year()), SQLUSMALLINT(t.date().month()), SQLUSMALLINT(t.date().day()),
               SQLUSMALLINT(t.time().hour()), SQLUSMALLINT(t.time().minute()), SQLUSMALLINT(t.time().second()),
               SQLUINTEGER(t.time().msec()) * 1000000u};
    cType = SQL_C_TYPE_TIMESTAMP;
    sqlType = SQL_TYPE_TIMESTAMP;
    size = 23;  // datetime: milliseconds
    digits = 3;
    data = &b.stamp;
    b.indicator = sizeof(b.stamp);
  } else if (type == QMetaType::QByteArray) {
    b.bytes = v.toByteArray();
    cType = SQL_C_BINARY;
    sqlType = b.bytes.size() > 8000 ? SQL_LONGVARBINARY : SQL_VARBINARY;
    size = SQLULEN(std::max<qsizetype>(b.bytes.size(), 1));
    data = b.bytes.data();
    capacity = b.indicator = SQLLEN(b.bytes.size());
  } else {
    b.text = v.toString().toStdU16String();
    // Past 4000 characters nvarchar needs its long form (nvarchar(max), ntext).
    sqlType = b.text.size() > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
    size = SQLULEN(std::max<size_t>(b.text.size(), 1));
    data = b.text.data();
    capacity = b.indicator = SQLLEN(b.text.size() * sizeof(char16_t));
  }
  if (!SQL_SUCCEEDED(SQLBindParameter(stmt, n, SQL_PARAM_INPUT, cType, sqlType, size, digits, data,
                                      capacity, &b.indicator)))
    fail(stmt);
}

// Long values come in pieces: every piece of a text or binary column.
template <typename Unit>
bool readLong(SQLHANDLE stmt, SQLUSMALLINT column, SQLSMALLINT cType, std::basic_string<Unit>& out) {
  out.clear();
  Unit buffer[2048];
  for (;;) {
    SQLLEN length = 0;
    const SQLRETURN r = SQLGetData(stmt, column, cType, buffer, sizeof(buffer), &length);
    if (r == SQL_NO_DATA)
      return true;
    if (!SQL_SUCCEEDED(r))
      fail(stmt);
    if (length == SQL_NULL_DATA)
      return false;
    // A text piece ends in a terminating zero the length leaves out.
    const size_t room = cType == SQL_C_BINARY ? sizeof(buffer) : sizeof(buffer) - sizeof(Unit);
    const size_t got = (length == SQL_NO_TOTAL || size_t(length) > room) ? room : size_t(length);
    out.append(buffer, got / sizeof(Unit));
    if (r == SQL_SUCCESS)
      return true;
  }
}

QVariant readValue(SQLHANDLE stmt, SQLUSMALLINT column, SQLSMALLINT sqlType, SQLSMALLINT scale) {
  SQLLEN length = 0;
  switch (sqlType) {
    case SQL_BIT:
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER: {
      SQLINTEGER v = 0;
      if (!SQL_SUCCEEDED(SQLGetData(stmt, column, SQL_C_SLONG, &v, 0, &length)))
        fail(stmt);
      return length == SQL_NULL_DATA ? QVariant(QMetaType::fromType<int>()) : QVariant(int(v));
    }
    case SQL_BIGINT: {
      SQLBIGINT v = 0;
      if (!SQL_SUCCEEDED(SQLGetData(stmt, column, SQL_C_SBIGINT, &v, 0, &length)))
        fail(stmt);
      return length == SQL_NULL_DATA ? QVariant(QMetaType::fromType<qlonglong>()) : QVariant(qlonglong(v));
    }
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE: {
      double v = 0;
      if (!SQL_SUCCEEDED(SQLGetData(stmt, column, SQL_C_DOUBLE, &v, 0, &length)))
        fail(stmt);
      return length == SQL_NULL_DATA ? QVariant(QMetaType::fromType<double>()) : QVariant(v);
    }
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIMESTAMP:
    case SQL_DATETIME: {
      SQL_TIMESTAMP_STRUCT t{};
      if (!SQL_SUCCEEDED(SQLGetData(stmt, column, SQL_C_TYPE_TIMESTAMP, &t, sizeof(t), &length)))
        fail(stmt);
      if (length == SQL_NULL_DATA)
        return QVariant(sqlType == SQL_TYPE_DATE ? QMetaType::fromType<QDate>() : QMetaType::fromType<QDateTime>());
      const QDate date(t.year, t.month, t.day);
      if (sqlType == SQL_TYPE_DATE)
        return date;
      return QDateTime(date, QTime(t.hour, t.minute, t.second, int(t.fraction / 1000000u)));
    }
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: {
      std::basic_string<char> bytes;
      if (!readLong(stmt, column, SQL_C_BINARY, bytes))
        return QVariant(QMetaType::fromType<QByteArray>());
      return QByteArray(bytes.data(), qsizetype(bytes.size()));
    }
    default: {
      // Texts (and numbers with decimals, read as the server writes them).
      std::u16string text;
      if (!readLong(stmt, column, SQL_C_WCHAR, text)) {
        if (sqlType == SQL_DECIMAL || sqlType == SQL_NUMERIC)
          return QVariant(scale > 0 ? QMetaType::fromType<double>() : QMetaType::fromType<qlonglong>());
        return QVariant(QMetaType::fromType<QString>());
      }
      QString value = QString::fromStdU16String(text);
      if (sqlType == SQL_DECIMAL || sqlType == SQL_NUMERIC)
        return scale > 0 ? QVariant(value.toDouble()) : QVariant(value.toLongLong());
      return value;
    }
  }
}

// What readValue makes of a column of this type.
QMetaType::Type typeOf(SQLSMALLINT sqlType, SQLSMALLINT scale) {
  switch (sqlType) {
    case SQL_BIT:
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER: return QMetaType::Int;
    case SQL_BIGINT: return QMetaType::LongLong;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE: return QMetaType::Double;
    case SQL_DECIMAL:
    case SQL_NUMERIC: return scale > 0 ? QMetaType::Double : QMetaType::LongLong;
    case SQL_TYPE_DATE: return QMetaType::QDate;
    case SQL_TYPE_TIMESTAMP:
    case SQL_DATETIME: return QMetaType::QDateTime;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: return QMetaType::QByteArray;
    default: return QMetaType::QString;
  }
}

Result runOdbc(const QSqlDatabase& db, const QString& sql, const QVariantList& values, const RowSink& onRow) {
  StatementHandle holder;
  const SQLHANDLE stmt = newStatement(db, holder);
  std::u16string text = sql.toStdU16String();
  if (!SQL_SUCCEEDED(SQLPrepareW(stmt, reinterpret_cast<SQLWCHAR*>(text.data()), SQLINTEGER(text.size()))))
    fail(stmt);
  std::vector<Bound> bound(size_t(values.size()));
  for (qsizetype i = 0; i < values.size(); ++i)
    bindValue(stmt, SQLUSMALLINT(i + 1), values[i], bound[size_t(i)]);

  Result result;
  SQLRETURN r = SQLExecute(stmt);
  if (r == SQL_ERROR) {
    QString state;
    const QString error = diagnostics(SQL_HANDLE_STMT, stmt, &state);
    if (state.startsWith(QLatin1String("08")))
      throw EConnectionLost(error);
    drainResults(stmt);  // the rest of a batch runs, as SQL Server would run it anyway
    throw EDatabaseError(error.isEmpty() ? QStringLiteral("Bilinmeyen veritabanı hatası") : error);
  }
  // The first result with columns gives the rows; results before it (a count, or nothing
  // under NOCOUNT) give the count of changed rows.
  while (r != SQL_NO_DATA) {
    SQLSMALLINT columns = 0;
    if (!SQL_SUCCEEDED(SQLNumResultCols(stmt, &columns)))
      fail(stmt);
    if (columns > 0) {
      std::vector<SQLSMALLINT> types(static_cast<size_t>(columns)), scales(static_cast<size_t>(columns));
      for (SQLSMALLINT c = 1; c <= columns; ++c) {
        SQLWCHAR name[256] = {};
        SQLSMALLINT nameLength = 0, type = 0, scale = 0, nullable = 0;
        SQLULEN size = 0;
        if (!SQL_SUCCEEDED(SQLDescribeColW(stmt, SQLUSMALLINT(c), name, SQLSMALLINT(std::size(name)), &nameLength,
                                           &type, &size, &scale, &nullable)))
          fail(stmt);
        result.names << QString::fromUtf16(reinterpret_cast<const char16_t*>(name), nameLength);
        const bool text = type == SQL_CHAR || type == SQL_VARCHAR || type == SQL_WCHAR || type == SQL_WVARCHAR;
        result.lengths << (text && size > 0 && size <= 8000 ? int(size) : -1);
        result.types << typeOf(type, scale);
        types[size_t(c - 1)] = type;
        scales[size_t(c - 1)] = scale;
      }
      for (;;) {
        const SQLRETURN f = SQLFetch(stmt);
        if (f == SQL_NO_DATA)
          break;
        if (!SQL_SUCCEEDED(f))
          fail(stmt);
        QVariantList row;
        row.reserve(columns);
        for (SQLSMALLINT c = 1; c <= columns; ++c)
          row << readValue(stmt, SQLUSMALLINT(c), types[size_t(c - 1)], scales[size_t(c - 1)]);
        if (onRow)
          onRow(row);
        else
          result.rows << row;
      }
      break;
    }
    SQLLEN count = -1;
    if (SQL_SUCCEEDED(SQLRowCount(stmt, &count)) && count >= 0)
      result.rowsAffected = result.rowsAffected < 0 ? count : result.rowsAffected + count;
    r = SQLMoreResults(stmt);
    if (r == SQL_ERROR)
      fail(stmt);
  }
  const QString later = drainResults(stmt);
  if (!later.isEmpty())
    throw EDatabaseError(later);
  return result;
}

Result runQt(const QSqlDatabase& db, const QString& sql, const QVariantList& values, const RowSink& onRow) {
  QSqlQuery q(db);
  q.setForwardOnly(true);
  if (!q.prepare(sql))
    raiseSqlError(q.lastError());
  for (const QVariant& v : values)
    q.addBindValue(v);
  if (!q.exec())
    raiseSqlError(q.lastError());
  Result result;
  const QSqlRecord record = q.record();
  for (int i = 0; i < record.count(); ++i) {
    result.names << record.fieldName(i);
    result.lengths << -1;
    result.types << QMetaType::Type(record.field(i).metaType().id());
  }
  if (!record.isEmpty())
    result.table = record.field(0).tableName();
  while (q.next()) {
    QVariantList row;
    row.reserve(record.count());
    for (int i = 0; i < record.count(); ++i)
      row << q.value(i);
    if (onRow)
      onRow(row);
    else
      result.rows << row;
  }
  if (q.lastError().isValid())
    raiseSqlError(q.lastError());
  result.rowsAffected = q.numRowsAffected();
  return result;
}

// A statement that failed may have taken the connection with it without saying so: a time-out
// whose cancel the server never answered leaves the driver's connection dead.
void closeIfDead(const QSqlDatabase& db, const EDatabaseError& e) {
  const SQLHANDLE dbc = odbcHandle(db.driver()->handle());
  SQLUINTEGER dead = SQL_CD_FALSE;
  if (dbc && SQL_SUCCEEDED(SQLGetConnectAttr(dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) &&
      dead == SQL_CD_TRUE) {
    QSqlDatabase(db).close();
    throw EConnectionLost(e.message());
  }
}

}  // namespace

Result run(const QSqlDatabase& db, const QString& sql, const QVariantList& values) {
  return run(db, sql, values, RowSink());
}

Result run(const QSqlDatabase& db, const QString& sql, const QVariantList& values, const RowSink& onRow) {
  if (!isOdbc(db.driver()))
    return runQt(db, sql, values, onRow);
  try {
    if (!dbthread::enabled())
      return runOdbc(db, sql, values, onRow);
    // On the database thread, the rows kept; they reach onRow here, in the caller's thread.
    Result result;
    dbthread::run([&] { result = runOdbc(db, sql, values, RowSink()); });
    if (onRow) {
      for (QVariantList& row : result.rows)
        onRow(row);
      result.rows.clear();
    }
    return result;
  } catch (const EDatabaseBusy&) {
    throw;  // the connection is another statement's now: not to be touched here
  } catch (const EConnectionLost&) {
    // Closed, so the owner connects anew at the next statement instead of failing for ever.
    QSqlDatabase(db).close();
    throw;
  } catch (const EDatabaseError& e) {
    closeIfDead(db, e);
    throw;
  }
}

void execText(const QSqlDatabase& db, const QString& sql) {
  if (!isOdbc(db.driver())) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql))
      raiseSqlError(q.lastError());
    return;
  }
  try {
    dbthread::run([&] {
      StatementHandle holder;
      const SQLHANDLE stmt = newStatement(db, holder);
      // Sent as written (no preparing): the operator's batches run as they would in a query window.
      std::u16string text = sql.toStdU16String();
      const SQLRETURN r =
          SQLExecDirectW(stmt, reinterpret_cast<SQLWCHAR*>(text.data()), SQLINTEGER(text.size()));
      QString error, state;
      if (r == SQL_ERROR) {
        error = diagnostics(SQL_HANDLE_STMT, stmt, &state);
        if (state.startsWith(QLatin1String("08")))
          throw EConnectionLost(error);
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
    });
  } catch (const EDatabaseBusy&) {
    throw;  // the connection is another statement's now: not to be touched here
  } catch (const EConnectionLost&) {
    QSqlDatabase(db).close();
    throw;
  } catch (const EDatabaseError& e) {
    closeIfDead(db, e);
    throw;
  }
}

}  // namespace sqlstatement
