/*
 * Tests that each source page of ConnectionDialog builds a string the data module reads back. Page
 * 0 gives an ODBC data source from the odbc.ini seen when the dialog is built. Page 1 gives server
 * fields, checked through parseConnectionString. Page 2 gives an SQLite file, checked through
 * mapConnectionString.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "UiFixture.h"
#include "data/ConnectionString.h"
#include "ui/ConnectionDialog.h"

TEST(ConnectionDialogTest, sourcePagesBuildStringsTheDataModuleUnderstands) {
  ScopedExeDir dir;
  // The two sections give two entries in cbDsn, with SMSDB first.
  writeTextFile(dir.file("odbc.ini"), "[ODBC Data Sources]\nSMSDB = FreeTDS\n\n[SMSDB]\nDriver=FreeTDS\n[Otel Yedek]\nDriver=FreeTDS\n");
  // ODBCSYSINI points at the test folder and ODBCINI at a missing file, so only this odbc.ini is
  // found. Both are put back, or unset when they were empty, once the dialog has been built.
  const QByteArray oldSys = qgetenv("ODBCSYSINI"), oldUser = qgetenv("ODBCINI");
  qputenv("ODBCSYSINI", dir.path().toUtf8());
  qputenv("ODBCINI", dir.file("none.ini").toUtf8());
  ConnectionDialog d;
  qputenv("ODBCSYSINI", oldSys);
  qputenv("ODBCINI", oldUser);
  if (oldSys.isEmpty()) qunsetenv("ODBCSYSINI");
  if (oldUser.isEmpty()) qunsetenv("ODBCINI");

  // Before build is called, the string is empty.
  EXPECT_EQ(d.connectionString(), QString());
  ASSERT_EQ(d.cbDsn->count(), 2);
  EXPECT_EQ(d.cbDsn->itemText(0), QStringLiteral("SMSDB"));
  d.sources->setCurrentIndex(0);
  d.build();
  EXPECT_EQ(d.connectionString(), QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;Data Source=SMSDB;"));

  d.sources->setCurrentIndex(1);
  d.EditServer->setText(QStringLiteral("otel\\SQL"));
  d.EditDatabase->setText(QStringLiteral("FRONT"));
  d.EditUser->setText(QStringLiteral("sa"));
  // The password contains a semicolon, the separator, yet parsing the built string still gives
  // back p;w whole.
  d.EditPassword->setText(QStringLiteral("p;w"));
  EXPECT_EQ(d.EditPassword->echoMode(), QLineEdit::Password);
  d.build();
  const auto parts = parseConnectionString(d.connectionString());
  QHash<QString, QString> byName;
  for (const auto& p : parts) byName.insert(p.first, p.second);
  EXPECT_EQ(byName.value("Data Source"), QStringLiteral("otel\\SQL"));
  EXPECT_EQ(byName.value("Initial Catalog"), QStringLiteral("FRONT"));
  EXPECT_EQ(byName.value("Password"), QStringLiteral("p;w"));

  d.sources->setCurrentIndex(2);
  d.EditSqliteFile->setText(QStringLiteral("otel.db"));
  d.build();
  EXPECT_EQ(d.connectionString(), QStringLiteral("Provider=SQLite;Data Source=otel.db"));
  EXPECT_EQ(mapConnectionString(d.connectionString(), {}, dir.path()).driver, QStringLiteral("QSQLITE"));
  // A path containing a semicolon still maps to the whole databaseName.
  d.EditSqliteFile->setText(QStringLiteral("/srv/otel;yedek/sms.db"));
  d.build();
  EXPECT_EQ(mapConnectionString(d.connectionString(), {}, dir.path()).databaseName,
            QStringLiteral("/srv/otel;yedek/sms.db"));
}
