#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "DbFixture.h"
#include "data/DatasetModel.h"
#include "data/EException.h"

namespace {

class Queue : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    module().DataModuleCreate();
    run("INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES ('5320000001', 'bir', 0), "
        "('5320000002', 'iki', 1), ('5320000003', 'üç', 2), ('5320000004', 'dört', 0)");
  }
  PagedDataset& tSMS() { return dm->tSMS; }
  QStringList column(const QString& field) {
    QStringList out;
    for (tSMS().first(); !tSMS().eof(); tSMS().next())
      out << tSMS().text(field);
    return out;
  }
};

TEST_F(Queue, queryFollowsSelectedTab) {
  tSMS().open();
  EXPECT_EQ(tSMS().sql(), "select * from SMS where DURUM=0");
  EXPECT_EQ(column("MESAJ"), (QStringList{"bir", "dört"}));

  int tab = 1;
  dm->selectedTab = [&] { return tab; };
  tSMS().close();
  tSMS().open();
  EXPECT_EQ(tSMS().sql(), "select * from SMS where DURUM=1");
  EXPECT_EQ(column("MESAJ"), (QStringList{"iki"}));  // DURUM 2 on neither tab
  EXPECT_EQ(tSMS().fieldNames().first(), "ID");
  EXPECT_EQ(tSMS().fieldNames().size(), 12);
}

TEST_F(Queue, queryUsesConfiguredNamesAsWritten) {
  run("CREATE TABLE KUYRUK (NO INTEGER PRIMARY KEY, GONDERILDI int, M text)");
  run("INSERT INTO KUYRUK (GONDERILDI, M) VALUES (0, 'a'), (1, 'b')");
  useConnection("Provider=SQLite;Data Source=test.db",
                "SMS Table name=KUYRUK\r\nSMS Table gönderildidurumu (int) Field Name=GONDERILDI\r\n"
                "SMS Table Key Field Name=NO\r\n");
  restart().DataModuleCreate();
  dm->selectedTab = [] { return 5; };  // any tab but the first lists sent rows
  tSMS().open();
  EXPECT_EQ(tSMS().sql(), "select * from KUYRUK where GONDERILDI=1");
  EXPECT_EQ(column("M"), QStringList{"b"});
  tSMS().setValue("M", "c");
  tSMS().post();
  EXPECT_EQ(scalar("SELECT M FROM KUYRUK WHERE NO=2").toString(), "c");
}

TEST_F(Queue, openOnMissingColumnRaisesAndStaysClosed) {
  useConnection("Provider=SQLite;Data Source=test.db",
                "SMS Table gönderildidurumu (int) Field Name=YOK\r\n");
  restart().DataModuleCreate();
  EXPECT_THROW(tSMS().open(), EDatabaseError);
  EXPECT_FALSE(tSMS().active());
}

TEST_F(Queue, editedValuesRoundTripUnchanged) {
  const QString tricky = QStringLiteral("O'Neil \"çift\" ĞÜŞİÖÇ ğüşıöç 😀 -- ; DROP TABLE SMS");
  tSMS().open();
  tSMS().first();
  tSMS().edit();
  tSMS().setValue("MESAJ", tricky);
  tSMS().setValue("sonuc", "Tamam");  // field names are case-insensitive
  EXPECT_EQ(tSMS().state(), Dataset::State::Edit);
  tSMS().post();
  EXPECT_EQ(tSMS().state(), Dataset::State::Browse);
  EXPECT_EQ(tSMS().text("MESAJ"), tricky);

  tSMS().close();
  tSMS().open();
  EXPECT_EQ(tSMS().text("MESAJ"), tricky);
  EXPECT_EQ(tSMS().text("SONUC"), "Tamam");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM SMS").toInt(), 4);
}

TEST_F(Queue, postWritesOnlyChangedColumns) {
  tSMS().open();
  tSMS().first();
  run("UPDATE SMS SET TEL='5559999999' WHERE ID=1");  // another writer
  tSMS().setValue("SONUC", "x");
  tSMS().post();
  EXPECT_EQ(scalar("SELECT TEL FROM SMS WHERE ID=1").toString(), "5559999999");
}

TEST_F(Queue, appendInsertsAndReadsBackKeyAndDefaults) {
  tSMS().open();
  QSignalSpy inserted(&tSMS(), &Dataset::rowInserted);
  tSMS().append();
  EXPECT_EQ(tSMS().state(), Dataset::State::Insert);
  EXPECT_EQ(tSMS().recordCount(), 3);
  tSMS().setValue("TEL", "5321112233");
  tSMS().setValue("MESAJ", "yeni");
  tSMS().setValue("DURUM", 0);
  dm->SBKaydetClick();
  EXPECT_EQ(tSMS().state(), Dataset::State::Browse);
  EXPECT_EQ(inserted.count(), 1);
  EXPECT_EQ(tSMS().value("ID").toInt(), 5);
  EXPECT_FALSE(tSMS().value("GTARIH").isNull());
  EXPECT_EQ(scalar("SELECT MESAJ FROM SMS WHERE ID=5").toString(), "yeni");
}

// The hotel system's upgrade, or a second copy of this program, adds columns to the queue
// table while the list is open; every way the list reads rows again must take them in.
TEST_F(Queue, rowsReadAgainAfterAnotherProgramAddsColumns) {
  tSMS().open();
  int added = 0;
  const auto addColumns = [&] {
    QStringList sql;
    for (int i = 0; i < 40; ++i, ++added)
      sql << QStringLiteral("ALTER TABLE SMS ADD COLUMN EK%1 nvarchar(30)").arg(added);
    sql << QStringLiteral("UPDATE SMS SET EK%1='son'").arg(added - 1);
    otherWriter(sql);
  };
  for (int round = 0; round < 3; ++round) {
    addColumns();
    tSMS().close();
    tSMS().open();
    ASSERT_EQ(tSMS().fieldNames().size(), 12 + added);
    EXPECT_EQ(column("MESAJ"), (QStringList{"bir", "dört"}));
    EXPECT_EQ(column(QStringLiteral("EK%1").arg(added - 1)), (QStringList{"son", "son"}));
  }

  // The rows re-read in place, and a new row read back after its insert.
  addColumns();
  tSMS().refresh();
  ASSERT_TRUE(tSMS().waitForReads());
  EXPECT_EQ(column("MESAJ"), (QStringList{"bir", "dört"}));
  EXPECT_EQ(tSMS().fieldNames().size(), 12 + added);
  addColumns();
  tSMS().append();
  tSMS().setValue("MESAJ", "yeni");
  tSMS().post();
  EXPECT_EQ(tSMS().text("MESAJ"), "yeni");
  EXPECT_FALSE(tSMS().value("GTARIH").isNull());
}

// A new row's key is the key column's own stored value, never the row id or another column's
// number; a row whose key stays unknown cannot be deleted in place of another one.
TEST_F(Queue, newRowKeepsItsOwnKeyWhateverTheTableShape) {
  struct {
    const char* table;
    const char* typedKey;  // what the operator typed into the key column, if anything
    QVariant key;          // the key the row holds after saving (null: unknown)
  } cases[] = {
      // Row ids 1..3 and keys 3, 7: the new row's row id (3) is an older row's key.
      {"CREATE TABLE Q (RID INTEGER PRIMARY KEY, NO int, MESAJ text)", nullptr, QVariant()},
      {"CREATE TABLE Q (RID INTEGER PRIMARY KEY, NO int, MESAJ text)", "9", 9},
      {"CREATE TABLE Q (NO text PRIMARY KEY, MESAJ text) WITHOUT ROWID", "k9", "k9"},
      {"CREATE TABLE Q (NO int DEFAULT 42, MESAJ text)", nullptr, 42},
      {"CREATE TABLE Q (NO INTEGER PRIMARY KEY AUTOINCREMENT, MESAJ text)", nullptr, 8},
  };
  Dataset& q = dm->q;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    q.close();
    run("DROP TABLE IF EXISTS Q");
    run(QString::fromUtf8(c.table));
    run("INSERT INTO Q (NO, MESAJ) VALUES (3, 'eski'), (7, 'eski')");
    q.setSql("SELECT * FROM Q");
    q.setUpdateTable("Q", "NO");
    q.open();
    q.append();
    q.setValue("MESAJ", "yeni");
    if (c.typedKey)
      q.setValue("NO", QString::fromUtf8(c.typedKey));
    q.post();
    EXPECT_EQ(q.value("NO"), c.key);
    EXPECT_EQ(q.text("MESAJ"), "yeni");
    if (c.key.isNull()) {
      EXPECT_THROW(q.remove(), EDatabaseError);
      EXPECT_EQ(scalar("SELECT COUNT(*) FROM Q").toInt(), 3);
    } else {
      q.remove();
      EXPECT_EQ(scalar("SELECT group_concat(MESAJ) FROM Q").toString(), "eski,eski");
    }
  }
}

// The list is read again at every scan, F5 and tab change: what the operator typed is saved
// first, or the list stays as it is and the error says why.
TEST_F(Queue, reopenSavesTheRowBeingTypedOrKeepsItAndSaysWhy) {
  tSMS().open();
  tSMS().first();
  tSMS().setValue("MESAJ", "düzeltildi");
  tSMS().reopen();
  EXPECT_EQ(scalar("SELECT MESAJ FROM SMS WHERE ID=1").toString(), "düzeltildi");

  tSMS().append();
  tSMS().setValue("TEL", "5321112233");
  tSMS().setValue("MESAJ", "yeni");
  tSMS().reopen();
  EXPECT_EQ(column("MESAJ"), (QStringList{"düzeltildi", "dört", "yeni"}));

  tSMS().append();  // nothing typed: dropped, not saved
  tSMS().reopen();
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM SMS").toInt(), 5);

  run("CREATE TRIGGER NO_UPD BEFORE UPDATE OF MESAJ ON SMS WHEN NEW.MESAJ = 'olmaz' "
      "BEGIN SELECT RAISE(ABORT, 'kilitli'); END");
  tSMS().first();
  tSMS().setValue("MESAJ", "olmaz");
  run("INSERT INTO SMS (MESAJ, DURUM) VALUES ('sonradan', 0)");
  QSignalSpy resets(&tSMS(), &Dataset::reset);
  try {
    tSMS().reopen();
    FAIL() << "a row that cannot be saved must stop the reopen";
  } catch (const EDatabaseError& e) {
    EXPECT_TRUE(e.message().contains("liste yenilenmedi")) << e.message().toStdString();
    EXPECT_TRUE(e.message().contains("kilitli")) << e.message().toStdString();
  }
  EXPECT_EQ(resets.count(), 0);
  EXPECT_EQ(tSMS().state(), Dataset::State::Edit);
  EXPECT_EQ(tSMS().text("MESAJ"), "olmaz");
  EXPECT_EQ(tSMS().recordCount(), 3);
}

// A message typed into the list is on the first tab, so it is sent.
TEST_F(Queue, newRowIsUnsentUnlessTypedOtherwise) {
  struct {
    QVariant typed;  // invalid: the flag is not touched
    int stored;
  } cases[] = {{QVariant(), 0}, {1, 1}, {QVariant(QMetaType(QMetaType::Int)), 0}};
  tSMS().open();
  for (const auto& c : cases) {
    tSMS().append();
    EXPECT_EQ(tSMS().value("DURUM").toInt(), 0);  // shown from the start
    tSMS().setValue("MESAJ", "yeni");
    if (c.typed.isValid())
      tSMS().setValue("DURUM", c.typed);
    dm->SBKaydetClick();
    EXPECT_EQ(scalar("SELECT IFNULL(DURUM, 'NULL') FROM SMS WHERE ID=" + tSMS().text("ID")),
              c.stored);
  }
  // "Kaydet" on a new row nobody typed into saves nothing: it would go out as an empty message.
  tSMS().append();
  dm->SBKaydetClick();
  EXPECT_EQ(tSMS().state(), Dataset::State::Browse);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM SMS").toInt(), 7);
}

TEST_F(Queue, cancelDropsEditAndInsert) {
  tSMS().open();
  tSMS().first();
  tSMS().setValue("MESAJ", "değişti");
  tSMS().cancel();
  EXPECT_EQ(tSMS().text("MESAJ"), "bir");
  tSMS().append();
  tSMS().cancel();
  EXPECT_EQ(tSMS().recordCount(), 2);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM SMS").toInt(), 4);
}

TEST_F(Queue, removeDeletesByKey) {
  tSMS().open();
  tSMS().last();
  tSMS().remove();
  EXPECT_EQ(tSMS().recordCount(), 1);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM SMS WHERE MESAJ='dört'").toInt(), 0);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM SMS").toInt(), 3);
}

// The refresh at a scan: the count and the rows on screen as they are now.
TEST_F(Queue, refreshReadsTheCountAndTheShownRowsAgain) {
  tSMS().open();
  run("UPDATE SMS SET MESAJ='yeniden' WHERE ID=4");
  run("DELETE FROM SMS WHERE ID=1");
  run("INSERT INTO SMS (MESAJ, DURUM) VALUES ('sonradan', 0)");
  tSMS().refresh();
  ASSERT_TRUE(tSMS().waitForReads());
  EXPECT_EQ(column("MESAJ"), (QStringList{"yeniden", "sonradan"}));
}

TEST_F(Queue, cursorMovePostsPendingEdit) {
  tSMS().open();
  tSMS().first();
  tSMS().setValue("SONUC", "gitti");
  tSMS().next();
  EXPECT_EQ(tSMS().state(), Dataset::State::Browse);
  EXPECT_EQ(scalar("SELECT SONUC FROM SMS WHERE ID=1").toString(), "gitti");
}

TEST_F(Queue, declaredLengths) {
  tSMS().open();
  EXPECT_EQ(tSMS().fieldLength("TEL"), 20);
  EXPECT_EQ(tSMS().fieldLength("OPERATORSMSRESULT"), 500);
  EXPECT_EQ(tSMS().fieldLength("MESAJ"), -1);
  EXPECT_EQ(tSMS().fieldLength("YOK"), -1);
  dm->tSMSJOBS.open();
  EXPECT_EQ(dm->tSMSJOBS.fieldLength("GOREVADI"), 255);
}

TEST_F(Queue, rejectedPostRaisesAndKeepsEdit) {
  run("CREATE TABLE T (ID INTEGER PRIMARY KEY, AD text NOT NULL)");
  run("INSERT INTO T (AD) VALUES ('a')");
  Dataset& q = dm->q;
  q.setSql("SELECT * FROM T");
  q.setUpdateTable("T", "ID");
  q.open();
  q.setValue("AD", QVariant());
  EXPECT_THROW(q.post(), EDatabaseError);
  EXPECT_EQ(q.state(), Dataset::State::Edit);
  q.setValue("AD", "b");
  q.post();
  EXPECT_EQ(scalar("SELECT AD FROM T").toString(), "b");

  q.append();
  EXPECT_THROW(q.post(), EDatabaseError);  // AD missing
  EXPECT_EQ(q.state(), Dataset::State::Insert);
}

TEST_F(Queue, closedDatasetRefusesWithPlatformText) {
  try {
    dm->SBKaydetClick();
    FAIL() << "posting a closed tSMS must fail";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.message(), "tSMS: Cannot perform this operation on a closed dataset");
  }
  tSMS().open();
  EXPECT_NO_THROW(dm->SBKaydetClick());  // browsing: nothing to post
  EXPECT_THROW(tSMS().value("NOPE"), EDatabaseError);
}

TEST_F(Queue, emptySetHasNoCurrentRow) {
  dm->selectedTab = [] { return 1; };
  run("DELETE FROM SMS");
  tSMS().open();
  EXPECT_TRUE(tSMS().eof());
  EXPECT_EQ(tSMS().recNo(), -1);
  EXPECT_EQ(tSMS().text("ID"), "");
}

TEST_F(Queue, modelFollowsDatasetAndWritesThroughIt) {
  DatasetModel model(&tSMS());
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  tSMS().open();
  ASSERT_EQ(model.rowCount(), 2);
  ASSERT_EQ(model.columnCount(), 12);
  const int mesaj = tSMS().fieldIndex("MESAJ");
  EXPECT_EQ(model.headerData(mesaj, Qt::Horizontal).toString(), "MESAJ");
  EXPECT_EQ(model.data(model.index(1, mesaj)).toString(), "dört");

  // A cell typed into a browsed row is posted at once.
  EXPECT_TRUE(model.setData(model.index(1, mesaj), "beş"));
  EXPECT_EQ(scalar("SELECT MESAJ FROM SMS WHERE ID=4").toString(), "beş");

  // A new row waits for Kaydet.
  tSMS().append();
  EXPECT_EQ(model.rowCount(), 3);
  EXPECT_TRUE(model.setData(model.index(2, mesaj), "altı"));
  EXPECT_EQ(model.data(model.index(2, mesaj)).toString(), "altı");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM SMS").toInt(), 4);
  dm->SBKaydetClick();
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM SMS").toInt(), 5);

  EXPECT_TRUE(model.removeRows(0, 1));
  EXPECT_EQ(model.rowCount(), 2);

  // Removing the row being inserted drops just that row.
  tSMS().append();
  EXPECT_TRUE(model.removeRows(2, 1));
  EXPECT_EQ(model.rowCount(), 2);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM SMS").toInt(), 4);

  tSMS().close();
  EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(Queue, refusedCellWriteStaysInTheRowUntilCorrectedOrReverted) {
  DatasetModel model(&tSMS());
  tSMS().open();
  const int mesaj = tSMS().fieldIndex("MESAJ");
  const int tel = tSMS().fieldIndex("TEL");
  run("CREATE TRIGGER NO_UPD BEFORE UPDATE OF MESAJ ON SMS WHEN NEW.MESAJ = 'olmaz' "
      "BEGIN SELECT RAISE(ABORT, 'kilitli'); END");

  // Refused: the error box, and the typed value still in the row being edited.
  EXPECT_FALSE(model.setData(model.index(0, mesaj), "olmaz"));
  ASSERT_EQ(prompts.errors.size(), 1);
  EXPECT_TRUE(prompts.errors[0].contains("kilitli"));
  EXPECT_EQ(tSMS().state(), Dataset::State::Edit);
  EXPECT_EQ(model.data(model.index(0, mesaj)).toString(), "olmaz");
  EXPECT_EQ(scalar("SELECT MESAJ FROM SMS WHERE ID=1").toString(), "bir");

  // Another cell of the same row tries the row again; still refused.
  EXPECT_FALSE(model.setData(model.index(0, tel), "5329999999"));
  EXPECT_EQ(prompts.errors.size(), 2);
  EXPECT_EQ(tSMS().state(), Dataset::State::Edit);

  // A correction is written at once, with the other typed cell.
  EXPECT_TRUE(model.setData(model.index(0, mesaj), "olur"));
  EXPECT_EQ(tSMS().state(), Dataset::State::Browse);
  EXPECT_EQ(scalar("SELECT MESAJ || '/' || TEL FROM SMS WHERE ID=1").toString(), "olur/5329999999");

  // Refused again, then dropped: the row shows what is stored.
  EXPECT_FALSE(model.setData(model.index(1, mesaj), "olmaz"));
  EXPECT_EQ(tSMS().recNo(), 1);
  model.revert();
  EXPECT_EQ(tSMS().state(), Dataset::State::Browse);
  EXPECT_EQ(model.data(model.index(1, mesaj)).toString(), "dört");

  // revert() leaves an edit it did not start alone.
  tSMS().edit();
  tSMS().setValue("MESAJ", "elle");
  model.revert();
  EXPECT_EQ(tSMS().state(), Dataset::State::Edit);
  tSMS().cancel();
}

}  // namespace
