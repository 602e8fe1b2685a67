#pragma once
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTabWidget;

// The connection-string editor: one text field (empty at start) and tabs that build a
// string from an ODBC data source, a SQL Server's address and account, or an SQLite file.
// The caller takes the field's text whichever button closed it.
class ConnectionDialog final : public QDialog {
  Q_OBJECT
 public:
  explicit ConnectionDialog(QWidget* parent = nullptr);
  QString connectionString() const;

  QLineEdit* EditConnection;
  QCheckBox* cbGoster;
  QTabWidget* sources;
  QComboBox* cbDsn;
  QLineEdit *EditServer, *EditDatabase, *EditUser, *EditPassword;
  QLineEdit* EditSqliteFile;

  // Fills the text field from the source page that is showing.
  void build();

  // ODBC data sources known to unixODBC (system and user files), by name.
  static QStringList odbcDataSources();
};
