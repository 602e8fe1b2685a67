#pragma once
#include <gtest/gtest.h>

#include <QStringList>
#include <QVariantList>
#include <memory>

#include "console/ConsoleLog.h"
#include "data/TFDM.h"
#include "settings/Settings.h"
#include "support/LocalServer.h"
#include "support/TestEnv.h"

// A program folder for the headless modes: settings for the HTTP POST provider (form fields)
// pointing at a local server that answers "ID:<n>", an SQLite hotel database with Ulakhan's
// tables and a LOG table, and a log that records its lines.
class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override;

  QString iniPath() const;
  void setSetting(const IniKey& key, const QString& value);
  void setSetting(const QString& section, const QString& key, const QString& value);

  // Statements and counts on the program folder's database (a connection of the test's own).
  void sql(const QString& text, const QVariantList& binds = {});
  int count(const QString& sqlText);
  int addRow(const QString& tel, const QString& msg, int durum = 0);
  // Every row of table, each as its values joined by "|", in key order.
  QStringList dump(const QString& table);
  // The phone numbers the server received, in order.
  QStringList phonesReceived() const;

  QStringList logLines;
  console::Log log{[this](const QString& line) { logLines << line; }};
  bool logHas(const QString& text) const;

  ScopedExeDir dir;
  ScopedEnv env;
  LocalServer server;

 private:
  std::unique_ptr<TFDM> m_db;
};
