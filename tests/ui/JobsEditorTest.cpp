/*
 * Tests the SMS jobs editor TFSMSGOREV over DTSMSJOBS. Each fixture starts the main window and
 * inserts two jobs: 'Uçuş', active with an INSERT…SELECT statement, and 'İkinci', inactive with
 * empty statements. It then opens the editor on the data module. The nav buttons drive the
 * dataset: moving saves an edit, Cancel drops it, and deleting or closing with changes asks
 * through modals. The Test button runs only the part testSelectText keeps, and only if
 * isSelectQuery accepts it, filling a read-only preview model without writing anything.
 */
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "UiFixture.h"
#include "ui/TFSMSGOREV.h"

// Indexes into ed->nav; layoutAndColumns checks that all ten exist.
enum Nav { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };

class JobsEditorTest : public UiTest {
 protected:
  // The rows are inserted before the editor is made, so it opens on 'Uçuş', the first row.
  void SetUp() override {
    UiTest::SetUp();
    start();
    run(QStringLiteral("INSERT INTO DTSMSJOBS (GOREVADI,SELECTSQL,UPDATESQL,AKTIF) VALUES "
                       "('Uçuş','INSERT INTO SMS (TEL,MESAJ) SELECT TEL, MESAJ FROM SMS','',1),"
                       "('İkinci','','',0)"));
    ed = std::make_unique<TFSMSGOREV>(*dm, w.get());
  }
  // The editor, built on *dm with the main window as parent, is destroyed before the base
  // tear-down.
  void TearDown() override {
    ed.reset();
    UiTest::TearDown();
  }
  void nav(Nav n) { ed->nav[n]->click(); }
  int jobs() { return scalar(QStringLiteral("SELECT COUNT(*) FROM DTSMSJOBS")).toInt(); }
  QStandardItemModel* preview() { return ed->preview; }
  // selectAll first, so typing replaces the memo's whole text instead of adding to it.
  void typeSelect(const QString& text) {
    ed->MemoSelect->selectAll();
    typeInto(ed->MemoSelect, text);
  }
  std::unique_ptr<TFSMSGOREV> ed;
};

// The kept text starts at the first upper-case "SELECT " followed by a blank, or is the whole text
// if there is none. Lower-case select and SELECTX keep everything and are not queries, while the
// UPDATE case keeps its subquery, which is a query.
TEST(TestSelectText, keepsTheTextFromTheFirstUpperCaseSelect) {
  struct {
    const char* in;
    const char* kept;
    bool query;
  } cases[] = {
      {"INSERT INTO SMS (TEL,MESAJ) SELECT TEL, 'x' FROM R", "SELECT TEL, 'x' FROM R", true},
      {"-- yorum\nSELECT 1", "SELECT 1", true},
      {"insert into sms select 1", "insert into sms select 1", false},
      {"DELETE FROM SMS", "DELETE FROM SMS", false},
      {"SELECTX 1", "SELECTX 1", false},
      {"SELECT\t1", "SELECT\t1", true},  // no "SELECT " with a blank: the whole text, which is a query
      {"UPDATE SMS SET DURUM=1 WHERE ID IN (SELECT ID FROM SMS)", "SELECT ID FROM SMS)", true},
  };
  for (const auto& c : cases) {
    const QString kept = testSelectText(QString::fromUtf8(c.in));
    EXPECT_EQ(kept, QString::fromUtf8(c.kept)) << c.in;
    EXPECT_EQ(isSelectQuery(kept), c.query) << c.in;
  }
  // Leading blanks and comments are skipped, and the word is accepted in lower case there; a
  // comment that is never closed leaves no query.
  EXPECT_TRUE(isSelectQuery(QStringLiteral("  /* a */ -- b\n  select * from x")));
  EXPECT_FALSE(isSelectQuery(QStringLiteral("/* unterminated SELECT 1")));
}

TEST_F(JobsEditorTest, layoutAndColumns) {
  EXPECT_EQ(ed->windowTitle(), QStringLiteral("SMS Görevleri"));
  EXPECT_EQ(ed->size(), QSize(872, 392));
  EXPECT_EQ(ed->EditGorevAdi->text(), QStringLiteral("Uçuş"));
  EXPECT_TRUE(ed->cbAktif->isChecked());
  QStringList shown;
  QAbstractItemModel* m = ed->gridJobs->model();
  for (int c = 0; c < m->columnCount(); ++c)
    if (!ed->gridJobs->isColumnHidden(c)) {
      shown << m->headerData(c, Qt::Horizontal).toString();
    }
  EXPECT_EQ(shown, (QStringList{"Görev Adı", "Son Çalıştırılma Zamanı"}));
  for (int i = 0; i < 10; ++i) EXPECT_NE(ed->nav[i], nullptr);
  EXPECT_EQ(ed->btnTest->geometry(), QRect(16, 221, 121, 25));
}

// The kept SELECT filters DURUM=0, so one of the two rows shows, in two columns. SMS still has two
// rows, and the stored SELECTSQL is unchanged by the typed text.
TEST_F(JobsEditorTest, testButtonPreviewsOnlyTheSelectPartAndChangesNothing) {
  run(QStringLiteral("INSERT INTO SMS (TEL,MESAJ,DURUM) VALUES ('5551','a',0),('5552','b',1)"));
  // Unsaved text is what the test runs.
  typeSelect(QStringLiteral("INSERT INTO SMS (TEL,MESAJ) SELECT TEL, MESAJ FROM SMS WHERE DURUM=0"));
  ed->btnTest->click();
  ASSERT_EQ(preview()->rowCount(), 1);
  EXPECT_EQ(preview()->columnCount(), 2);
  EXPECT_EQ(preview()->item(0, 0)->text(), QStringLiteral("5551"));
  EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM SMS")).toInt(), 2);
  EXPECT_EQ(scalar(QStringLiteral("SELECT SELECTSQL FROM DTSMSJOBS WHERE GOREVADI='Uçuş'")).toString(),
            QStringLiteral("INSERT INTO SMS (TEL,MESAJ) SELECT TEL, MESAJ FROM SMS"));
  EXPECT_EQ(ed->gridPreview->editTriggers(), QAbstractItemView::NoEditTriggers);
}

// Another connection adds 40 columns after the first preview. The second Test must show 12 + 40 =
// 52 columns, so the columns are read anew on every run.
TEST_F(JobsEditorTest, testButtonReadsATableAnotherProgramHasJustWidened) {
  run(QStringLiteral("INSERT INTO SMS (TEL,MESAJ,DURUM) VALUES ('5551','a',0)"));
  typeSelect(QStringLiteral("SELECT * FROM SMS"));
  ed->btnTest->click();
  ASSERT_EQ(preview()->columnCount(), 12);
  QStringList widen;
  for (int i = 0; i < 40; ++i)
    widen << QStringLiteral("ALTER TABLE SMS ADD COLUMN EK%1 int").arg(i);
  runAsOtherProgram(dir.file(QStringLiteral("t.db")), widen);
  typeSelect(QStringLiteral("SELECT * FROM SMS"));
  ed->btnTest->click();
  ASSERT_EQ(preview()->rowCount(), 1);
  EXPECT_EQ(preview()->columnCount(), 12 + 40);
}

// DELETE and lower-case select both fail isSelectQuery. The preview shows one refusal cell, no
// error box appears, and SMS keeps its one row.
TEST_F(JobsEditorTest, testButtonRunsNothingThatIsNotAQuery) {
  run(QStringLiteral("INSERT INTO SMS (TEL,MESAJ,DURUM) VALUES ('5551','a',0)"));
  for (const char* text : {"DELETE FROM SMS", "insert into sms (tel) select tel from sms"}) {
    typeSelect(QString::fromUtf8(text));
    ed->btnTest->click();
    ASSERT_EQ(preview()->rowCount(), 1) << text;
    EXPECT_EQ(preview()->columnCount(), 1);
    EXPECT_TRUE(preview()->item(0, 0)->text().contains(QStringLiteral("çalıştırılmadı")));
  }
  EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM SMS")).toInt(), 1);
  EXPECT_TRUE(modals->errors().isEmpty());
}

// The second job's statement is empty, so Test leaves the previous preview as it was; a failing
// query shows one error and clears the rows.
TEST_F(JobsEditorTest, testButtonWithAnEmptyStatementDoesNothingAndABadQueryShowsTheError) {
  ed->btnTest->click();  // first job: a statement; fill the preview
  ASSERT_GT(preview()->columnCount(), 0);
  nav(Next);
  EXPECT_EQ(ed->MemoSelect->toPlainText(), QString());
  ed->btnTest->click();
  EXPECT_GT(preview()->columnCount(), 0);  // untouched
  typeSelect(QStringLiteral("SELECT NOPE FROM NOTABLE"));
  ed->btnTest->click();
  EXPECT_EQ(modals->errors().size(), 1);
  EXPECT_EQ(preview()->rowCount(), 0);
}

// Insert leaves Aktif unchecked, and the posted row stores AKTIF as NULL, not 0.
TEST_F(JobsEditorTest, insertSavesANewJobWithAktifNull) {
  nav(Insert);
  typeInto(ed->EditGorevAdi, QStringLiteral("Yeni Görev"));
  nav(Post);
  EXPECT_EQ(jobs(), 3);
  EXPECT_TRUE(scalar(QStringLiteral("SELECT AKTIF IS NULL FROM DTSMSJOBS WHERE GOREVADI='Yeni Görev'")).toBool());
}

// Moving posts the edit with the cleared box saved as 0; Cancel restores the field from the row,
// and the typed X is never written.
TEST_F(JobsEditorTest, editIsSavedWhenMovingAndCancelDropsIt) {
  typeInto(ed->EditGorevAdi, QStringLiteral(" 2"));
  ed->cbAktif->click();  // clear "Aktif"
  nav(Next);             // moving saves
  EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM DTSMSJOBS WHERE GOREVADI='Uçuş 2' AND AKTIF=0")).toInt(), 1);
  EXPECT_EQ(ed->EditGorevAdi->text(), QStringLiteral("İkinci"));
  typeInto(ed->EditGorevAdi, QStringLiteral("X"));
  nav(Cancel);
  EXPECT_EQ(ed->EditGorevAdi->text(), QStringLiteral("İkinci"));
  nav(First);
  EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM DTSMSJOBS WHERE GOREVADI='İkinciX'")).toInt(), 0);
}

// The No answer keeps both rows; the Yes answer deletes the current row, and the editor then shows
// 'İkinci'.
TEST_F(JobsEditorTest, deleteAsksFirst) {
  modals->thenButton(QMessageBox::No);
  nav(Delete);
  EXPECT_EQ(jobs(), 2);
  modals->thenButton(QMessageBox::Yes);
  nav(Delete);
  EXPECT_EQ(jobs(), 1);
  EXPECT_EQ(ed->EditGorevAdi->text(), QStringLiteral("İkinci"));
}

// A scan's jobs run while the editor is open leaves the job the operator picked, and the
// delete question names it.
TEST_F(JobsEditorTest, aJobsRunKeepsThePickedJobAndDeleteNamesIt) {
  // Picks the second job and gives every job an update statement before SQLCheck runs the jobs;
  // the picked record must remain current afterwards.
  nav(Next);
  run(QStringLiteral("UPDATE DTSMSJOBS SET UPDATESQL='SELECT 1'"));
  nav(Refresh);
  ASSERT_EQ(ed->EditGorevAdi->text(), QStringLiteral("İkinci"));
  w->sender().SQLCheck();
  EXPECT_EQ(ed->EditGorevAdi->text(), QStringLiteral("İkinci"));
  modals->thenButton(QMessageBox::Yes);
  nav(Delete);
  EXPECT_EQ(modals->questions(), QStringList{QStringLiteral("Kayıt silinsin mi?\n\nGörev \"İkinci\"")});
  EXPECT_EQ(scalar(QStringLiteral("SELECT group_concat(GOREVADI) FROM DTSMSJOBS")).toString(),
            QStringLiteral("Uçuş"));
}

TEST_F(JobsEditorTest, refreshReadsTheDatabaseAgain) {
  run(QStringLiteral("UPDATE DTSMSJOBS SET GOREVADI='Değişti' WHERE GOREVADI='Uçuş'"));
  nav(Refresh);
  EXPECT_EQ(ed->EditGorevAdi->text(), QStringLiteral("Değişti"));
}

// Cancel on the save question keeps the dialog open and the edit active; Yes saves 'Uçuş!' and
// closes. Both asks use the same question text.
TEST_F(JobsEditorTest, closingWithAnUnsavedEditAsks) {
  typeInto(ed->EditGorevAdi, QStringLiteral("!"));
  modals->thenButton(QMessageBox::Cancel);
  ed->reject();
  EXPECT_EQ(dm->tSMSJOBS.state(), Dataset::State::Edit);  // still open, still editing
  modals->thenButton(QMessageBox::Yes);
  ed->reject();
  EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM DTSMSJOBS WHERE GOREVADI='Uçuş!'")).toInt(), 1);
  EXPECT_EQ(modals->questions(), QStringList(2, QStringLiteral("Değişiklikler kaydedilsin mi?")));
}

// The trigger refuses every update with 'reddedildi', and that text reaches the error box. Post,
// Next and a grid row change each try to save once more, add one error, and leave the dataset in
// Edit on record 0; the final Cancel ends the edit.
TEST_F(JobsEditorTest, aSaveTheDatabaseRefusesShowsTheErrorAndKeepsTheEdit) {
  run(QStringLiteral("CREATE TRIGGER no_update BEFORE UPDATE ON DTSMSJOBS BEGIN SELECT RAISE(ABORT,'reddedildi'); END"));
  typeInto(ed->EditGorevAdi, QStringLiteral(" yeni"));
  nav(Post);
  ASSERT_EQ(modals->errors().size(), 1);
  EXPECT_TRUE(modals->errors().first().contains(QStringLiteral("reddedildi")));
  EXPECT_EQ(dm->tSMSJOBS.state(), Dataset::State::Edit);
  EXPECT_EQ(ed->EditGorevAdi->text(), QStringLiteral("Uçuş yeni"));
  nav(Next);  // moving tries to save again, is refused again, and stays
  EXPECT_EQ(modals->errors().size(), 2);
  EXPECT_EQ(ed->EditGorevAdi->text(), QStringLiteral("Uçuş yeni"));
  EXPECT_EQ(dm->tSMSJOBS.recNo(), 0);
  ed->gridJobs->selectionModel()->setCurrentIndex(ed->gridJobs->model()->index(1, 0),
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  EXPECT_EQ(modals->errors().size(), 3);
  EXPECT_EQ(dm->tSMSJOBS.recNo(), 0);
  EXPECT_EQ(ed->gridJobs->currentIndex().row(), 0);
  nav(Cancel);
}

// An untouched inserted row is dropped, with no question, when moving away or closing, and it is
// never saved.
TEST_F(JobsEditorTest, anUntouchedNewJobIsDroppedWithoutAQuestion) {
  nav(Insert);
  EXPECT_EQ(ed->EditGorevAdi->text(), QString());
  EXPECT_FALSE(ed->cbAktif->isChecked());
  nav(First);
  EXPECT_EQ(jobs(), 2);
  nav(Insert);
  ed->reject();
  EXPECT_TRUE(modals->questions().isEmpty());
  EXPECT_EQ(jobs(), 2);
}

// The grid moves its selection off a dropped new row while it goes; that move must neither
// save the row nor drop it a second time.
TEST_F(JobsEditorTest, cancelDropsATypedNewJobAndShowsTheOneAbove) {
  // Last and then Insert places the new row after 'İkinci'; Cancel must leave two records, with
  // recNo 1 showing 'İkinci'.
  nav(Last);
  nav(Insert);
  typeInto(ed->EditGorevAdi, QStringLiteral("Vazgeçilen"));
  nav(Cancel);
  EXPECT_EQ(jobs(), 2);
  EXPECT_EQ(dm->tSMSJOBS.state(), Dataset::State::Browse);
  EXPECT_EQ(dm->tSMSJOBS.recordCount(), 2);
  EXPECT_EQ(dm->tSMSJOBS.recNo(), 1);
  EXPECT_EQ(ed->gridJobs->model()->rowCount(), 2);
  EXPECT_EQ(ed->EditGorevAdi->text(), QStringLiteral("İkinci"));
  EXPECT_TRUE(modals->errors().isEmpty());
}

TEST_F(JobsEditorTest, everythingReadsWholeInsideTheWindow) {
  // The window must be shown for real geometry; the text measurements are checked only when
  // fontsResolve reports the header font usable.
  ed->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(ed.get()));
  // The preview keeps its designed place and width and ends inside the window.
  const QRect area(ed->gridPreview->mapTo(ed.get(), QPoint(0, 0)), ed->gridPreview->size());
  EXPECT_EQ(area.topLeft(), QPoint(273 + 16, 252));
  EXPECT_EQ(area.width(), 569);
  EXPECT_LE(area.bottom(), ed->height() - 1);
  // The last-run label keeps its column width and wraps instead of being cut.
  QHeaderView* h = ed->gridJobs->horizontalHeader();
  const int last = dm->tSMSJOBS.fieldIndex(QStringLiteral("LASTEXECTIME"));
  EXPECT_EQ(h->sectionSize(last), 116);
  const QString label = QStringLiteral("Son Çalıştırılma Zamanı");
  // The label is wrapped into 116 - 8 = 108 pixels and must fit in that width and in the header's
  // height less 4.
  const QRect needed = h->fontMetrics().boundingRect(QRect(0, 0, 116 - 8, 1000), Qt::TextWordWrap, label);
  const bool measurable = fontsResolve(h->font());
  if (measurable) {
    EXPECT_LE(needed.width(), 116 - 8);
    EXPECT_LE(needed.height(), h->height() - 4);
  }
  // The refusal of a text that is no query is shown whole.
  typeSelect(QStringLiteral("DELETE FROM SMS"));
  ed->btnTest->click();
  const QString refusal = preview()->item(0, 0)->text();
  if (measurable)
    EXPECT_GE(ed->gridPreview->columnWidth(0), ed->gridPreview->fontMetrics().horizontalAdvance(refusal));
}

// A nonzero AKTIF other than 1, here 2, still checks the box; NULL leaves it clear.
TEST_F(JobsEditorTest, anyNonZeroAktifShowsChecked) {
  run(QStringLiteral("UPDATE DTSMSJOBS SET AKTIF=2 WHERE GOREVADI='Uçuş'"));
  run(QStringLiteral("UPDATE DTSMSJOBS SET AKTIF=NULL WHERE GOREVADI='İkinci'"));
  nav(Refresh);
  nav(First);
  EXPECT_TRUE(ed->cbAktif->isChecked());
  nav(Next);
  EXPECT_EQ(ed->EditGorevAdi->text(), QStringLiteral("İkinci"));
  EXPECT_FALSE(ed->cbAktif->isChecked());
}
