#pragma once
#include <QSqlDatabase>
#include <QSqlError>

// Holds the table layout still while a query is compiled and its rows are read.
// SQLite compiles a statement against the layout it last loaded; when another program has
// changed a table since, SQLite notices at the first step and compiles the statement again.
// Qt's driver has by then sized the row for the first compile's columns, so a `select *` that
// gained columns writes past that row and crashes. Inside one read transaction begun (and
// the layout loaded) before the compile, layout and data are one snapshot and nothing is
// compiled twice. Other drivers describe a result after running it and need nothing.
// Nests inside an open transaction. Short-lived, on the caller's connection.
class PinnedSchema {
 public:
  // Raises EDatabaseError when the read transaction cannot begin.
  explicit PinnedSchema(const QSqlDatabase& db);
  ~PinnedSchema();  // ends the read transaction when release() was not called
  PinnedSchema(const PinnedSchema&) = delete;
  PinnedSchema& operator=(const PinnedSchema&) = delete;

  // Ends the read transaction once the caller's queries are finished. Raises EDatabaseError.
  void release();

 private:
  QSqlError end();

  QSqlDatabase m_db;
  bool m_open = false;
};
