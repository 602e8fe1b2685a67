#include "platform/CurlEventWait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "platform/HttpClient.h"
#include "support/LocalServer.h"

namespace {

// Turns event-driven waits on for one test, as the program does at start.
struct EventDrivenWaits {
  EventDrivenWaits() { curlwait::setEnabled(true); }
  ~EventDrivenWaits() { curlwait::setEnabled(false); }
};

// While a provider takes its time, the application's own events go on being handled: a
// timer keeps firing, and the reply arrives whole.
TEST(CurlEventWait, eventLoopRunsWhileTheServerTakesItsTime) {
  EventDrivenWaits on;
  LocalServer server;
  ScriptedReply slow(200, "text/plain", "geç ama tamam");
  slow.delayMs = 1200;
  server.setReply(slow);

  int ticks = 0;
  bool activeDuringCall = false;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    ++ticks;
    activeDuringCall = activeDuringCall || curlwait::active();
  });
  timer.start(20);

  HttpClient client;
  const HttpResponse r = client.post(server.url("/slow"), "x", "text/plain");
  timer.stop();

  EXPECT_EQ(r.text(), QString("geç ama tamam"));
  EXPECT_GE(ticks, 10) << "the loop did not run during the call";
  EXPECT_TRUE(activeDuringCall);
  EXPECT_FALSE(curlwait::active());
}

// Without the switch (tests, tools without a loop) a request simply blocks.
TEST(CurlEventWait, offMeansBlocking) {
  LocalServer server;
  ScriptedReply slow(200, "text/plain", "ok");
  slow.delayMs = 300;
  server.setReply(slow);
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(10);
  HttpClient client;
  EXPECT_EQ(client.post(server.url("/"), "x", "text/plain").text(), QString("ok"));
  EXPECT_EQ(ticks, 0);
}

// A close that will not wait any longer cuts the call short; the caller learns that the
// request went out and was cut off, so it may have arrived.
TEST(CurlEventWait, abortAllCutsARunningCallShort) {
  EventDrivenWaits on;
  LocalServer server;
  ScriptedReply hang(200, "text/plain", "never");
  hang.delayMs = 10000;
  server.setReply(hang);
  QTimer::singleShot(200, [] { curlwait::abortAll(); });
  QElapsedTimer t;
  t.start();
  HttpClient client;
  try {
    client.post(server.url("/hang"), "x", "text/plain");
    ADD_FAILURE() << "no error";
  } catch (const HttpError& e) {
    EXPECT_EQ(e.kind(), HttpError::Kind::Aborted) << e.what();
  }
  EXPECT_LT(t.elapsed(), 5000);
  EXPECT_TRUE(HttpClient::lastExchange().aborted);
  EXPECT_TRUE(HttpClient::lastExchange().sent);
}

// Failures come back exactly as from a blocking call.
TEST(CurlEventWait, errorsAreTheSameAsWhenBlocking) {
  EventDrivenWaits on;
  LocalServer server;
  server.setReply({503, "text/plain", "dolu"});
  HttpClient client;
  try {
    client.post(server.url("/"), "x", "text/plain");
    ADD_FAILURE() << "no error";
  } catch (const HttpError& e) {
    EXPECT_EQ(e.kind(), HttpError::Kind::Status);
    EXPECT_EQ(e.status(), 503);
  }
  int closedPort;
  {
    LocalServer gone;
    closedPort = gone.port();
  }
  try {
    client.post(QString("http://127.0.0.1:%1/").arg(closedPort), "x", "text/plain");
    ADD_FAILURE() << "no error";
  } catch (const HttpError& e) {
    EXPECT_EQ(e.kind(), HttpError::Kind::Transport);
    EXPECT_FALSE(HttpClient::lastExchange().sent);
  }
}

}  // namespace
