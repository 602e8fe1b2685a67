// The real program, run as a child process from a program folder of its own (a link to the
// built executable beside its Ulakhan.Ini and an SQLite hotel database), where what matters is
// what the system sees: exit statuses, file modes under a umask, what another user may write,
// signals, the journal's stream and systemd's notification socket. No display is set.
// POSIX only: users, modes, signals and Unix sockets.
#ifndef _WIN32
#include <grp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <atomic>
#include <cstring>
#include <functional>

#include "ConsoleFixture.h"
#include "platform/Clock.h"
#include "sending/BatchProgress.h"
#include "sending/Outbox.h"

namespace {

constexpr uid_t kServiceUser = 65534;  // nobody: an unprivileged user, as the unit's "ulakhan"

struct Outcome {
  int status = -1;  // exit status; -1 when it did not end by itself
  QString out;
  QString err;
};

struct RunOptions {
  QMap<QString, QString> env;  // added to the test's environment
  bool asServiceUser = false;  // as an unprivileged user (when the test runs as root)
  int umask = -1;
  QString stderrFile;          // standard error into this file instead of a pipe

  static RunOptions serviceUser() {
    RunOptions o;
    o.asServiceUser = true;
    return o;
  }
  static RunOptions withUmask(int mask) {
    RunOptions o;
    o.umask = mask;
    return o;
  }
  static RunOptions withStandardError(const QString& file, QMap<QString, QString> env) {
    RunOptions o;
    o.stderrFile = file;
    o.env = std::move(env);
    return o;
  }
};

QByteArray bytesOf(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

int modeOf(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

class ProgramTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    exe = dir.file("ulakhan");
    // A link, so the program finds this folder as its own; a copy where links cannot go.
    if (::link(ULAKHAN_EXE, QFile::encodeName(exe).constData()) != 0) {
      ASSERT_TRUE(QFile::copy(ULAKHAN_EXE, exe));
    }
  }

  bool root() const { return ::geteuid() == 0; }

  // The folder (not the executable, a link to the build's) handed to the service user.
  void giveFolderToServiceUser() {
    ::chown(QFile::encodeName(dir.path()).constData(), kServiceUser, kServiceUser);
    QDirIterator it(dir.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString p = it.next();
      if (p != exe)
        ::lchown(QFile::encodeName(p).constData(), kServiceUser, kServiceUser);
    }
  }

  void prepare(QProcess& p, const QStringList& args, const RunOptions& o) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "NOTIFY_SOCKET", "WATCHDOG_USEC",
                          "WATCHDOG_PID", "JOURNAL_STREAM"})
      env.remove(v);
    for (auto it = o.env.begin(); it != o.env.end(); ++it)
      env.insert(it.key(), it.value());
    p.setProcessEnvironment(env);
    p.setProgram(exe);
    p.setArguments(args);
    p.setWorkingDirectory(dir.path());
    if (!o.stderrFile.isEmpty())
      p.setStandardErrorFile(o.stderrFile, QIODevice::Append);
    const bool drop = o.asServiceUser && root();
    const int mask = o.umask;
    p.setChildProcessModifier([drop, mask] {
      if (mask >= 0)
        ::umask(static_cast<mode_t>(mask));
      if (drop && (::setgroups(0, nullptr) != 0 || ::setgid(kServiceUser) != 0 || ::setuid(kServiceUser) != 0))
        ::_exit(99);
    });
  }

  Outcome runProgram(const QStringList& args, const RunOptions& o = {}, int timeoutMs = 30000) {
    QProcess p;
    prepare(p, args, o);
    p.start();
    Outcome r;
    if (!p.waitForStarted(10000)) {
      r.err = p.errorString();
      return r;
    }
    if (!p.waitForFinished(timeoutMs)) {
      p.kill();
      p.waitForFinished();
      r.out = QString::fromUtf8(p.readAllStandardOutput());
      r.err = QString::fromUtf8(p.readAllStandardError()) + "\n(killed after the time-out)";
      return r;
    }
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
  }

  // A copy of the hotel database in ro/, in the rollback journal mode a hotel's own file may
  // well have, and the settings pointed at it.
  QString rollbackCopy() {
    const QString copy = dir.file("ro/hotel.db");
    EXPECT_TRUE(QDir(dir.path()).mkpath("ro"));
    sql("VACUUM INTO ?", {copy});
    {
      QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "rollback");
      db.setDatabaseName(copy);
      EXPECT_TRUE(db.open());
      QSqlQuery q(db);
      EXPECT_TRUE(q.exec("PRAGMA journal_mode=DELETE"));
      q.finish();
      db.close();
    }
    QSqlDatabase::removeDatabase("rollback");
    setSetting(ini::ConnectionStr, "Provider=SQLite;Data Source=ro/hotel.db");
    return copy;
  }

  QString exe;
};

// A datagram socket standing in for systemd's NOTIFY_SOCKET: what the program tells it.
class NotifySocket {
 public:
  explicit NotifySocket(const QString& path) : m_path(path) {
    m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    const QByteArray p = QFile::encodeName(path);
    std::memcpy(addr.sun_path, p.constData(), std::min<size_t>(p.size(), sizeof addr.sun_path - 1));
    EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::chmod(p.constData(), 0777);
  }
  ~NotifySocket() { ::close(m_fd); }
  QString path() const { return m_path; }
  // Every message that arrived since the last call.
  QStringList take() {
    QStringList got;
    char buffer[4096];
    ssize_t n;
    while ((n = ::recv(m_fd, buffer, sizeof buffer, 0)) > 0)
      got << QString::fromUtf8(buffer, n);
    messages << got;
    return got;
  }
  QStringList messages;

 private:
  QString m_path;
  int m_fd = -1;
};

}  // namespace

TEST_F(ProgramTest, exitStatusesTellAUsageErrorFromSettingsFromAFailedCheck) {
  struct Case {
    const char* name;
    QStringList args;
    std::function<void()> arrange;
    int status;
    QString says;  // in standard output or error
  };
  const QList<Case> cases{
      {"help", {"--help"}, {}, 0, "Çıkış kodu"},
      {"version", {"-V"}, {}, 0, "Ulakhan "},
      {"a stray word, without a display", {"status"}, {}, 64, "bilinmeyen argüman: status"},
      {"a typo in the unit's command", {"--service", "--foo"}, {}, 64, "--service için bilinmeyen seçenek: --foo"},
      {"a good configuration", {"--check"}, {}, 0, "Sonuç: hata yok."},
      {"a check that fails", {"--check"}, [&] { setSetting(ini::DurumField, "GONDERILDI"); }, 1, "Sonuç: 1 hata."},
      {"no password", {"--service"}, [&] { setSetting(ini::Password, ""); }, 2, "parola boş"},
      {"a placeholder address", {"--service"}, [&] { setSetting(ini::PostUrl, "https://sms.example.invalid/post"); }, 2,
       "yer tutucu bir adres"},
      {"a misnamed column", {"--service"}, [&] { setSetting(ini::TelField, "TELEFON"); }, 2,
       "telefon sütunu \"TELEFON\""},
      {"a settings file there already", {"--init"}, {}, 1, "zaten var; değiştirilmedi"},
      // Settings that name no database: no wait and no restart helps.
      {"no connection string", {"--service"}, [&] { setSetting(ini::ConnectionStr, ""); }, 2,
       "→ ayar: [Veritabani] ConnectionStr"},
      {"a data source this machine does not have", {"--service"},
       [&] { setSetting(ini::ConnectionStr, "Provider=MSDASQL.1;Persist Security Info=False;Data Source=ULAKHAN_YOK;"); },
       2, "ODBC veri kaynağı (DSN) \"ULAKHAN_YOK\" bu bilgisayarda tanımlı değil"},
#ifndef Q_OS_WIN
      {"a Windows service on Linux", {"--install-service"}, {}, 1, "yalnız Windows'ta"},
#endif
  };
  const QByteArray good = bytesOf(iniPath());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.arrange)
      c.arrange();
    const Outcome r = runProgram(c.args);
    EXPECT_EQ(r.status, c.status) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(QString(r.out + r.err).contains(c.says)) << r.out.toStdString() << r.err.toStdString();
    writeTextFile(iniPath(), good);
  }
  EXPECT_EQ(server.requestCount(), 0u);
}

// A long batch under way in the program's folder: --status tells how far it is and what it
// held back, without waiting for the journal the batch keeps busy; a record nobody renewed is
// a dead copy's and says nothing.
TEST_F(ProgramTest, statusBesideALongBatch_tellsItsProgress) {
  batchprogress::writeRecord(dir.file("Ulakhan.Progress"), {120, 880, 45, false}, 2, QDateTime::currentDateTime());
  Outcome r = runProgram({"--status"});
  EXPECT_EQ(r.status, 0) << r.err.toStdString();
  EXPECT_TRUE(r.out.contains("Gönderim sürüyor:          120 gönderildi / 880 kalan, tahmini kalan süre 45 sn"))
      << r.out.toStdString();
  EXPECT_TRUE(r.out.contains("Bekletilen (sonucu belirsiz): 2")) << r.out.toStdString();
  batchprogress::writeRecord(dir.file("Ulakhan.Progress"), {120, 880, 45, false}, 2,
                             QDateTime::currentDateTime().addSecs(-60));
  r = runProgram({"--status"});
  EXPECT_FALSE(r.out.contains("Gönderim sürüyor")) << r.out.toStdString();
}

// The operator's decisions on held-back messages from the command line: the list, one more
// send allowed, counted as sent (marked and logged as a pass would, no call).
TEST_F(ProgramTest, heldMessagesAreListedReleasedAndMarkedSentFromTheCommandLine) {
  const int a = addRow("905321112233", "Oda hazır");
  const int b = addRow("905324445566", "Uçuşunuz yarın");
  {
    Outbox box(dir.file("Ulakhan.Outbox.db"));
    box.setQueue(Outbox::queueIdOf("Provider=SQLite;Data Source=hotel.db", "SMS", "ID"));
    for (const auto& [key, phone, text] : {std::tuple{a, "905321112233", "Oda hazır"},
                                           std::tuple{b, "905324445566", "Uçuşunuz yarın"}}) {
      box.begin(QString::number(key), phone, Outbox::hashOf(text), "HttpPost", Clock::now());
      box.begin(QString::number(key), phone, Outbox::hashOf(text), "HttpPost", Clock::now());
      box.hold(QString::number(key));
    }
  }
  const QString ka = QString::number(a), kb = QString::number(b);

  Outcome r = runProgram({"--held"});
  EXPECT_EQ(r.status, 0) << r.err.toStdString();
  EXPECT_TRUE(r.out.contains(ka + "\t905321112233")) << r.out.toStdString();
  EXPECT_TRUE(r.out.contains(kb + "\t905324445566")) << r.out.toStdString();
  EXPECT_TRUE(r.out.contains("2 mesaj bekletiliyor")) << r.out.toStdString();
  r = runProgram({"--status"});
  EXPECT_TRUE(r.out.contains("Bekletilen (sonucu belirsiz): 2")) << r.out.toStdString();

  r = runProgram({"--release", ka});
  EXPECT_EQ(r.status, 0) << r.err.toStdString();
  r = runProgram({"--release", ka});
  EXPECT_EQ(r.status, 1) << "released already";
  EXPECT_TRUE(r.err.contains("bekletilen bir mesaj yok")) << r.err.toStdString();

  const int logBefore = count("SELECT COUNT(*) FROM LOG");
  r = runProgram({"--mark-sent=" + kb});
  EXPECT_EQ(r.status, 0) << r.err.toStdString();
  EXPECT_EQ(count(QString("SELECT DURUM FROM SMS WHERE ID=%1").arg(b)), 1);
  EXPECT_EQ(count(QString("SELECT COUNT(*) FROM LOG WHERE KAYITNO='%1'").arg(b)), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM LOG"), logBefore + 1);
  EXPECT_EQ(count(QString("SELECT DURUM FROM SMS WHERE ID=%1").arg(a)), 0) << "released, not yet sent";
  EXPECT_EQ(runProgram({"--mark-sent", "999"}).status, 1);

  r = runProgram({"--held"});
  EXPECT_TRUE(r.out.contains("Bekletilen mesaj yok.")) << r.out.toStdString();
  EXPECT_EQ(runProgram({"--release"}).status, 64);
  EXPECT_EQ(runProgram({"--held", "x"}).status, 64);
  EXPECT_EQ(server.requestCount(), 0u) << "nothing is sent by these commands";
}

// --check, --status and --send-test only look: the settings file keeps its missing keys
// missing, an SQLite file in the rollback journal mode stays in it, nothing appears beside it.
TEST_F(ProgramTest, lookingCommandsLeaveTheDatabaseAndTheSettingsFileByteIdentical) {
  const QString db = rollbackCopy();
  addRow("905321112233", "Bekleyen");
  const QStringList commands[] = {{"--check"}, {"--status"}, {"--send-test", "905559990000", "Deneme"}};
  for (const QStringList& args : commands) {
    SCOPED_TRACE(args.join(' ').toStdString());
    const QByteArray ini = bytesOf(iniPath());
    const QByteArray before = bytesOf(db);
    ASSERT_EQ(before.at(18), 1) << "rollback journal mode";
    const Outcome r = runProgram(args);
    EXPECT_EQ(r.status, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(bytesOf(iniPath()), ini);
    EXPECT_EQ(bytesOf(db), before);
    EXPECT_EQ(QDir(dir.file("ro")).entryList(QDir::Files | QDir::Hidden), QStringList{"hotel.db"});
  }
  EXPECT_EQ(server.requestCount(), 1u);  // the test message, and nothing else
}

// What the service could not write, --check fails, run as the service's user; the service
// itself refuses to start on it (status 2) instead of failing every scan.
TEST_F(ProgramTest, checkFailsOnADatabaseTheServiceUserCannotWrite) {
  if (!root())
    GTEST_SKIP() << "needs root to run the program as another user";
  const QString db = rollbackCopy();
  giveFolderToServiceUser();
  struct Case {
    const char* name;
    QString path;
    int mode;
    QString says;
  };
  const Case cases[] = {
      {"a read-only database file", db, 0444, "FAIL  Veritabanına yazma: " + db + " bu kullanıcı için yazılabilir değil"},
      {"a read-only database folder", dir.file("ro"), 0555,
       "FAIL  Veritabanına yazma: " + dir.file("ro") + " klasörü bu kullanıcı için yazılabilir değil"},
      {"a read-only program folder", dir.path(), 0555,
       "FAIL  Gönderim kaydı: " + dir.path() + " klasörü bu kullanıcı için yazılabilir değil"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int mode = modeOf(c.path);
    ASSERT_EQ(::chmod(QFile::encodeName(c.path).constData(), c.mode), 0);
    const Outcome check = runProgram({"--check"}, RunOptions::serviceUser());
    EXPECT_EQ(check.status, 1) << check.out.toStdString() << check.err.toStdString();
    EXPECT_TRUE(check.out.contains(c.says)) << check.out.toStdString();
    const Outcome service = runProgram({"--service"}, RunOptions::serviceUser());
    EXPECT_EQ(service.status, 2) << service.err.toStdString();
    EXPECT_TRUE(service.err.contains(c.says.mid(6))) << service.err.toStdString();
    ::chmod(QFile::encodeName(c.path).constData(), mode);
  }
  EXPECT_EQ(server.requestCount(), 0u);
}

// A program folder the service's user cannot write: one line naming it, whatever number of
// settings are missing from the file, which stays as it was; the commands that write there
// say it too, the ones that only look do not.
TEST_F(ProgramTest, unwritableProgramFolderIsSaidInOneLineNotOncePerMissingKey) {
  if (!root())
    GTEST_SKIP() << "needs root to run the program as another user";
  rollbackCopy();
  giveFolderToServiceUser();
  QString text = readTextFile(iniPath());
  for (const IniKey* k : {&ini::KontrolAraligi, &ini::TaramaOtomatikAktif, &ini::FastSmsYeniVersiyon, &ini::AccountNumber})
    text.remove(QRegularExpression("(?m)^" + QRegularExpression::escape(k->keyName()) + "=.*\n"));
  writeTextFile(iniPath(), text.toUtf8());
  const QByteArray before = bytesOf(iniPath());
  const int mode = modeOf(dir.path());
  ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0555), 0);
  const QString said = "Programın klasörüne yazılamıyor: " + dir.path() + ".";
  const auto countOf = [](const QString& all, const QString& part) { return all.count(part); };

  const Outcome service = runProgram({"--service"}, RunOptions::serviceUser());
  EXPECT_EQ(service.status, 2) << service.err.toStdString();
  EXPECT_EQ(countOf(service.err, said), 1) << service.err.toStdString();
  EXPECT_TRUE(service.err.contains("ERROR " + said)) << service.err.toStdString();
  EXPECT_EQ(countOf(service.err, "Unable to write"), 0) << service.err.toStdString();
  EXPECT_EQ(countOf(service.err, "Ayarlar dosyasına"), 0) << service.err.toStdString();

  const Outcome held = runProgram({"--held"}, RunOptions::serviceUser());
  EXPECT_EQ(countOf(held.err, said), 1) << held.err.toStdString();
  const Outcome init = runProgram({"--init", "--force"}, RunOptions::serviceUser());
  EXPECT_EQ(init.status, 1);
  EXPECT_EQ(countOf(init.err, said), 1) << init.err.toStdString();
  const Outcome status = runProgram({"--status"}, RunOptions::serviceUser());
  EXPECT_EQ(status.status, 0) << status.err.toStdString();
  EXPECT_EQ(countOf(status.err + status.out, said), 0) << "looking needs no folder to write in";

  ::chmod(QFile::encodeName(dir.path()).constData(), mode);
  EXPECT_EQ(bytesOf(iniPath()), before);
  EXPECT_EQ(server.requestCount(), 0u);
}

// Mode 0600 whatever the umask; and run by root in the service user's folder (an
// administrator trying it out), owned by that user, who could not use them otherwise.
TEST_F(ProgramTest, filesTheProgramCreatesAreOwnerOnlyUnderUmask022AndBelongToTheFoldersOwner) {
  // The XML post writes the send log; the journal records the call.
  setSetting(ini::UrlPostAktif, "0");
  setSetting(ini::PostUrl, server.url("/xml"));
  addRow("905321112233", "Satır");
  if (root())
    giveFolderToServiceUser();
  QProcess service;
  prepare(service, {"--service"}, RunOptions::withUmask(022));
  service.start();
  ASSERT_TRUE(service.waitForStarted());
  QElapsedTimer t;
  t.start();
  while (count("SELECT COUNT(*) FROM SMS WHERE DURUM=1") != 1 && t.elapsed() < 20000)
    service.waitForFinished(50);
  ::kill(static_cast<pid_t>(service.processId()), SIGTERM);
  ASSERT_TRUE(service.waitForFinished(20000));
  EXPECT_EQ(service.exitCode(), 0) << service.readAllStandardError().toStdString();

  QFile::remove(iniPath());
  const Outcome init = runProgram({"--init"}, RunOptions::withUmask(022));
  EXPECT_EQ(init.status, 0) << init.err.toStdString();

  const QStringList created{"Ulakhan.Ini", "Ulakhan.Outbox.db", "Actions/Sms.log"};
  for (const QString& name : created) {
    SCOPED_TRACE(name.toStdString());
    EXPECT_EQ(modeOf(dir.file(name)), 0600);
  }
  for (const char* companion : {"Ulakhan.Outbox.db-wal", "Ulakhan.Outbox.db-shm"})
    if (QFile::exists(dir.file(companion))) {
      EXPECT_EQ(modeOf(dir.file(companion)), 0600) << companion;
    }
  if (root()) {
    QStringList all = QDir(dir.path()).entryList({"Ulakhan.*", "Actions", "*.lock"}, QDir::AllEntries | QDir::Hidden);
    all << "Actions/Sms.log";
    EXPECT_TRUE(all.contains("Ulakhan.Outbox.db")) << all.join(' ').toStdString();
    for (const QString& name : all) {
      struct stat st {};
      ASSERT_EQ(::stat(QFile::encodeName(dir.file(name)).constData(), &st), 0) << name.toStdString();
      EXPECT_EQ(st.st_uid, kServiceUser) << name.toStdString();
      EXPECT_EQ(st.st_gid, kServiceUser) << name.toStdString();
    }
  }
}

// Closing the terminal of a service started by hand: it ends after the row under way, which
// is marked once, as on SIGTERM.
TEST_F(ProgramTest, sighupDuringASlowProviderCallEndsTheServiceAfterThatRowMarkedOnce) {
  addRow("905320000001", "Birinci");
  addRow("905320000002", "İkinci");
  std::atomic<qint64> pid{0};
  std::atomic<int> served{0};
  server.setHandler([&](const RecordedRequest&) {
    ScriptedReply reply(200, "text/plain", "ID:" + std::to_string(++served));
    if (served == 1) {
      for (int i = 0; i < 200 && pid.load() == 0; ++i)
        ::usleep(5000);
      ::kill(static_cast<pid_t>(pid.load()), SIGHUP);
      reply.delayMs = 1500;
    }
    return reply;
  });
  QProcess service;
  prepare(service, {"--service"}, {});
  service.start();
  ASSERT_TRUE(service.waitForStarted());
  pid = service.processId();
  ASSERT_TRUE(service.waitForFinished(30000));
  const QString err = QString::fromUtf8(service.readAllStandardError());
  EXPECT_EQ(service.exitStatus(), QProcess::NormalExit) << err.toStdString();
  EXPECT_EQ(service.exitCode(), 0) << err.toStdString();
  EXPECT_TRUE(err.contains("SIGHUP alındı; gönderim işlenen satırdan sonra bitecek")) << err.toStdString();
  EXPECT_EQ(phonesReceived(), QStringList{"905320000001"});
  EXPECT_EQ(count("SELECT COUNT(*) FROM SMS WHERE DURUM=1"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM SMS WHERE DURUM=1 AND SONUC='ID:1'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM LOG"), 1);
}

// A long batch tells systemd how far it is (sent / remaining and the time left), a few times a
// second, and its total when it ends; the log gets no line per step.
TEST_F(ProgramTest, underSystemdALongBatchPutsItsProgressIntoTheStatusLine) {
  NotifySocket notify(dir.file("notify.sock"));
  for (int i = 0; i < 60; ++i)
    addRow(QString("9053211%1").arg(i, 5, 10, QChar('0')), "Kampanya " + QString::number(i));
  setSetting(ini::GonderimAraBekleme, "40");
  QProcess service;
  const QString errFile = dir.file("service.err");
  prepare(service, {"--service"}, RunOptions::withStandardError(errFile, {{"NOTIFY_SOCKET", notify.path()}}));
  service.start();
  ASSERT_TRUE(service.waitForStarted());
  QElapsedTimer t;
  t.start();
  while (!notify.messages.contains("STATUS=Toplam 60 Adet SMS Gönderildi...") && t.elapsed() < 30000) {
    service.waitForFinished(50);
    notify.take();
  }
  ::kill(static_cast<pid_t>(service.processId()), SIGTERM);
  ASSERT_TRUE(service.waitForFinished(20000));
  notify.take();
  const QStringList progress = notify.messages.filter(QRegularExpression("^STATUS=Gönderiliyor: "));
  ASSERT_GE(progress.size(), 3) << notify.messages.join(" / ").toStdString();
  EXPECT_EQ(progress.first(), "STATUS=Gönderiliyor: 0 gönderildi / 60 kalan, kalan süre hesaplanıyor");
  EXPECT_TRUE(progress.last().contains(QRegularExpression("gönderildi / \\d+ kalan, tahmini kalan süre \\d+ sn$")))
      << progress.last().toStdString();
  EXPECT_TRUE(notify.messages.contains("STATUS=Toplam 60 Adet SMS Gönderildi...")) << notify.messages.join(" / ").toStdString();
  EXPECT_FALSE(QString::fromUtf8(bytesOf(errFile)).contains("Gönderiliyor:"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM SMS WHERE DURUM=1"), 60);
}

// Under systemd: standard error is the journal's stream (JOURNAL_STREAM names its device and
// inode), and a notification socket waits for readiness, status, watchdog pings and the stop.
TEST_F(ProgramTest, underSystemdLinesCarryTheirPriorityAndTheManagerHearsReadyStatusWatchdogAndStop) {
  NotifySocket notify(dir.file("notify.sock"));
  const QString journal = dir.file("journal.stream");
  writeTextFile(journal, QByteArray());
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(journal).constData(), &st), 0);
  QProcess service;
  prepare(service, {"--service"},
          RunOptions::withStandardError(journal, {{"NOTIFY_SOCKET", notify.path()},
                                                  {"WATCHDOG_USEC", "1000000"},
                                                  {"JOURNAL_STREAM", QString("%1:%2").arg(st.st_dev).arg(st.st_ino)}}));
  service.start();
  ASSERT_TRUE(service.waitForStarted());
  QElapsedTimer t;
  t.start();
  const auto waitFor = [&](const std::function<bool()>& done) {
    while (!done() && t.elapsed() < 20000) {
      service.waitForFinished(50);
      notify.take();
    }
  };
  // The first scan finds nothing; a row queued afterwards is sent by a later one.
  waitFor([&] { return notify.messages.contains("READY=1"); });
  addRow("905321112233", "Satır");
  waitFor([&] {
    return notify.messages.contains("STATUS=Toplam 1 Adet SMS Gönderildi...") && notify.messages.count("WATCHDOG=1") >= 2;
  });
  ::kill(static_cast<pid_t>(service.processId()), SIGTERM);
  ASSERT_TRUE(service.waitForFinished(20000));
  notify.take();
  EXPECT_EQ(service.exitCode(), 0);

  const QStringList& m = notify.messages;
  const QString all = m.join(" / ");
  const qsizetype firstScan = m.indexOf("STATUS=Gönderilecek Kayıt Bulunumadı");
  ASSERT_GE(firstScan, 0) << all.toStdString();
  EXPECT_EQ(m.indexOf("READY=1"), firstScan + 1) << "ready once the first scan ran: " << all.toStdString();
  EXPECT_EQ(m.count("READY=1"), 1) << all.toStdString();
  EXPECT_TRUE(m.contains("STATUS=Toplam 1 Adet SMS Gönderildi...")) << all.toStdString();
  EXPECT_GE(m.count("WATCHDOG=1"), 2) << all.toStdString();
  EXPECT_EQ(m.last(), "STOPPING=1") << all.toStdString();

  const QStringList lines = QString::fromUtf8(bytesOf(journal)).split('\n', Qt::SkipEmptyParts);
  ASSERT_FALSE(lines.isEmpty());
  const QRegularExpression shape(R"(^<[346]>(INFO |WARN |ERROR) \S)");
  for (const QString& l : lines)
    EXPECT_TRUE(shape.match(l).hasMatch()) << l.toStdString();
  EXPECT_TRUE(lines.contains("<6>INFO  Toplam 1 Adet SMS Gönderildi...")) << lines.join("\n").toStdString();
  EXPECT_TRUE(lines.contains("<6>INFO  SIGTERM alındı; duruyor.")) << lines.join("\n").toStdString();
  // The views this hotel database cannot have, as warnings.
  EXPECT_TRUE(lines.filter(QRegularExpression("^<4>WARN  WARN  Görünüm: ")).size() == 2) << lines.join("\n").toStdString();
}

// JOURNAL_STREAM inherited by a process whose standard error went elsewhere (a redirect into a
// file): that file gets time-stamped lines, not the journal's form.
TEST_F(ProgramTest, aJournalStreamThatIsNotStandardErrorLeavesTheLinesTimeStamped) {
  setSetting(ini::Password, "");
  const QString elsewhere = dir.file("service.log");
  writeTextFile(elsewhere, QByteArray());
  const Outcome r = runProgram({"--service"}, RunOptions::withStandardError(elsewhere, {{"JOURNAL_STREAM", "8:12345"}}));
  EXPECT_EQ(r.status, 2);
  const QStringList lines = QString::fromUtf8(bytesOf(elsewhere)).split('\n', Qt::SkipEmptyParts);
  ASSERT_FALSE(lines.isEmpty());
  const QRegularExpression shape(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d (INFO |WARN |ERROR) \S)");
  for (const QString& l : lines)
    EXPECT_TRUE(shape.match(l).hasMatch()) << l.toStdString();
}
#endif  // _WIN32
