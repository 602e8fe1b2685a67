// The queue list's dataset on both engines: read, a row added (its key read back from the
// database), corrected, deleted; a row another session holds locked ends in an error after the
// statement time-out instead of freezing the program.
#include <QElapsedTimer>

#include "EngineFixture.h"
#include "data/EException.h"
#include "data/SqlStatement.h"

namespace {

class ListOnEngines : public EngineTest {
 protected:
  void SetUp() override { setUpProgramOnHotelTables(); }
};

TEST_P(ListOnEngines, openAddCorrectAndDeleteRows) {
  const int waiting = addRow("05321110001", "bekleyen");
  addRow("05321110002", "gönderilmiş", 1);
  PagedDataset& list = dm->tSMS;
  list.open();
  ASSERT_EQ(list.recordCount(), 1);
  EXPECT_EQ(list.text("MESAJ"), "bekleyen");

  // A new row: its key comes back from the database (SCOPE_IDENTITY on SQL Server), its date
  // from the column's default, its sent flag from the list's own default.
  list.append();
  list.setValue("TEL", "05321110003");
  list.setValue("MESAJ", "Sayın misafirimiz, odanız hazır.");
  list.post();
  const int added = list.value("ID").toInt();
  EXPECT_GT(added, waiting);
  EXPECT_FALSE(list.value("GTARIH").isNull());
  EXPECT_EQ(flagOf(added), 0);
  EXPECT_EQ(valueOf(added, "MESAJ").toString(), "Sayın misafirimiz, odanız hazır.");

  list.setValue("MESAJ", "Sayın misafirimiz, odanız 204.");
  list.post();
  EXPECT_EQ(valueOf(added, "MESAJ").toString(), "Sayın misafirimiz, odanız 204.");

  list.first();
  ASSERT_EQ(list.value("ID").toInt(), waiting);
  list.remove();
  EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM SMS WHERE ID=?", {waiting}).toInt(), 0);
  list.close();
  list.open();
  EXPECT_EQ(list.recordCount(), 1);
}

// Another program holds a write lock on the row being saved: the save gives up with the
// database's own error (after 30 s on SQL Server, the time-out every statement gets; after the
// busy time-out on SQLite) and the typing stays in the row.
TEST_P(ListOnEngines, aRowLockedByAnotherSession_endsInAnErrorNotAFreeze) {
  const int id = addRow("05321110001", "bekleyen");
  QSqlDatabase other = db->newSession(QStringLiteral("hotel"));
  if (tsql()) {
    sqlstatement::run(other, QStringLiteral("BEGIN TRANSACTION; UPDATE SMS SET KULLANICI='otel' WHERE ID=?"), {id});
  } else {
    sqlstatement::run(other, QStringLiteral("BEGIN IMMEDIATE"));
    sqlstatement::run(other, QStringLiteral("UPDATE SMS SET KULLANICI='otel' WHERE ID=?"), {id});
  }
  PagedDataset& list = dm->tSMS;
  list.open();
  list.setValue("MESAJ", "düzeltilen");
  QElapsedTimer took;
  took.start();
  EXPECT_THROW(list.post(), EDatabaseError);
  // SQL Server cancels the statement at 30 s and keeps the connection. Babelfish 4.2 does not
  // answer the client's cancel while a statement waits for a lock, so FreeTDS waits one more
  // time-out and gives the connection up (the program connects anew at its next statement).
  EXPECT_LT(took.elapsed(), tsql() ? 75000 : 30000);
  EXPECT_EQ(list.state(), Dataset::State::Edit);
  EXPECT_EQ(list.text("MESAJ"), "düzeltilen");

  SCOPED_TRACE("after the time-out");
  EXPECT_NO_THROW(sqlstatement::run(other, QStringLiteral("ROLLBACK")));
  EXPECT_NO_THROW(list.post());
  EXPECT_EQ(valueOf(id, "MESAJ").toString(), "düzeltilen");
}

ULAKHAN_ON_BOTH_ENGINES(ListOnEngines);

}  // namespace
