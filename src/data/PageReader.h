#pragma once
#include <QSqlDatabase>
#include <exception>
#include <functional>
#include <memory>

class QObject;

// Where a list's pages are read, away from the window's thread, one piece of work after the
// other. An SQLite file is read on a thread of this reader's own, through a connection of
// its own to the same file (in WAL mode it reads while the program writes, and sees every
// commit at its next statement); a database server is read on the database thread
// (dbthread), on the program's own connection, in turn with the program's other statements.
// Owned by one list; waits for the work under way when it goes.
class PageReader final {
 public:
  PageReader();
  ~PageReader();
  PageReader(const PageReader&) = delete;
  PageReader& operator=(const PageReader&) = delete;

  // work gets the connection to read on (db itself, or the reader's own to db's file); done
  // then runs on the main thread with work's exception, if any, unless context is gone.
  void post(const QSqlDatabase& db, std::function<void(QSqlDatabase&)> work, QObject* context,
            std::function<void(std::exception_ptr)> done);

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};
