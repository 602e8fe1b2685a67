#pragma once
#include <QSqlError>
#include <QString>

#include "data/EException.h"

// The driver's own message for err: the database's text when it gave one, else Qt's.
inline QString sqlErrorText(const QSqlError& err) {
  QString t = err.databaseText().trimmed();
  // SQLite says "not an error" when Qt's driver refused the statement itself.
  if (t.isEmpty() || t == QLatin1String("not an error"))
    t = err.driverText().trimmed();
  if (t.isEmpty())
    t = err.text().trimmed();
  if (t.isEmpty())
    t = QStringLiteral("Bilinmeyen veritabanı hatası");
  return t;
}

[[noreturn]] inline void raiseSqlError(const QSqlError& err) {
  throw EDatabaseError(sqlErrorText(err));
}
