#include "SendFixture.h"

// A scan period of 0 never fires: scanning shows as started and costs nothing, before a pass
// and after one.
TEST_F(SendTest, zeroInterval_startedButTheTimerNeverRuns) {
  start();
  figenSoftAcceptsAll();
  sender->TimerSMS.setInterval(0);
  op.down = true;
  sender->btnTaramaClick();
  EXPECT_FALSE(sender->TimerSMS.isActive());
  EXPECT_EQ(op.captions.last(), "Gönderimi  Durdur");
  EXPECT_EQ(op.progress.last(), qMakePair(true, QStringLiteral("Gönderim Aktif ...")));

  addRow("905321112233", "bir");
  sender->LBAktarClick();  // "Gönder" by hand still sends
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_FALSE(sender->TimerSMS.isActive());

  sender->TimerSMS.setInterval(30000);
  sender->btnTaramaClick();
  EXPECT_TRUE(sender->TimerSMS.isActive());
}
