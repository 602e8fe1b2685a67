/*
 * Builds the connection dialog: a masked connection-string field with a show toggle, three tabs
 * (ODBC data source, SQL Server, SQLite file) and a button that writes a string composed from the
 * visible tab into the field. The data-source list is read from the section headers of unixODBC's
 * system and user ini files. build() writes the field only when the tab's required entry is
 * non-empty, so pressing it with that entry blank leaves a typed string as it is.
 */
#include "ui/ConnectionDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTextStream>
#include <QVBoxLayout>

#include "data/ConnectionString.h"

namespace {
// Section names of an ini file in file order; a missing or unreadable file gives an empty list.
// The [ODBC Data Sources] and [ODBC] sections are skipped, ignoring case, since they name no data
// source.
QStringList sectionsOf(const QString& path) {
  QStringList out;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return out;
  QTextStream in(&f);
  // Matches a line starting with optional whitespace and a bracketed name, ignoring anything after
  // the closing bracket; the capture is trimmed, so "[ mydb ]" gives "mydb".
  static const QRegularExpression section(QStringLiteral("^\\s*\\[([^\\]]+)\\]"));
  while (!in.atEnd()) {
    const auto m = section.match(in.readLine());
    if (m.hasMatch()) {
      const QString name = m.captured(1).trimmed();
      if (name.compare(QLatin1String("ODBC Data Sources"), Qt::CaseInsensitive) != 0 &&
          name.compare(QLatin1String("ODBC"), Qt::CaseInsensitive) != 0)
        out << name;
    }
  }
  return out;
}
}  // namespace

QStringList ConnectionDialog::odbcDataSources() {
  QStringList out;
  // The system file is odbc.ini in the folder ODBCSYSINI names, /etc when it is unset; the user
  // file is the path ODBCINI names, ~/.odbc.ini when it is unset.
  const QString sysIni = qEnvironmentVariable("ODBCSYSINI", QStringLiteral("/etc"));
  out << sectionsOf(sysIni + QStringLiteral("/odbc.ini"));
  const QString userIni = qEnvironmentVariable("ODBCINI", QDir::homePath() + QStringLiteral("/.odbc.ini"));
  // User entries follow the system ones; a name already listed is not repeated (the comparison is
  // case-sensitive).
  for (const QString& s : sectionsOf(userIni))
    if (!out.contains(s)) out << s;
  return out;
}

ConnectionDialog::ConnectionDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ConnectionDialog"));
  setWindowTitle(QStringLiteral("Otel Bağlantı Tanımı"));
  resize(520, 300);
  auto* v = new QVBoxLayout(this);
  v->addWidget(new QLabel(QStringLiteral("Bağlantı Tanımı (Connection String)"), this));
  auto* row = new QHBoxLayout;
  EditConnection = new QLineEdit(this);
  EditConnection->setObjectName(QStringLiteral("EditConnection"));
  // The string may carry a password: masked unless the operator asks to see it.
  EditConnection->setEchoMode(QLineEdit::Password);
  cbGoster = new QCheckBox(QStringLiteral("Göster"), this);
  cbGoster->setObjectName(QStringLiteral("cbGoster"));
  connect(cbGoster, &QCheckBox::toggled, this, [this](bool on) {
    EditConnection->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password);
  });
  row->addWidget(EditConnection, 1);
  row->addWidget(cbGoster);
  v->addLayout(row);

  sources = new QTabWidget(this);
  sources->setObjectName(QStringLiteral("sources"));

  auto* odbc = new QWidget(sources);
  auto* f1 = new QFormLayout(odbc);
  cbDsn = new QComboBox(odbc);
  cbDsn->setObjectName(QStringLiteral("cbDsn"));
  // Editable so that a data source missing from the files can still be typed.
  cbDsn->setEditable(true);
  cbDsn->addItems(odbcDataSources());
  f1->addRow(QStringLiteral("ODBC Veri Kaynağı (DSN)"), cbDsn);
  sources->addTab(odbc, QStringLiteral("ODBC"));

  auto* mssql = new QWidget(sources);
  auto* f2 = new QFormLayout(mssql);
  EditServer = new QLineEdit(mssql);
  EditServer->setObjectName(QStringLiteral("EditServer"));
  EditDatabase = new QLineEdit(mssql);
  EditDatabase->setObjectName(QStringLiteral("EditDatabase"));
  EditUser = new QLineEdit(mssql);
  EditUser->setObjectName(QStringLiteral("EditUser"));
  EditPassword = new QLineEdit(mssql);
  EditPassword->setObjectName(QStringLiteral("EditPassword"));
  EditPassword->setEchoMode(QLineEdit::Password);
  f2->addRow(QStringLiteral("Sunucu"), EditServer);
  f2->addRow(QStringLiteral("Veritabanı"), EditDatabase);
  f2->addRow(QStringLiteral("Kullanıcı"), EditUser);
  f2->addRow(QStringLiteral("Şifre"), EditPassword);
  sources->addTab(mssql, QStringLiteral("SQL Server"));

  auto* sqlite = new QWidget(sources);
  auto* f3 = new QHBoxLayout(sqlite);
  EditSqliteFile = new QLineEdit(sqlite);
  EditSqliteFile->setObjectName(QStringLiteral("EditSqliteFile"));
  auto* browse = new QPushButton(QStringLiteral("..."), sqlite);
  connect(browse, &QPushButton::clicked, this, [this] {
    // A save dialog without the overwrite question lets the operator pick an existing file or name
    // a new one.
    const QString f = QFileDialog::getSaveFileName(this, QStringLiteral("SQLite Dosyası"), QString(),
                                                   QStringLiteral("SQLite (*.db *.sqlite);;*"),
                                                   nullptr, QFileDialog::DontConfirmOverwrite);
    if (!f.isEmpty()) EditSqliteFile->setText(f);
  });
  f3->addWidget(new QLabel(QStringLiteral("Dosya"), sqlite));
  f3->addWidget(EditSqliteFile, 1);
  f3->addWidget(browse);
  sources->addTab(sqlite, QStringLiteral("SQLite"));
  v->addWidget(sources);

  auto* buildButton = new QPushButton(QStringLiteral("Bağlantı Tanımını Oluştur"), this);
  buildButton->setObjectName(QStringLiteral("btnBuild"));
  // Not auto-default, so it never becomes the button that Enter presses when it has focus.
  buildButton->setAutoDefault(false);
  connect(buildButton, &QPushButton::clicked, this, &ConnectionDialog::build);
  v->addWidget(buildButton, 0, Qt::AlignLeft);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setObjectName(QStringLiteral("buttons"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  v->addWidget(buttons);
}

QString ConnectionDialog::connectionString() const { return EditConnection->text(); }

void ConnectionDialog::build() {
  QString s;
  // The tab index picks the provider in the order the tabs were added: 0 ODBC, 1 SQL Server, any
  // other SQLite.
  switch (sources->currentIndex()) {
    case 0:
      if (cbDsn->currentText().trimmed().isEmpty()) return;
      // Every value the operator entered passes through odbcValue() before it is placed between
      // the separators.
      s = QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;Data Source=") +
          odbcValue(cbDsn->currentText().trimmed()) + QLatin1Char(';');
      break;
    case 1:
      if (EditServer->text().trimmed().isEmpty()) return;
      s = QStringLiteral("Provider=SQLOLEDB.1;Data Source=") + odbcValue(EditServer->text().trimmed()) +
          QStringLiteral(";Initial Catalog=") + odbcValue(EditDatabase->text().trimmed());
      // A blank user name selects integrated security and leaves the password out; user name and
      // password are not trimmed, unlike server and database. For server srv, database db and no
      // user, the string has Data Source, Initial Catalog and Integrated Security=SSPI, ending in
      // ';'.
      if (EditUser->text().isEmpty())
        s += QStringLiteral(";Integrated Security=SSPI");
      else
        s += QStringLiteral(";User ID=") + odbcValue(EditUser->text()) + QStringLiteral(";Password=") +
             odbcValue(EditPassword->text()) + QStringLiteral(";Persist Security Info=True");
      s += QLatin1Char(';');
      break;
    default:
      if (EditSqliteFile->text().trimmed().isEmpty()) return;
      // Unlike the other two, the SQLite string gets no trailing semicolon.
      s = QStringLiteral("Provider=SQLite;Data Source=") + odbcValue(EditSqliteFile->text().trimmed());
      break;
  }
  // Replaces the field's whole text, so a string edited by hand is lost.
  EditConnection->setText(s);
}
