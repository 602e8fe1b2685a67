#pragma once
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <gtest/gtest.h>
#include <memory>

#include "data/TFDM.h"
#include "settings/Settings.h"
#include "support/TestEnv.h"

// A program folder with a settings file pointing at an SQLite file in it, and a data module
// on it. Statements the module sends are recorded in `sent`.
class DbTest : public ::testing::Test {
 protected:
  // The database file exists, as one set up for the program does (a missing one is an error).
  void SetUp() override {
    writeTextFile(dir.file(QStringLiteral("test.db")), QByteArray());
    useConnection(QStringLiteral("Provider=SQLite;Data Source=test.db"));
  }

  void useConnection(const QString& cs, const QByteArray& extra = QByteArray()) {
    writeTextFile(dir.file(QStringLiteral("Ulakhan.Ini")),
                  "[Veritabani]\r\nConnectionStr=" + cs.toUtf8() + "\r\n" + extra);
  }

  // A fresh data module, as at the next start of the program.
  TFDM& restart() {
    dm.reset();
    dm = std::make_unique<TFDM>();
    dm->statementLog = [this](const QString& s) { sent << s; };
    return *dm;
  }

  QString setting(const IniKey& k) { return ReadIniValue(settingsFilePath(), k); }

  // Runs sql on the module's connection; fails the test with the driver's text.
  void run(const QString& sql, const QVariantList& values = {}) {
    try {
      module().exec(sql, values);
    } catch (const std::exception& e) {
      ADD_FAILURE() << sql.toStdString() << ": " << e.what();
    }
  }

  QVariant scalar(const QString& sql) {
    QSqlQuery q(module().DB());
    if (!q.exec(sql) || !q.next()) {
      ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
      return QVariant();
    }
    return q.value(0);
  }

  bool objectExists(const QString& name) {
    return scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name='") + name +
                  QStringLiteral("'"))
               .toInt() > 0;
  }

  TFDM& module() { return dm ? *dm : restart(); }

  // The hotel system (or a second copy of the program) writing to the same file.
  void otherWriter(const QStringList& statements) {
    runAsOtherProgram(dir.file(QStringLiteral("test.db")), statements);
  }

  ScopedExeDir dir;
  RecordingPrompts prompts;
  std::unique_ptr<TFDM> dm;
  QStringList sent;
};
