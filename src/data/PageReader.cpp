/*
 * Sends a list's reads off the window's thread. Server databases go to dbthread on the program's
 * connection. SQLite work goes to a QThread created on first use, run through a context object
 * living there, on a connection Impl keeps open and reopens when the file or options change. The
 * result is handed back by a queued call on the application object, so done runs on the main
 * thread, and only while context still exists.
 */
#include "data/PageReader.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include "data/DbThread.h"
#include "data/SqlError.h"

namespace {
// Numbers each reader so its connection name is distinct, since Qt connection names are
// process-wide.
QAtomicInt g_readers;
}  // namespace

struct PageReader::Impl {
  QThread* thread = nullptr;
  QObject* context = nullptr;  // lives in thread
  // Touched on the reader's thread only.
  QString connName;
  QString file, options;
  QSqlDatabase own;

  QSqlDatabase& connection(const QString& wantFile, const QString& wantOptions) {
    // Reused while open with the same file and options. Otherwise the old connection is dropped
    // first and a new one opened.
    if (own.isValid() && own.isOpen() && file == wantFile && options == wantOptions)
      return own;
    close();
    file = wantFile;
    options = wantOptions;
    own = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connName);
    own.setDatabaseName(file);
    own.setConnectOptions(options);
    if (!own.open()) {
      const QSqlError err = own.lastError();
      // Removed before raising, so the next call starts from a clean name.
      close();
      raiseSqlError(err);
    }
    // Reads only; a page is never worth a write lock.
    QSqlQuery(own).exec(QStringLiteral("PRAGMA query_only=1"));
    return own;
  }
  void close() {
    if (own.isValid())
      own.close();
    // The handle is released before removeDatabase, which warns while copies still refer to the
    // connection.
    own = QSqlDatabase();
    if (QSqlDatabase::contains(connName))
      QSqlDatabase::removeDatabase(connName);
  }
};

PageReader::PageReader() : d(std::make_unique<Impl>()) {
  d->connName = QStringLiteral("Ulakhan-Pages-%1").arg(g_readers.fetchAndAddRelaxed(1));
}

PageReader::~PageReader() {
  if (!d->thread)
    return;
  // After the work under way; the connection belongs to the thread and goes there.
  QMetaObject::invokeMethod(d->context, [impl = d.get()] { impl->close(); }, Qt::BlockingQueuedConnection);
  d->thread->quit();
  d->thread->wait();
  delete d->context;
  delete d->thread;
}

void PageReader::post(const QSqlDatabase& db, std::function<void(QSqlDatabase&)> work, QObject* context,
                      std::function<void(std::exception_ptr)> done) {
  if (db.driverName() != QLatin1String("QSQLITE")) {
    dbthread::post([db, work = std::move(work)] {
      QSqlDatabase on = db;
      work(on);
    }, context, std::move(done));
    return;
  }
  // The thread is started on the first SQLite post only; a reader used only for a server never
  // creates one.
  if (!d->thread) {
    d->thread = new QThread;
    d->thread->setObjectName(QStringLiteral("Ulakhan-Pages"));
    d->context = new QObject;
    d->context->moveToThread(d->thread);
    d->thread->start();
  }
  QPointer<QObject> ctx(context);
  const QString file = db.databaseName(), options = db.connectOptions();
  QMetaObject::invokeMethod(
      d->context,
      [impl = d.get(), file, options, work = std::move(work), ctx, done = std::move(done)] {
        std::exception_ptr failure;
        try {
          work(impl->connection(file, options));
        } catch (...) {
          failure = std::current_exception();
        }
        QMetaObject::invokeMethod(QCoreApplication::instance(), [ctx, done, failure] {
          // ctx is checked on the main thread, where the context would be deleted.
          if (ctx) done(failure);
        }, Qt::QueuedConnection);
      },
      Qt::QueuedConnection);
}
