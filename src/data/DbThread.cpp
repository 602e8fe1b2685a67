#include "data/DbThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <exception>
#include <memory>

#include "data/EException.h"

namespace dbthread {
namespace {

bool g_enabled = false;
int g_waiting = 0;

struct Worker {
  QThread* thread = nullptr;
  QObject* context = nullptr;  // lives in thread: work is posted to it
};

Worker& worker() {
  static Worker w;
  if (!w.thread) {
    w.thread = new QThread;
    w.thread->setObjectName(QStringLiteral("Ulakhan-DB"));
    w.context = new QObject;
    w.context->moveToThread(w.thread);
    QObject::connect(w.thread, &QThread::finished, w.context, &QObject::deleteLater);
    w.thread->start();
    // Ended with the application; work still under way (a login that hangs) is waited for.
    qAddPostRoutine([] {
      Worker& x = worker();
      if (!x.thread) return;
      x.thread->quit();
      x.thread->wait();
      delete x.thread;
      x.thread = nullptr;
    });
  }
  return w;
}

struct Job {
  std::atomic<bool> done{false};
  std::exception_ptr failure;
};

}  // namespace

void setEnabled(bool on) { g_enabled = on; }
bool enabled() { return g_enabled; }
bool waiting() { return g_waiting > 0; }

void run(const std::function<void()>& work) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!g_enabled || !app || QThread::currentThread() != app->thread()) {
    work();
    return;
  }
  if (g_waiting > 0)
    throw EDatabaseBusy(QStringLiteral(
        "Veritabanı bir önceki işlemi henüz bitirmedi; bu işlem yapılamadı. Biraz sonra yeniden "
        "deneyiniz."));
  auto job = std::make_shared<Job>();
  QEventLoop loop;
  QPointer<QEventLoop> waiter(&loop);
  ++g_waiting;
  struct Leave {
    ~Leave() { --g_waiting; }
  } leave;
  QMetaObject::invokeMethod(
      worker().context,
      [job, work, waiter, app] {
        try {
          work();
        } catch (...) {
          job->failure = std::current_exception();
        }
        job->done = true;
        job->done.notify_all();
        // Wakes the waiting loop in the main thread.
        QMetaObject::invokeMethod(app, [waiter] {
          if (waiter) waiter->quit();
        }, Qt::QueuedConnection);
      },
      Qt::QueuedConnection);
  while (!job->done) {
    // The application is ending (its loops are told to quit and would return at once): the
    // rest is waited for here.
    if (loop.exec() == -1)
      job->done.wait(false);
  }
  if (job->failure)
    std::rethrow_exception(job->failure);
}

void post(std::function<void()> work, QObject* context, std::function<void(std::exception_ptr)> done) {
  QPointer<QObject> ctx(context);
  auto task = [work = std::move(work), ctx, done = std::move(done)] {
    std::exception_ptr failure;
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
    // Through the application object: the context may be going on the main thread meanwhile.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [ctx, done, failure] {
      if (ctx) done(failure);
    }, Qt::QueuedConnection);
  };
  QCoreApplication* app = QCoreApplication::instance();
  if (!g_enabled || !app) {
    QMetaObject::invokeMethod(context, std::move(task), Qt::QueuedConnection);
    return;
  }
  QMetaObject::invokeMethod(worker().context, std::move(task), Qt::QueuedConnection);
}

}  // namespace dbthread
