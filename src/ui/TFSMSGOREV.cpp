/*
 * Edits the automatic SMS jobs in a modal dialog that works directly on the data module's tSMSJOBS
 * dataset, through a grid, ten navigator buttons, edit boxes for the current job and a preview of
 * its SELECT. Edits flow into the dataset field by field through fieldEdited, dataset signals flow
 * back through loadCurrent, and the shared m_loading flag stops each direction from echoing into
 * the other. Closing goes through askToSave.
 */
#include "ui/TFSMSGOREV.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>

#include "data/DatasetModel.h"
#include "data/EException.h"
#include "data/JobsRun.h"
#include "data/PinnedSchema.h"
#include "data/TFDM.h"
#include "data/Utils.h"
#include "platform/Prompts.h"
#include "ui/Boxes.h"
#include "ui/Guard.h"

namespace {
// Field names of the job table; values are read and written by these names, and layoutColumns
// compares them without regard to case.
const QString kName = QStringLiteral("GOREVADI");
const QString kLast = QStringLiteral("LASTEXECTIME");
const QString kSelect = QStringLiteral("SELECTSQL");
const QString kUpdate = QStringLiteral("UPDATESQL");
const QString kAktif = QStringLiteral("AKTIF");
}  // namespace

// Only the upper-case "SELECT " with its space is found: for "INSERT INTO DTSMS (TEL,MESAJ,TARIH)
// SELECT TEL, ..." the result starts at SELECT, while an all lower-case "select" is not found, so
// the whole text comes back and isSelectQuery refuses it.
QString testSelectText(const QString& statement) {
  const int at = statement.indexOf(QLatin1String("SELECT "), 0, Qt::CaseSensitive);
  return at < 0 ? statement : statement.mid(at);
}

// From the offset skipSqlBlanksAndComments returns, the six letters SELECT in any case must be
// followed by the end of text or a character other than a letter, digit or underscore: "select *"
// and "SELECT*" pass, "SELECTED" and "SELECT_X" do not.
bool isSelectQuery(const QString& text) {
  const int i = skipSqlBlanksAndComments(text);
  if (text.mid(i, 6).compare(QLatin1String("SELECT"), Qt::CaseInsensitive) != 0) return false;
  return i + 6 >= text.size() || !(text[i + 6].isLetterOrNumber() || text[i + 6] == QLatin1Char('_'));
}

TFSMSGOREV::TFSMSGOREV(TFDM& dm, QWidget* parent) : QDialog(parent), m_dm(dm) {
  setObjectName(QStringLiteral("FSMSGOREV"));
  setWindowTitle(QStringLiteral("SMS Görevleri"));
  QFont f(QStringLiteral("Tahoma"));
  f.setPointSize(8);
  setFont(f);
  setFixedSize(872, 392);

  // The job list is loaded once and shared with the jobs run.
  if (!dm.tSMSJOBS.active()) dm.tSMSJOBS.open();

  auto* left = new QWidget(this);
  left->setGeometry(0, 0, 273, 392);
  auto* title = new QLabel(QStringLiteral("Görevler"), left);
  title->setObjectName(QStringLiteral("lblGorevler"));
  title->setAlignment(Qt::AlignCenter);
  title->setFrameShape(QFrame::StyledPanel);
  title->setGeometry(0, 0, 273, 41);

  // The grid shows the dataset itself, so the grid selection and the navigator move the same
  // current record; JOBID cannot be edited in the grid.
  m_model = new DatasetModel(&dm.tSMSJOBS, this);
  m_model->setHeaderLabel(kName, QStringLiteral("Görev Adı"));
  m_model->setHeaderLabel(kLast, QStringLiteral("Son Çalıştırılma Zamanı"));
  m_model->setReadOnlyField(QStringLiteral("JOBID"));
  gridJobs = new QTableView(left);
  gridJobs->setObjectName(QStringLiteral("gridJobs"));
  gridJobs->setGeometry(0, 41, 273, 392 - 41 - 25);
  gridJobs->setModel(m_model);
  gridJobs->setSelectionBehavior(QAbstractItemView::SelectRows);
  gridJobs->setSelectionMode(QAbstractItemView::SingleSelection);
  gridJobs->verticalHeader()->hide();
  // The labels keep their columns' widths and wrap onto a second line instead of being cut.
  gridJobs->horizontalHeader()->setDefaultAlignment(Qt::Alignment::fromInt(Qt::AlignCenter | Qt::TextWordWrap));
  // Two text lines plus 8 pixels, so a label wrapped onto a second line fits.
  gridJobs->horizontalHeader()->setMinimumHeight(2 * gridJobs->fontMetrics().lineSpacing() + 8);
  // Hides every column but GOREVADI and LASTEXECTIME and sets their widths, pairing field names
  // with model columns by position; it runs again on each model reset so the reloaded columns get
  // the same layout.
  auto layoutColumns = [this] {
    const QStringList fields = m_dm.tSMSJOBS.fieldNames();
    for (int c = 0; c < fields.size() && c < m_model->columnCount(); ++c) {
      const QString& name = fields[c];
      const bool isName = name.compare(kName, Qt::CaseInsensitive) == 0;
      const bool isLast = name.compare(kLast, Qt::CaseInsensitive) == 0;
      gridJobs->setColumnHidden(c, !isName && !isLast);
      if (isName) gridJobs->setColumnWidth(c, 121);
      if (isLast) gridJobs->setColumnWidth(c, 116);
    }
  };
  layoutColumns();
  connect(m_model, &QAbstractItemModel::modelReset, this, layoutColumns);

  // The three tables are indexed alike: entry i names, labels and hints button i, and i is the
  // case navClick handles.
  static const char* const kNavNames[10] = {"navFirst", "navPrior", "navNext",  "navLast",  "navInsert",
                                            "navDelete", "navEdit", "navPost", "navCancel", "navRefresh"};
  static const char* const kNavText[10] = {"|◀", "◀", "▶", "▶|", "+", "−", "▲", "✓", "✗", "⟳"};
  static const char* const kNavHint[10] = {"İlk kayıt",  "Önceki kayıt", "Sonraki kayıt", "Son kayıt",
                                           "Ekle",       "Sil",          "Düzelt",        "Kaydet",
                                           "Vazgeç",     "Yenile"};
  for (int i = 0; i < 10; ++i) {
    nav[i] = new QToolButton(left);
    nav[i]->setObjectName(QString::fromLatin1(kNavNames[i]));
    nav[i]->setText(QString::fromUtf8(kNavText[i]));
    nav[i]->setToolTip(QString::fromUtf8(kNavHint[i]));
    // Ten 27-pixel buttons fill 270 of the left pane's 273 pixels, in the 25-pixel strip below the
    // grid.
    nav[i]->setGeometry(i * 27, 392 - 25, 27, 25);
    connect(nav[i], &QToolButton::clicked, this, [this, i] { guarded([&] { navClick(i); }); });
  }

  auto* right = new QWidget(this);
  right->setGeometry(273, 0, 872 - 273, 392);
  auto* l1 = new QLabel(QStringLiteral("Görev Adı"), right);
  l1->move(16, 24);
  EditGorevAdi = new QLineEdit(right);
  EditGorevAdi->setObjectName(QStringLiteral("EditGorevAdi"));
  EditGorevAdi->setGeometry(16, 40, 265, 21);
  EditGorevAdi->setMaxLength(255);
  cbAktif = new QCheckBox(QStringLiteral("Aktif"), right);
  cbAktif->setObjectName(QStringLiteral("cbAktif"));
  cbAktif->setGeometry(360, 42, 97, 17);
  auto* l2 = new QLabel(QStringLiteral("Seçim SQL  (   INSERT INTO DTSMS (TEL,MESAJ,TARIH)  ..."), right);
  l2->move(16, 64);
  MemoSelect = new QPlainTextEdit(right);
  MemoSelect->setObjectName(QStringLiteral("MemoSelect"));
  MemoSelect->setGeometry(16, 80, 569, 73);
  auto* l3 = new QLabel(QStringLiteral("Update SQL"), right);
  l3->move(16, 159);
  MemoUpdate = new QPlainTextEdit(right);
  MemoUpdate->setObjectName(QStringLiteral("MemoUpdate"));
  MemoUpdate->setGeometry(16, 173, 564, 37);
  btnTest = new QPushButton(QStringLiteral("Test Select SQL"), right);
  btnTest->setObjectName(QStringLiteral("btnTest"));
  btnTest->setGeometry(16, 221, 121, 25);
  btnTest->setAutoDefault(false);
  preview = new QStandardItemModel(this);
  gridPreview = new QTableView(right);
  gridPreview->setObjectName(QStringLiteral("gridPreview"));
  // Its place and width as designed; it ends inside the window, which the designed height of
  // 143 pixels overran.
  gridPreview->setGeometry(16, 252, 569, 392 - 252 - 6);
  gridPreview->setModel(preview);
  gridPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
  gridPreview->horizontalHeader()->setStretchLastSection(true);

  connect(btnTest, &QPushButton::clicked, this, [this] { guarded([this] { btnTestClick(); }); });
  // textEdited fires only on typing, not on the setText in loadCurrent; the memos' textChanged
  // also fires on setPlainText, and the m_loading check in fieldEdited filters those out.
  connect(EditGorevAdi, &QLineEdit::textEdited, this,
          [this](const QString& t) { fieldEdited(kName, t); });
  connect(MemoSelect, &QPlainTextEdit::textChanged, this,
          [this] { fieldEdited(kSelect, MemoSelect->toPlainText()); });
  connect(MemoUpdate, &QPlainTextEdit::textChanged, this,
          [this] { fieldEdited(kUpdate, MemoUpdate->toPlainText()); });
  // clicked comes only from the user, and stores 1 or 0 in AKTIF.
  connect(cbAktif, &QCheckBox::clicked, this, [this](bool on) { fieldEdited(kAktif, on ? 1 : 0); });

  Dataset& ds = dm.tSMSJOBS;
  connect(&ds, &Dataset::currentChanged, this, [this] { loadCurrent(); });
  connect(&ds, &Dataset::reset, this, [this] { loadCurrent(); });
  connect(&ds, &Dataset::rowChanged, this, [this](int row) {
    if (row == m_dm.tSMSJOBS.recNo()) loadCurrent();
  });
  // Skipped while m_loading is set, because loadCurrent and moveTo set the current index
  // themselves and would otherwise move the dataset again.
  connect(gridJobs->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& now) {
            if (!m_loading && now.isValid()) moveTo(now.row());
          });
  loadCurrent();
}

TFSMSGOREV::~TFSMSGOREV() = default;

void TFSMSGOREV::loadCurrent() {
  if (m_loading) return;
  m_loading = true;
  Dataset& ds = m_dm.tSMSJOBS;
  // row is -1 when the dataset is closed or has no current record; then all four editors are
  // emptied and disabled, and the grid selection is left unchanged.
  const int row = ds.active() ? ds.recNo() : -1;
  const bool has = row >= 0;
  EditGorevAdi->setText(has ? ds.text(kName) : QString());
  MemoSelect->setPlainText(has ? ds.text(kSelect) : QString());
  MemoUpdate->setPlainText(has ? ds.text(kUpdate) : QString());
  // Any value but 0 (and NULL) is active for the jobs run, 2 as well as 1.
  cbAktif->setChecked(has && ds.value(kAktif).toInt() != 0);
  for (QWidget* w : {static_cast<QWidget*>(EditGorevAdi), static_cast<QWidget*>(MemoSelect),
                     static_cast<QWidget*>(MemoUpdate), static_cast<QWidget*>(cbAktif)})
    w->setEnabled(has);
  // The grid is reselected only when it differs from the dataset's row, while m_loading is still
  // set, so the selection handler does not call moveTo.
  if (has && gridJobs->currentIndex().row() != row)
    gridJobs->selectionModel()->setCurrentIndex(gridJobs->model()->index(row, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  m_loading = false;
}

void TFSMSGOREV::fieldEdited(const QString& field, const QVariant& value) {
  if (m_loading) return;
  guarded([&] {
    Dataset& ds = m_dm.tSMSJOBS;
    if (ds.recNo() < 0) return;
    m_loading = true;  // the dataset's signals must not reload the box being typed into
    // Clears m_loading when the lambda is left, including when setValue throws, so one failed
    // write does not block later loads.
    struct Reset {
      bool& b;
      ~Reset() { b = false; }
    } reset{m_loading};
    ds.setValue(field, value);
  });
}

void TFSMSGOREV::moveTo(int row) {
  Dataset& ds = m_dm.tSMSJOBS;
  if (row == ds.recNo()) return;
  // Moving posts a pending edit; a refused post keeps the edit and the row.
  if (!guarded([&] { ds.setRecNo(row); })) {
    // Puts the grid selection back on the row the dataset kept, with m_loading set so the change
    // does not re-enter moveTo.
    m_loading = true;
    gridJobs->selectionModel()->setCurrentIndex(gridJobs->model()->index(ds.recNo(), 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_loading = false;
  }
  loadCurrent();
}

// button is the navigator index, 0 to 9 in the header's order; any other value only reloads the
// boxes.
void TFSMSGOREV::navClick(int button) {
  Dataset& ds = m_dm.tSMSJOBS;
  switch (button) {
    case 0: ds.first(); break;
    // Prior and next check the bounds themselves: at row 0 prior does nothing, and with 5 records
    // next from row 4 does nothing.
    case 1: if (ds.recNo() > 0) ds.setRecNo(ds.recNo() - 1); break;
    case 2: if (ds.recNo() + 1 < ds.recordCount()) ds.setRecNo(ds.recNo() + 1); break;
    case 3: ds.last(); break;
    case 4:
      // Every field of the new row is NULL, AKTIF too: no job runs until "Aktif" is
      // checked and saved. An untouched new row is dropped on moving.
      ds.append();
      break;
    case 5:
      // Deletion needs a current record and a yes to a question that names the job.
      if (ds.recNo() >= 0 &&
          prompts::current().askYesNo(QStringLiteral("Kayıt silinsin mi?\n\n") + jobTitle(ds, ds.recNo())))
        ds.remove();
      break;
    case 6: if (ds.recNo() >= 0) ds.edit(); break;
    case 7: if (ds.state() == Dataset::State::Edit || ds.state() == Dataset::State::Insert) ds.post(); break;
    case 8: ds.cancel(); break;
    case 9: ds.refresh(); break;
  }
  // Every action ends with a reload, because it may have moved the record, changed its values or
  // left no record.
  loadCurrent();
}

void TFSMSGOREV::btnTestClick() {
  const QString memo = MemoSelect->toPlainText();
  if (memo.isEmpty()) return;
  const QString sql = testSelectText(memo);
  preview->clear();
  if (!isSelectQuery(sql)) {
    // The test must change no data: anything but a query is not run.
    preview->setColumnCount(1);
    preview->setHorizontalHeaderLabels({QStringLiteral("Sonuç")});
    preview->appendRow(new QStandardItem(
        QStringLiteral("Sorgu çalıştırılmadı: yalnızca SELECT ile başlayan bir metin denenebilir.")));
    return;
  }
  QSqlDatabase db = m_dm.DB();
  // If no transaction can be started, the statement is not run and the error carries the driver's
  // text.
  if (!db.transaction())
    throw EDatabaseError(QStringLiteral("Test sorgusu için işlem (transaction) başlatılamadı: ") +
                         db.lastError().text());
  // Whatever the text does, the transaction is rolled back.
  struct Rollback {
    QSqlDatabase& db;
    // Runs on every exit, a normal return or an exception from exec, and after q and pinned are
    // destroyed, because they are declared later.
    ~Rollback() { db.rollback(); }
  } rollback{db};
  PinnedSchema pinned(db);
  QSqlQuery q(db);
  q.setForwardOnly(true);
  if (!q.exec(sql)) throw EDatabaseError(q.lastError().text());
  // The headers come from the result's field names, so a query that returns no rows still shows
  // its columns.
  const QSqlRecord rec = q.record();
  QStringList headers;
  for (int c = 0; c < rec.count(); ++c) headers << rec.fieldName(c);
  preview->setColumnCount(rec.count());
  preview->setHorizontalHeaderLabels(headers);
  while (q.next()) {
    QList<QStandardItem*> items;
    for (int c = 0; c < rec.count(); ++c) items << new QStandardItem(q.value(c).toString());
    preview->appendRow(items);
  }
  gridPreview->resizeColumnsToContents();
}

// Returns whether the dialog may close. It is false when the post fails or the question is
// dismissed, and in both cases the edit stays pending.
bool TFSMSGOREV::askToSave() {
  Dataset& ds = m_dm.tSMSJOBS;
  if (ds.state() != Dataset::State::Edit && ds.state() != Dataset::State::Insert) return true;
  if (!ds.modified()) {
    ds.cancel();
    return true;
  }
  switch (Boxes::question(this, QStringLiteral("Değişiklikler kaydedilsin mi?"))) {
    case QMessageBox::Yes:
      return guarded([&] { ds.post(); });
    case QMessageBox::No:
      ds.cancel();
      return true;
    default:
      return false;
  }
}

// accept, reject and Escape all end in done, so every way of closing asks about unsaved changes
// first.
void TFSMSGOREV::done(int r) {
  if (!askToSave()) return;
  QDialog::done(r);
}
