#pragma once
#include <QDialog>

class TFDM;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QToolButton;
class DatasetModel;

// What "Test Select SQL" runs of a job's first statement: the text from the first upper-case
// "SELECT " on (the whole text when there is none).
QString testSelectText(const QString& statement);
// Whether text is a query: after blanks and comments it begins with the word SELECT (any
// case). Only such a text is run by the test.
bool isSelectQuery(const QString& text);

// The jobs editor: a grid of the automatic SMS jobs with a navigator, the current job's
// fields, and a read-only preview of the first statement's SELECT. Works on the data module's
// job list (tSMSJOBS), so saved changes are what the next jobs run sees. Modal, short-lived.
class TFSMSGOREV final : public QDialog {
  Q_OBJECT
 public:
  explicit TFSMSGOREV(TFDM& dm, QWidget* parent = nullptr);
  ~TFSMSGOREV() override;

  QTableView* gridJobs;
  QLineEdit* EditGorevAdi;
  QCheckBox* cbAktif;
  QPlainTextEdit* MemoSelect;
  QPlainTextEdit* MemoUpdate;
  QPushButton* btnTest;
  QTableView* gridPreview;
  QStandardItemModel* preview;
  // first, prior, next, last, insert, delete, edit, post, cancel, refresh
  QToolButton* nav[10];

  void btnTestClick();
  void navClick(int button);

  void done(int r) override;

 private:
  void loadCurrent();
  void fieldEdited(const QString& field, const QVariant& value);
  void moveTo(int row);
  bool askToSave();
  TFDM& m_dm;
  DatasetModel* m_model;
  bool m_loading = false;
};
