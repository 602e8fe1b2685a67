#include <QSignalSpy>

#include "DbFixture.h"
#include "data/EException.h"
#include "data/JobsRun.h"

namespace {

// Each job writes its own marks into table RUNLOG, so the order of statements shows.
class Jobs : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    module().DataModuleCreate();
    run("CREATE TABLE RUNLOG (N INTEGER PRIMARY KEY AUTOINCREMENT, V text)");
  }
  void addJob(const QString& name, const QVariant& aktif, const QString& sel = QString(),
              const QString& upd = QString()) {
    run("INSERT INTO DTSMSJOBS (GOREVADI, SELECTSQL, UPDATESQL, AKTIF) VALUES (?, ?, ?, ?)",
        {name,
         sel.isNull() ? "INSERT INTO RUNLOG (V) VALUES ('" + name + ".sel')" : sel,
         upd.isNull() ? "INSERT INTO RUNLOG (V) VALUES ('" + name + ".upd')" : upd, aktif});
  }
  QStringList runLog() {
    QStringList out;
    QSqlQuery q(dm->DB());
    q.exec("SELECT V FROM RUNLOG ORDER BY N");
    while (q.next())
      out << q.value(0).toString();
    return out;
  }
};

TEST_F(Jobs, noJobsRunsNothingAndJobIdIsEmpty) {
  sent.clear();
  SQLCheck(*dm);
  EXPECT_TRUE(sent.isEmpty());
  EXPECT_TRUE(dm->tSMSJOBS.active());
  EXPECT_EQ(jobsMessageId(*dm), "");
}

TEST_F(Jobs, activeJobsRunInListOrderSelectThenUpdate) {
  addJob("a", 1);
  addJob("b", 0);
  addJob("c", QVariant());
  addJob("d", 2);
  SQLCheck(*dm);
  EXPECT_EQ(runLog(), (QStringList{"a.sel", "a.upd", "d.sel", "d.upd"}));
  EXPECT_EQ(jobsMessageId(*dm), "4");  // the job the run ends on
}

TEST_F(Jobs, failingStatementEndsRunAndReachesCaller) {
  addJob("a", 1);
  addJob("b", 1, "INSERT INTO YOK_TABLO (V) VALUES (1)");
  addJob("c", 1);
  try {
    SQLCheck(*dm);
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_TRUE(e.message().contains("YOK_TABLO")) << e.what();
  }
  EXPECT_EQ(runLog(), (QStringList{"a.sel", "a.upd"}));
  // The next pass starts again from the first job.
  EXPECT_THROW(SQLCheck(*dm), EDatabaseError);
  EXPECT_EQ(runLog(), (QStringList{"a.sel", "a.upd", "a.sel", "a.upd"}));
}

TEST_F(Jobs, emptyOrInvalidJobTextFails) {
  addJob("a", 1, "", "INSERT INTO RUNLOG (V) VALUES ('never')");
  EXPECT_THROW(SQLCheck(*dm), EDatabaseError);
  run("UPDATE DTSMSJOBS SET SELECTSQL='bu bir SQL değil'");
  dm->tSMSJOBS.refresh();
  EXPECT_THROW(SQLCheck(*dm), EDatabaseError);
  EXPECT_TRUE(runLog().isEmpty());
}

TEST_F(Jobs, manyStatementsInOneTextFailWithoutRunningAny) {
  addJob("a", 1,
         "INSERT INTO RUNLOG (V) VALUES ('1'); INSERT INTO RUNLOG (V) VALUES ('2')");
  try {
    SQLCheck(*dm);
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.message(), "Görev \"a\" (Seçim SQL): Unable to execute multiple statements at a time");
  }
  EXPECT_TRUE(runLog().isEmpty());
}

TEST_F(Jobs, errorsNameTheJobAndItsStatement) {
  struct {
    QVariant name, sel, upd;
    const char* error;
  } cases[] = {
      {"Uçuş", "INSERT INTO YOK (V) VALUES (1)", "SELECT 1",
       "Görev \"Uçuş\" (Seçim SQL): no such table: YOK"},
      {"Uçuş", "SELECT 1", QVariant(), "Görev \"Uçuş\" (Update SQL): metin boş."},
      {"Uçuş", "SELECT 1", " -- yalnız yorum\n/* ve bu */ ", "Görev \"Uçuş\" (Update SQL): metin boş."},
      {QVariant(), "", "SELECT 1", "Görev 1 (Seçim SQL): metin boş."},
  };
  for (const auto& c : cases) {
    run("DELETE FROM DTSMSJOBS");
    run("DELETE FROM sqlite_sequence WHERE name='DTSMSJOBS'");
    run("INSERT INTO DTSMSJOBS (GOREVADI, SELECTSQL, UPDATESQL, AKTIF) VALUES (?, ?, ?, 1)",
        {c.name, c.sel, c.upd});
    dm->tSMSJOBS.close();
    try {
      SQLCheck(*dm);
      ADD_FAILURE() << c.error;
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(e.message(), QString::fromUtf8(c.error));
    }
  }
}

// The list's current row is the jobs editor's: a run in the middle of editing leaves it,
// so the editor's next delete or edit hits the job the operator picked.
TEST_F(Jobs, runNeverMovesTheListsCurrentJob) {
  addJob("a", 1);
  addJob("b", 1);
  addJob("c", 0);
  Dataset& jobs = dm->tSMSJOBS;
  jobs.open();
  jobs.setRecNo(1);
  QSignalSpy moves(&jobs, &Dataset::currentChanged);
  SQLCheck(*dm);
  EXPECT_EQ(runLog(), (QStringList{"a.sel", "a.upd", "b.sel", "b.upd"}));
  EXPECT_EQ(jobs.recNo(), 1);
  EXPECT_EQ(moves.count(), 0);
  EXPECT_EQ(jobsMessageId(*dm), "3");
  // A new job being typed last counts for neither the run nor the id.
  jobs.append();
  jobs.setValue("GOREVADI", "d");
  SQLCheck(*dm);
  EXPECT_EQ(jobsMessageId(*dm), "3");
  EXPECT_EQ(jobs.state(), Dataset::State::Insert);
}

TEST_F(Jobs, listIsLoadedOnceAndEditsThroughItAreSeen) {
  addJob("a", 1);
  SQLCheck(*dm);
  addJob("b", 1);  // another program adds a job: not run until restart
  SQLCheck(*dm);
  EXPECT_EQ(runLog(), (QStringList{"a.sel", "a.upd", "a.sel", "a.upd"}));

  // A job added through the list (the jobs editor) runs at the next pass.
  Dataset& jobs = dm->tSMSJOBS;
  jobs.append();
  jobs.setValue("GOREVADI", "e");
  jobs.setValue("SELECTSQL", "INSERT INTO RUNLOG (V) VALUES ('e.sel')");
  jobs.setValue("UPDATESQL", "INSERT INTO RUNLOG (V) VALUES ('e.upd')");
  jobs.setValue("AKTIF", 1);
  jobs.post();
  QSqlQuery(dm->DB()).exec("DELETE FROM RUNLOG");
  SQLCheck(*dm);
  EXPECT_EQ(runLog(), (QStringList{"a.sel", "a.upd", "e.sel", "e.upd"}));
}

TEST_F(Jobs, pendingEditorChangeIsNeitherRunNorPosted) {
  addJob("a", 1);
  Dataset& jobs = dm->tSMSJOBS;
  jobs.open();
  jobs.first();
  jobs.setValue("SELECTSQL", "INSERT INTO RUNLOG (V) VALUES ('yarım");  // half-typed
  SQLCheck(*dm);
  EXPECT_EQ(runLog(), (QStringList{"a.sel", "a.upd"}));
  EXPECT_EQ(jobs.state(), Dataset::State::Edit);
  EXPECT_TRUE(jobs.text("SELECTSQL").contains("yarım"));
  EXPECT_EQ(scalar("SELECT SELECTSQL FROM DTSMSJOBS").toString(),
            "INSERT INTO RUNLOG (V) VALUES ('a.sel')");
}

// The jobs' compiled statements are kept between passes: they must follow what other programs
// do to the tables meanwhile and hold no lock between passes.
TEST_F(Jobs, repeatedRunsFollowSchemaChangesAndLeaveTheDatabaseFree) {
  run("CREATE TABLE SRC (K INTEGER, V text)");
  run("INSERT INTO SRC VALUES (1, 'x')");
  addJob("a", 1, "INSERT INTO RUNLOG (V) SELECT V FROM SRC", "DELETE FROM SRC");
  SQLCheck(*dm);
  // Another program rebuilds the table in another shape, column order changed.
  otherWriter({"DROP TABLE SRC", "CREATE TABLE SRC (V text, EXTRA int, K INTEGER)",
               "INSERT INTO SRC (V, K) VALUES ('y', 2)"});
  SQLCheck(*dm);
  EXPECT_EQ(runLog(), (QStringList{"x", "y"}));

  // Between passes another program can write and check-point the whole log.
  otherWriter({"INSERT INTO SRC (V) VALUES ('z')"});
  {
    QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "checkpoint");
    other.setDatabaseName(dir.file("test.db"));
    ASSERT_TRUE(other.open());
    QSqlQuery q(other);
    ASSERT_TRUE(q.exec("PRAGMA wal_checkpoint(TRUNCATE)") && q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);  // not kept busy by a reader
  }
  QSqlDatabase::removeDatabase("checkpoint");
  SQLCheck(*dm);

  // The table gone: the error names it at each pass, and it runs again once it is back.
  otherWriter({"DROP TABLE SRC"});
  for (int pass = 0; pass < 2; ++pass) {
    try {
      SQLCheck(*dm);
      ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
      EXPECT_TRUE(e.message().contains("SRC")) << e.what();
    }
  }
  otherWriter({"CREATE TABLE SRC (K INTEGER, V text)", "INSERT INTO SRC VALUES (3, 'w')"});
  SQLCheck(*dm);
  EXPECT_EQ(runLog(), (QStringList{"x", "y", "z", "w"}));

  // A job that only reads, run while its table keeps gaining columns.
  run("UPDATE DTSMSJOBS SET SELECTSQL='SELECT * FROM SRC', UPDATESQL='SELECT * FROM SRC'");
  dm->tSMSJOBS.refresh();
  for (int round = 0, added = 0; round < 3; ++round) {
    QStringList sql;
    for (int i = 0; i < 40; ++i, ++added)
      sql << QString("ALTER TABLE SRC ADD COLUMN C%1 text").arg(added);
    sql << QString("UPDATE SRC SET C%1='son'").arg(added - 1);
    otherWriter(sql);
    SQLCheck(*dm);
  }
}

}  // namespace
