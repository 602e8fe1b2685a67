#pragma once
#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "data/TFDM.h"
#include "sending/Operator.h"
#include "sending/TSender.h"
#include "support/FakeOperator.h"
#include "support/LocalServer.h"
#include "support/TestEnv.h"

// The operation a provider request asks for: the SOAP action's last segment (SOAP 1.1 header
// or SOAP 1.2 content type), else the path.
std::string soapOperation(const RecordedRequest& r);
// The text of the first element with this local name in an XML body; none when absent.
std::optional<QString> xmlText(const std::string& body, const QString& localName);

inline const std::string kTempuri = "http://tempuri.org/";
inline const std::string kFigenNs = "http://ws.figensoft.invalid/PgApiWs";
inline const std::string kDataportNs = "http://api.dataport.invalid/";

// A queue database in a temporary program folder, the settings pointing every provider at
// one local server, a recording window and the sender under test.
class SendTest : public ::testing::Test {
 protected:
  struct Setup {
    QString firma = "1";
    QString urlPost = "0";
    QString yeni = "0";
    QString extraSms;  // more lines for section [SMS]
    QString extraDb;   // more lines for section [Veritabani]
  };

  void start(const Setup& s);
  void start() { start(Setup()); }
  // The settings file of the program folder in force (a test may open a fresh one).
  QString iniPath() const;

  void sql(const QString& text, const QVariantList& binds = {});
  // A queue row of table SMS; returns its ID.
  int addRow(const QString& tel, const QString& msg, int durum = 0);
  QVariantMap row(int id, const QString& table = "SMS");
  QList<QStringList> logRows();
  int count(const QString& sqlText);
  // The FigenSoft service answers every message as accepted (its answer is not stored).
  void figenSoftAcceptsAll();
  QString lastStatus() const { return op.statusTexts.isEmpty() ? QString() : op.statusTexts.last(); }

  ScopedExeDir dir;
  RecordingPrompts prompts;
  LocalServer server;
  std::unique_ptr<TFDM> dm;
  FakeOperator op;
  std::unique_ptr<TSender> sender;
};
