/*
 * Builds each test's world: a provider simulator behind a local HTTP server, a test database on
 * the chosen engine, and a settings file that points the program at both. The program then runs
 * either in-process, as a data module with a sender on it, or as a separate process started from
 * the test's folder. SetUp has to come first, because writeSettings reads the simulator's URL and
 * the database's connection string. TearDown removes the program before the database, and the
 * database before the simulator. The remaining helpers read the SMS and LOG tables, and the
 * schema, through the test database.
 */
#include "EngineFixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <unistd.h>

#include "gateways/soap/SoapService.h"
#include "platform/AppPaths.h"

SimServer::SimServer(sim::Options options)
    : m_sim(options, [this](const QString& line) {
        std::lock_guard lock(m_mutex);
        m_lines << line;
      }) {
  // Turns each request the server records into the simulator's own request form, and its answer
  // back into a scripted reply.
  m_server.setHandler([this](const RecordedRequest& r) {
    sim::HttpRequest q;
    q.path = QString::fromStdString(r.path);
    q.contentType = QByteArray::fromStdString(r.header("Content-Type"));
    // SOAPAction is copied only when the header is present, so a missing header stays distinct
    // from an empty one.
    if (r.hasHeader("SOAPAction"))
      q.soapAction = QByteArray::fromStdString(r.header("SOAPAction"));
    q.body = QByteArray::fromStdString(r.body);
    const sim::HttpReply reply = m_sim.handle(q);
    ScriptedReply out(reply.status, reply.contentType.toStdString(), reply.body.toStdString());
    // m_delayMs is atomic and is read on every request, so setDelayMs takes effect from the next
    // answer on.
    out.delayMs = m_delayMs;
    return out;
  });
}

QStringList SimServer::lines() const {
  std::lock_guard lock(m_mutex);
  return m_lines;
}

QStringList SimServer::received() const {
  QStringList texts;
  for (const QString& line : lines()) {
    const QStringList f = line.split(QLatin1Char('\t'));
    // Fields from the fifth on are joined again, so a text that holds tabs comes back whole:
    // "SMS\tp\t7\t0532\ta\tb" gives "a\tb". Lines of other kinds, or with fewer than five fields,
    // are skipped.
    if (f.size() >= 5 && f[0] == QLatin1String("SMS"))
      texts << f.mid(4).join(QLatin1Char('\t'));
  }
  return texts;
}

void EngineTest::SetUp() {
  const QString why = engineUnavailable(GetParam());
  if (!why.isEmpty())
    GTEST_SKIP() << why.toStdString();
  // The proxy settings are cleared before the simulator and the settings file are made.
  env.clearProxies();
  sim = std::make_unique<SimServer>();
  db = std::make_unique<TestDatabase>(GetParam(), dir.path());
  writeSettings();
}

bool EngineTest::setUpProgramOnHotelTables() {
  // GTEST_SKIP inside SetUp only returns from SetUp, so the skip is checked here before any table
  // is made.
  EngineTest::SetUp();
  if (IsSkipped())
    return false;
  createHotelTables();
  startProgram();
  return true;
}

void EngineTest::TearDown() {
  // The sender is destroyed before the data module it holds a reference to.
  stopProgram();
  db.reset();  // after every connection of the program is gone
  sim.reset();
}

void EngineTest::writeSettings(TestDatabase::Form form, const QByteArray& extra) {
  const QString url = sim->url();
  QString ini;
  // ConnectionStr takes the requested form, so a test can rewrite the file in another form and
  // start the program again.
  ini += "[Veritabani]\nConnectionStr=" + db->connectionString(form) + "\n";
  ini += "[SMS]\nSMS Username=demo\nSMS Password=gizli\nUlakhan=OTEL\n";
  ini += "SMS Firma (1-FigenSoft / 2-FastSMS / 3-Diger)=2\nFastSMS Yeni Versiyon Aktif=1\n";
  ini += "[Tarama]\nVeritabanı Kontral Aralığı (Sn)=1\n";
  ini += "[Acilis]\nTarama Otomatik Aktif=1\n";
  ini += "[Servis Adresleri]\nFastApi=" + url + "/FastApi.asmx\n";
  writeTextFile(iniPath(), ini.toUtf8() + extra);
}

TFDM& EngineTest::startProgram() {
  // Any earlier program is removed first, so two data modules never exist at once.
  stopProgram();
  soap::registerServices(iniPath());
  dm = std::make_unique<TFDM>();
  dm->DataModuleCreate();
  sender = std::make_unique<TSender>(*dm, op);
  // A zero pause keeps the in-process batches fast; a test that checks the pace sets its own
  // value.
  sender->setRowPauseMs(0);
  return *dm;
}

void EngineTest::stopProgram() {
  sender.reset();
  dm.reset();
}

void EngineTest::createHotelTables() {
  db->exec("CREATE TABLE LOG (TARIH nvarchar(10), SAAT nvarchar(20), [TABLE] nvarchar(10), "
           "[USER] nvarchar(10), ISLEM nvarchar(20), KAYITNO nvarchar(20), DEGISIKLIK nvarchar(20))");
  db->exec("CREATE TABLE MISAFIR (MID int, ADI nvarchar(50), SOYAD nvarchar(50), TEL2 nvarchar(20))");
  db->exec("CREATE TABLE RES (KNO int, MID1 int, DURUM nvarchar(1), GUCUSK nvarchar(10), "
           "GUCUSSAAT datetime, GUCUSTARIH datetime, SMSGONDERILDI int, MADI1 nvarchar(50))");
}

int EngineTest::addRow(const QString& tel, const QString& msg, int durum) {
  return int(db->insert("INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES (?, ?, ?)", {tel, msg, durum}));
}

int EngineTest::flagOf(int id) { return db->scalar("SELECT DURUM FROM SMS WHERE ID=?", {id}).toInt(); }

QVariant EngineTest::valueOf(int id, const char* column) {
  return db->scalar(QStringLiteral("SELECT %1 FROM SMS WHERE ID=?").arg(QLatin1String(column)), {id});
}

bool EngineTest::objectExists(const QString& name) {
  // T-SQL lists objects in sys.objects and SQLite in sqlite_master; any match by name counts.
  return db->scalar(tsql() ? "SELECT COUNT(*) FROM sys.objects WHERE name=?"
                           : "SELECT COUNT(*) FROM sqlite_master WHERE name=?",
                    {name})
             .toInt() > 0;
}

int EngineTest::logRows() { return db->scalar("SELECT COUNT(*) FROM LOG").toInt(); }

QString EngineTest::columnType(const QString& table, const QString& column) {
  if (tsql()) {
    const auto r = db->rows("SELECT DATA_TYPE, CHARACTER_MAXIMUM_LENGTH FROM INFORMATION_SCHEMA.COLUMNS "
                            "WHERE TABLE_NAME=? AND COLUMN_NAME=?",
                            {table, column});
    if (r.isEmpty())
      return QString();
    const QString type = r[0][0].toString().toLower();
    // Unlimited types report a length of their own (2^30 - 1 for ntext).
    const bool sized = type.startsWith(QLatin1String("nvarchar")) || type.startsWith(QLatin1String("varchar")) ||
                       type.endsWith(QLatin1String("char"));
    // nvarchar with length 100 gives "nvarchar(100)", while bit, whose length is NULL, gives
    // "bit". ntext matches none of the three tests, so its large length is left out.
    return r[0][1].isNull() || !sized ? type : QStringLiteral("%1(%2)").arg(type).arg(r[0][1].toInt());
  }
  for (const QVariantList& r : db->rows(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
    if (r.value(1).toString().compare(column, Qt::CaseInsensitive) == 0)
      return r.value(2).toString().toLower();
  return QString();
}

std::unique_ptr<QProcess> EngineTest::startProcess(const QStringList& args) {
  // The program reads the settings beside itself: it runs from the test's folder, as a hotel
  // copies it into a folder of its own.
  const QString program = dir.file(QStringLiteral("ulakhan"));
  // An existing program file is reused; otherwise a hard link is tried, and only when that fails
  // is the binary copied.
  if (!QFileInfo::exists(program) &&
      ::link(QFile::encodeName(QStringLiteral(ULAKHAN_PROGRAM)).constData(),
             QFile::encodeName(program).constData()) != 0)
    QFile::copy(QStringLiteral(ULAKHAN_PROGRAM), program);
  auto p = std::make_unique<QProcess>();
  p->setWorkingDirectory(dir.path());
  p->setProgram(program);
  p->setArguments(args);
  p->start();
  p->waitForStarted();
  return p;
}

EngineTest::Run EngineTest::runProgram(const QStringList& args, int timeoutMs) {
  auto p = startProcess(args);
  Run r;
  if (!p->waitForFinished(timeoutMs)) {
    p->kill();
    p->waitForFinished();
    ADD_FAILURE() << "ulakhan " << args.join(' ').toStdString() << " did not end";
  }
  // A crash or a kill gives -1, so it can never read as a clean exit code.
  r.exitCode = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
  r.out = QString::fromUtf8(p->readAllStandardOutput());
  r.err = QString::fromUtf8(p->readAllStandardError());
  return r;
}
