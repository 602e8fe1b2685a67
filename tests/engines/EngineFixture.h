#pragma once
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <atomic>
#include <memory>
#include <mutex>

#include "Simulator.h"
#include "data/TFDM.h"
#include "sending/TSender.h"
#include "support/FakeOperator.h"
#include "support/LocalServer.h"
#include "support/TestDatabase.h"
#include "support/TestEnv.h"

// The provider simulator on a local HTTP server: every provider's wire shapes, message ids,
// delivery states; received() lists the messages it took.
class SimServer {
 public:
  explicit SimServer(sim::Options options = {});
  QString url(const QString& path = QString()) const { return m_server.url(path); }
  // "SMS <provider> <id> <number> <text>" lines and the rest, as the simulator writes them.
  QStringList lines() const;
  // The texts of the messages it took, in order.
  QStringList received() const;
  // Waits before answering from now on.
  void setDelayMs(int ms) { m_delayMs = ms; }

 private:
  mutable std::mutex m_mutex;
  QStringList m_lines;
  sim::Simulator m_sim;
  std::atomic<int> m_delayMs{0};
  LocalServer m_server;
};

// The program's database work on one engine: SQLite, or the T-SQL engine (skipped, saying
// why, where there is none). The same bodies run on both.
class EngineTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The set-up of a suite that runs the program on the hotel's tables: SetUp(), the tables,
  // the program started. False when the engine is missing (the test is skipped).
  bool setUpProgramOnHotelTables();

  bool tsql() const { return GetParam() == Engine::TSql; }
  // The settings file: the database in the given form, FastApi at the simulator, scanning
  // every second; extra lines are appended (a section of their own, or keys of [Tarama]).
  void writeSettings(TestDatabase::Form form = TestDatabase::Form::Default, const QByteArray& extra = {});
  QString iniPath() const { return dir.file(QStringLiteral("Ulakhan.Ini")); }
  // The data module (set-up run) and a sender on it, as the program starts.
  TFDM& startProgram();
  void stopProgram();

  // The hotel's LOG table and the guest and reservation tables the views read.
  void createHotelTables();
  int addRow(const QString& tel, const QString& msg, int durum = 0);
  int flagOf(int id);
  QVariant valueOf(int id, const char* column);
  int logRows();
  bool objectExists(const QString& name);
  // The column's type as the database reports it, e.g. "nvarchar(100)", "bit".
  QString columnType(const QString& table, const QString& column);

  // The real program, run in the test's program folder, until it ends (or timeoutMs).
  struct Run {
    int exitCode = -1;
    QString out, err;
  };
  Run runProgram(const QStringList& args, int timeoutMs = 60000);
  std::unique_ptr<QProcess> startProcess(const QStringList& args);

  ScopedEnv env;
  ScopedExeDir dir;
  RecordingPrompts prompts;
  std::unique_ptr<SimServer> sim;
  std::unique_ptr<TestDatabase> db;
  std::unique_ptr<TFDM> dm;
  FakeOperator op;
  std::unique_ptr<TSender> sender;
};

// Runs a suite on both engines, named by engine.
#define ULAKHAN_ON_BOTH_ENGINES(Suite)                                                       \
  INSTANTIATE_TEST_SUITE_P(Engines, Suite, ::testing::Values(Engine::SQLite, Engine::TSql), \
                           [](const ::testing::TestParamInfo<Engine>& i) { return engineName(i.param); })
