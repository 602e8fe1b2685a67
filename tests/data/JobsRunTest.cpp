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
  EXPECT_EQ(dm->tSMSJOBS.text("JOBID"), "");
}

TEST_F(Jobs, activeJobsRunInListOrderSelectThenUpdate) {
  addJob("a", 1);
  addJob("b", 0);
  addJob("c", QVariant());
  addJob("d", 2);
  SQLCheck(*dm);
  EXPECT_EQ(runLog(), (QStringList{"a.sel", "a.upd", "d.sel", "d.upd"}));
  EXPECT_EQ(dm->tSMSJOBS.text("JOBID"), "4");  // the current row is the last job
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
    EXPECT_EQ(e.message(), "Unable to execute multiple statements at a time");
  }
  EXPECT_TRUE(runLog().isEmpty());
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

}  // namespace
