#include "SendFixture.h"
#include "data/EException.h"

// What the operator types into the queue list meets the send pass, which reads the list again
// at its start.

TEST_F(SendTest, queueList_aMessageMadeWithYeniAndSavedIsSent) {
  start();
  figenSoftAcceptsAll();
  sender->sbYeniClick();
  dm->tSMS.setValue("TEL", "905321112233");
  dm->tSMS.setValue("MESAJ", "Elle yazılan mesaj");
  dm->SBKaydetClick();
  op.down = true;

  sender->LBAktarClick();

  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(xmlText(server.requests()[0].body, "Message"), "Elle yazılan mesaj");
  EXPECT_EQ(count("SELECT COUNT(*) FROM SMS WHERE DURUM=1"), 1);
}

TEST_F(SendTest, queueList_aRowStillBeingTypedIsSavedBeforeThePassAndSent) {
  start();
  figenSoftAcceptsAll();
  dm->tSMS.open();
  dm->tSMS.append();
  dm->tSMS.setValue("TEL", "905321112233");
  dm->tSMS.setValue("MESAJ", "kaydedilmedi");

  sender->LBAktarClick();

  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(count("SELECT COUNT(*) FROM SMS WHERE MESAJ='kaydedilmedi' AND DURUM=1"), 1);
}

TEST_F(SendTest, queueList_aRowThatCannotBeSavedStopsThePassAndStaysTyped) {
  start();
  figenSoftAcceptsAll();
  const int waiting = addRow("905321112233", "bekleyen");
  sql("CREATE TRIGGER no_edit BEFORE UPDATE OF MESAJ ON SMS BEGIN SELECT RAISE(ABORT,'kilitli'); END");
  dm->tSMS.open();
  dm->tSMS.setValue("MESAJ", "düzeltilen");

  try {
    sender->LBAktarClick();
    FAIL() << "the pass must not read the list over the operator's edit";
  } catch (const EDatabaseError& e) {
    EXPECT_TRUE(e.message().contains("liste yenilenmedi")) << e.message().toStdString();
  }
  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(row(waiting)["DURUM"].toInt(), 0);
  EXPECT_EQ(dm->tSMS.state(), Dataset::State::Edit);
  EXPECT_EQ(dm->tSMS.text("MESAJ"), "düzeltilen");
}
