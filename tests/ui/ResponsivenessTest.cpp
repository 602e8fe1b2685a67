#include <QAbstractButton>
#include <QTest>
#include <QTimer>

#include "UiFixture.h"
#include "platform/CurlEventWait.h"
#include "support/LocalServer.h"

namespace {

// A provider that answers each message after `delayMs`, set up as the form-post provider.
class SlowProviderTest : public UiTest {
 protected:
  void startWithSlowProvider(int delayMs) {
    ScriptedReply slow(200, "text/plain", "OK");
    slow.delayMs = delayMs;
    server.setReply(slow);
    writeSettings("[SMS]\r\nSMS Username=user\r\nSMS Password=secret\r\n"
                  "SMS Firma (1-FigenSoft / 2-FastSMS / 3-Diger)=3\r\nURL Post SMS Aktif=1\r\n"
                  "SMS Post URL=" + server.url("/post").toUtf8() + "\r\n",
                  false);
    curlwait::setEnabled(true);
    start();
    run(QStringLiteral("CREATE TABLE LOG (TARIH, SAAT, [TABLE], [USER], ISLEM, KAYITNO, DEGISIKLIK)"));
    run(QStringLiteral("INSERT INTO SMS (TEL,MESAJ,DURUM) VALUES ('5321','bir',0)"));
    run(QStringLiteral("INSERT INTO SMS (TEL,MESAJ,DURUM) VALUES ('5322','iki',0)"));
    action("btnTarama")->trigger();  // scanning on; F3 then runs a pass at once
  }
  void TearDown() override {
    UiTest::TearDown();
    curlwait::setEnabled(false);
  }
  LocalServer server;
};

}  // namespace

// While the provider takes its time the window handles its events: the stop button stops
// sending after the message under way, which is written, and nothing more is sent.
TEST_F(SlowProviderTest, stopWorksWhileAProviderCallIsUnderWay) {
  startWithSlowProvider(1500);
  bool duringCall = false;
  QString captionAfterStop;
  QTimer::singleShot(300, [&] {
    duringCall = curlwait::active();
    action("btnTarama")->trigger();  // "Gönderimi  Durdur"
    captionAfterStop = action("btnTarama")->text();
  });
  key(Qt::Key_F3);

  EXPECT_TRUE(duringCall);
  EXPECT_EQ(captionAfterStop, QStringLiteral("Gönderimi Başlat"));
  EXPECT_EQ(server.requestCount(), 1u);
  EXPECT_EQ(scalar(QStringLiteral("SELECT DURUM FROM SMS WHERE MESAJ='bir'")).toInt(), 1);
  EXPECT_EQ(scalar(QStringLiteral("SELECT DURUM FROM SMS WHERE MESAJ='iki'")).toInt(), 0);
  EXPECT_FALSE(w->sender().TimerSMS.isActive());
}

// The close question comes at once; a Yes lets the message under way finish and be written
// before the program ends, so the next start neither loses nor repeats it.
TEST_F(SlowProviderTest, closeDuringACallWaitsForThatRowThenEnds) {
  startWithSlowProvider(1500);
  bool questionDuringCall = false;
  bool visibleAfterYes = false;
  QTimer::singleShot(300, [&] {
    modals->then([&](QDialog& d) {
      questionDuringCall = curlwait::active();
      if (auto* box = qobject_cast<QMessageBox*>(&d))
        box->button(QMessageBox::Yes)->click();
    });
    w->close();
    visibleAfterYes = w->isVisible();
  });
  key(Qt::Key_F3);
  QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 5000);

  EXPECT_TRUE(questionDuringCall);
  EXPECT_TRUE(visibleAfterYes);  // it waited for the provider
  EXPECT_EQ(modals->questions(), QStringList{QStringLiteral("Program kapatılacak ; Emin misiniz ?")});
  EXPECT_EQ(server.requestCount(), 1u);
  EXPECT_EQ(scalar(QStringLiteral("SELECT DURUM FROM SMS WHERE MESAJ='bir'")).toInt(), 1);
  EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM LOG")).toInt(), 1);
  EXPECT_EQ(scalar(QStringLiteral("SELECT DURUM FROM SMS WHERE MESAJ='iki'")).toInt(), 0);
  w.reset();  // closed already
}
