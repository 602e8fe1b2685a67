#include "SendFixture.h"
#include "data/EException.h"

// What the operator types into the queue list and the send pass, which reads the queue with
// statements of its own and sends only stored rows.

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

// A new row the operator is still typing is theirs: the pass neither saves nor sends it, and
// the typing stays. Saved, it goes out at the next pass.
TEST_F(SendTest, queueList_aRowStillBeingTypedIsNeitherSavedNorSentUntilSaved) {
  start();
  figenSoftAcceptsAll();
  dm->tSMS.open();
  dm->tSMS.append();
  dm->tSMS.setValue("TEL", "905321112233");
  dm->tSMS.setValue("MESAJ", "Sayin misafirimiz, oda");

  sender->LBAktarClick();

  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(count("SELECT COUNT(*) FROM SMS"), 0);
  EXPECT_EQ(dm->tSMS.state(), Dataset::State::Insert);
  EXPECT_EQ(dm->tSMS.text("MESAJ"), "Sayin misafirimiz, oda");

  dm->tSMS.setValue("MESAJ", "Sayin misafirimiz, odaniz hazir.");
  dm->SBKaydetClick();
  sender->LBAktarClick();
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(xmlText(server.requests()[0].body, "Message"), "Sayin misafirimiz, odaniz hazir.");
}

// A stored message the operator is correcting waits for the correction: the pass sends
// neither its old text nor the half-typed new one, and the list keeps the edit.
TEST_F(SendTest, queueList_aRowBeingEditedWaitsForTheSave) {
  start();
  figenSoftAcceptsAll();
  const int edited = addRow("905321112233", "bekleyen");
  const int other = addRow("905321112244", "diger");
  dm->tSMS.open();
  ASSERT_EQ(dm->tSMS.text("ID"), QString::number(edited));
  dm->tSMS.setValue("MESAJ", "düzelti");

  sender->LBAktarClick();

  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(xmlText(server.requests()[0].body, "Message"), "diger");
  EXPECT_EQ(row(edited)["DURUM"].toInt(), 0);
  EXPECT_EQ(row(other)["DURUM"].toInt(), 1);
  EXPECT_EQ(dm->tSMS.state(), Dataset::State::Edit);
  EXPECT_EQ(dm->tSMS.text("MESAJ"), "düzelti");

  dm->tSMS.setValue("MESAJ", "düzeltilen");
  dm->SBKaydetClick();
  sender->LBAktarClick();
  ASSERT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(xmlText(server.requests()[1].body, "Message"), "düzeltilen");
  EXPECT_EQ(row(edited)["DURUM"].toInt(), 1);
}
