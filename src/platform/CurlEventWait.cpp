/*
 * Drives one libcurl easy handle through a private multi handle whose socket and timer callbacks
 * become Qt socket notifiers and a single-shot timer, while a local event loop waits until the
 * transfer reports done. perform takes this path only when enabled and only on the application
 * thread; otherwise it calls curl_easy_perform. Each running Transfer sits in a shared list, so
 * abortAll can quit its loop and active can report whether one is under way. Every wake-up goes
 * through act, which lets libcurl work and reads its completion message.
 */
#include "platform/CurlEventWait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QList>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <map>
#include <memory>

namespace curlwait {
namespace {

bool g_enabled = false;

// One transfer under way: a multi handle holding the one easy handle, whose sockets and
// timer are handed to the event loop through libcurl's socket and timer callbacks.
class Transfer {
 public:
  explicit Transfer(CURL* easy) : m_easy(easy), m_multi(curl_multi_init()) {
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &Transfer::onSocket);
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &Transfer::onTimer);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
    m_timer.setSingleShot(true);
    // A timer expiry reaches libcurl as CURL_SOCKET_TIMEOUT, which is how it learns that its own
    // deadline has passed.
    QObject::connect(&m_timer, &QTimer::timeout, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
  }

  ~Transfer() {
    // The easy handle is detached but stays the caller's; the notifiers are destroyed before the
    // multi handle is closed.
    curl_multi_remove_handle(m_multi, m_easy);
    m_sockets.clear();
    curl_multi_cleanup(m_multi);
  }

  CURLcode run() {
    if (curl_multi_add_handle(m_multi, m_easy) != CURLM_OK)
      return CURLE_FAILED_INIT;
    // The first kick starts the connection and triggers onSocket and onTimer; a transfer that
    // finishes at once sets m_done here, so the loop is never entered.
    act(CURL_SOCKET_TIMEOUT, 0);
    if (!m_done && !m_aborted)
      m_loop.exec();
    // The loop also ends when the application quits, which ends every loop of the thread.
    if (!m_done)
      return CURLE_ABORTED_BY_CALLBACK;
    return m_result;
  }

  void abort() {
    m_aborted = true;
    m_loop.quit();
  }

 private:
  struct Watch {
    std::unique_ptr<QSocketNotifier> read, write;
  };

  static int onSocket(CURL*, curl_socket_t s, int what, void* user, void*) {
    static_cast<Transfer*>(user)->watch(s, what);
    return 0;
  }

  static int onTimer(CURLM*, long timeoutMs, void* user) {
    auto* self = static_cast<Transfer*>(user);
    // A negative time-out means libcurl wants no timer; zero fires on the loop's next pass.
    if (timeoutMs < 0)
      self->m_timer.stop();
    else
      self->m_timer.start(int(timeoutMs));
    return 0;
  }

  void watch(curl_socket_t s, int what) {
    if (what == CURL_POLL_REMOVE) {
      // Called from inside a notifier's own signal at times: let it go once control returns.
      auto it = m_sockets.find(s);
      if (it != m_sockets.end()) {
        // Both notifiers are released first, so erasing the map entry cannot delete one while its
        // own signal is running.
        for (auto* n : {it->second.read.release(), it->second.write.release()})
          if (n) {
            n->setEnabled(false);
            n->deleteLater();
          }
        m_sockets.erase(it);
      }
      return;
    }
    Watch& w = m_sockets[s];
    // CURL_POLL_INOUT asks for both; a switch from IN to OUT keeps the read notifier but disables
    // it.
    const bool wantRead = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
    const bool wantWrite = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
    ensure(w.read, s, QSocketNotifier::Read, wantRead, CURL_CSELECT_IN);
    ensure(w.write, s, QSocketNotifier::Write, wantWrite, CURL_CSELECT_OUT);
  }

  void ensure(std::unique_ptr<QSocketNotifier>& n, curl_socket_t s, QSocketNotifier::Type type,
              bool wanted, int flag) {
    if (!n && wanted) {
      n = std::make_unique<QSocketNotifier>(qintptr(s), type);
      QObject::connect(n.get(), &QSocketNotifier::activated,
                       [this, s, flag] { act(s, flag); });
    }
    if (n)
      n->setEnabled(wanted);
  }

  void act(curl_socket_t s, int flags) {
    if (m_done)
      return;
    int running = 0;
    curl_multi_socket_action(m_multi, s, flags, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(m_multi, &left)) {
      // Only the one easy handle added counts; any other message is read off and dropped.
      if (msg->msg == CURLMSG_DONE && msg->easy_handle == m_easy) {
        m_result = msg->data.result;
        m_done = true;
      }
    }
    if (m_done) {
      m_timer.stop();
      m_loop.quit();
    }
  }

  CURL* m_easy;
  CURLM* m_multi;
  QEventLoop m_loop;
  QTimer m_timer;
  std::map<curl_socket_t, Watch> m_sockets;
  bool m_done = false;
  bool m_aborted = false;
  CURLcode m_result = CURLE_OK;
};

QList<Transfer*>& running() {
  static QList<Transfer*> list;
  return list;
}

}  // namespace

CURLcode perform(CURL* easy) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!g_enabled || !app || QThread::currentThread() != app->thread())
    return curl_easy_perform(easy);
  // t lives on this stack frame and leaves the list before perform returns, so abortAll reaches it
  // only while run is waiting.
  Transfer t(easy);
  running().append(&t);
  const CURLcode rc = t.run();
  running().removeOne(&t);
  return rc;
}

void setEnabled(bool on) { g_enabled = on; }
bool enabled() { return g_enabled; }

void abortAll() {
  for (Transfer* t : running())
    t->abort();
}

bool active() { return !running().isEmpty(); }

}  // namespace curlwait
