/*
 * Tests the shared helpers: Turkish letter folding, the SQL date text, the error box full stop,
 * the yes/no prompt, launching a file, and the action log. The log tests cover its key numbering,
 * rotation and the masked entries written by XML posts. The SendLogTest fixture points the
 * executable folder at a temporary directory and freezes Clock at a set time that tests advance by
 * hand. It undoes the clock and CA bundle overrides afterwards, so every log key in a test is
 * predictable.
 */
#include "data/Utils.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include "platform/Clock.h"
#include "platform/HttpClient.h"
#include "platform/Launcher.h"
#include "platform/ProfileFile.h"
#include "support/LocalServer.h"
#include "support/TestEnv.h"

namespace {

// Every Turkish letter maps to an ASCII one, but the expected outputs show Ç and Ğ becoming
// lowercase c and g while Ş, İ, Ü and Ö stay uppercase. Circumflexed vowels are left as they are.
TEST(ClearTRChars, replacesTurkishLettersInTheFixedOrder) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"ŞİŞLİ ÇĞÜÖ", "SISLI cgUO"},
      {"Çağrı İŞ", "cagri IS"},
      {"şşğğııççööüü", "ssggiiccoouu"},
      {"Ağrı Dağı, Üsküdar; Öğretmen Işık", "Agri Dagi, Uskudar; Ogretmen Isik"},
      {"plain ASCII <&> 123", "plain ASCII <&> 123"},
      {"Kâğıt Âşık Îmân Ûmit", "Kâgit Âsik Îmân Ûmit"},  // circumflexed vowels stay
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ClearTRChars(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// The month comes before the day, each padded to two digits and the year to four, joined by dots
// and wrapped in single quotes; the time of day is dropped. Year 987, for example, comes out as
// 0987.
TEST(SQLDateText, monthDayYearWithLiteralDotsInQuotes) {
  const struct {
    QDateTime dt;
    const char* out;
  } cases[] = {
      {QDateTime(QDate(2020, 12, 31), QTime(23, 59)), "'12.31.2020'"},
      {QDateTime(QDate(2021, 3, 5), QTime(14, 30)), "'03.05.2021'"},
      {QDateTime(QDate(2024, 2, 29), QTime(0, 0)), "'02.29.2024'"},
      {QDateTime(QDate(987, 1, 9), QTime(12, 0)), "'01.09.0987'"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SQLDateText(c.dt), QString(c.out)) << c.out;
}

// A full stop is added only when the last character's code is above that of '.'. Letters, digits,
// '?' and '/' get one; '!', '-', ')', a space, a newline, an existing full stop and the empty text
// do not.
TEST(ErrorBoxText, appendsFullStopOnlyAfterCharactersAboveIt) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"Bağlantı kurulamadı", "Bağlantı kurulamadı."},
      {"Sayfa Açılamadı.", "Sayfa Açılamadı."},
      {"HTTP/1.1 500 Internal Server Error", "HTTP/1.1 500 Internal Server Error."},
      {"Hata?", "Hata?."},   // '?' comes after '.'
      {"yol /tmp/", "yol /tmp/."},
      {"Hata!", "Hata!"},    // '!' comes before '.'
      {"eksik -", "eksik -"},
      {"(kod 5)", "(kod 5)"},
      {"boşluk ", "boşluk "},
      {"satır\n", "satır\n"},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(errorBoxText(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// RecordingPrompts answers the questions from its queue in order and records each one. Once the
// queue is empty the prompt behaves as closed, which counts as no.
TEST(AskYesNo, trueOnlyOnYes) {
  RecordingPrompts prompts;
  prompts.answers = {true, false};
  EXPECT_TRUE(AskYesNo("Çıkmak istiyor musunuz?"));
  EXPECT_FALSE(AskYesNo("Emin misiniz?"));
  EXPECT_FALSE(AskYesNo("Kapatıldı mı?"));  // no answer left: closed with Escape
  EXPECT_EQ(prompts.questions,
            QStringList({"Çıkmak istiyor musunuz?", "Emin misiniz?", "Kapatıldı mı?"}));
}

// The starter override catches the launch instead of starting a program. Paths with spaces, shell
// characters and a 300-character folder must each arrive as one unchanged argument.
TEST(OpenInNotepad, passesThePathAsOneArgument) {
  QString program;
  QStringList args;
  launcher::setStarterOverride([&](const QString& p, const QStringList& a) {
    program = p;
    args = a;
    return false;  // a failed start is ignored
  });
  const QString longPath = "/tmp/" + QString(300, u'a') + "/Ulakhan.Ini";
  for (const QString& path : {QString("/home/otel müdürü/Ulakhan Kurulum/Ulakhan.Ini"),
                              QString("/tmp/x; rm -rf ~ & $(id)/Ulakhan.Ini"), longPath}) {
    OpenInNotepad(path);
    EXPECT_FALSE(program.isEmpty());
    EXPECT_EQ(args, QStringList{path});
  }
  // Clearing the override restores normal launching for later tests.
  launcher::setStarterOverride({});
}

// The send log under a temporary executable folder, with the clock stopped.
class SendLogTest : public ::testing::Test {
 protected:
  // Proxy settings from the environment are cleared before the posts below. Clock then reads the
  // member now, which tests move forward to get new key prefixes.
  SendLogTest() {
    env.clearProxies();
    Clock::setNowOverride([this] { return now; });
  }
  // Undoing both overrides keeps the frozen clock and the test CA bundle out of other tests.
  ~SendLogTest() override {
    Clock::setNowOverride({});
    HttpClient::setDefaultCaBundle(QString());
  }

  // Logs sit in an Actions folder under the executable folder. keys and value read section Liste
  // of that file, and value gives <missing> for an absent key.
  QString logPath(const QString& name = "Sms.log") const {
    return exe.path() + "/Actions/" + name;
  }
  QStringList keys(const QString& name = "Sms.log") const {
    return profile::readKeys(logPath(name), "Liste");
  }
  QString value(const QString& key, const QString& name = "Sms.log") const {
    return profile::readString(logPath(name), "Liste", key, "<missing>");
  }

  ScopedEnv env;
  ScopedExeDir exe;
  QDateTime now{QDate(2026, 12, 15), QTime(3, 10, 22)};
};

// A key is the frozen time's dateTimeText, a space and a number from 10 to 98 in parentheses. The
// value is stored exactly as given, brackets, colon and markup included, and the file starts with
// the section header.
TEST_F(SendLogTest, entryKeyIsDateTimeAndNumberInSectionListe) {
  WriteActionLog("Sms.log", "Mesaj[http://x]:<a>b</a>");

  const QStringList k = keys();
  ASSERT_EQ(k.size(), 1);
  const QRegularExpression key("^" + QRegularExpression::escape(dateTimeText(now)) +
                               " \\(([0-9]+)\\)$");
  const auto m = key.match(k[0]);
  ASSERT_TRUE(m.hasMatch()) << k[0].toStdString();
  EXPECT_GE(m.captured(1).toInt(), 10);
  EXPECT_LE(m.captured(1).toInt(), 98);
  EXPECT_EQ(value(k[0]), "Mesaj[http://x]:<a>b</a>");
  EXPECT_TRUE(readTextFile(logPath()).startsWith("[Liste]"));
}

// Moving the clock one second between writes gives each entry a new time prefix, and readKeys
// returns the keys in file order.
TEST_F(SendLogTest, entriesAreAppendedInOrder) {
  WriteActionLog("Sms.log", "bir");
  now = now.addSecs(1);
  WriteActionLog("Sms.log", "iki");
  now = now.addSecs(1);
  WriteActionLog("Sms.log", "üç");
  QStringList values;
  for (const QString& k : keys())
    values << value(k);
  EXPECT_EQ(values, QStringList({"bir", "iki", "üç"}));
}

// Forward slashes in the name become dots, while a backslash path keeps only its last part, giving
// exactly two files in Actions.
TEST_F(SendLogTest, fileNameSlashesBecomeDotsAndFoldersAreDropped) {
  WriteActionLog("2026/12/15.log", "a");
  WriteActionLog("C:\\Temp\\other.log", "b");
  EXPECT_EQ(keys("2026.12.15.log").size(), 1);
  EXPECT_EQ(keys("other.log").size(), 1);
  EXPECT_EQ(QDir(exe.path() + "/Actions").entryList(QDir::Files).size(), 2);
}

TEST_F(SendLogTest, sameSecondEntriesAreAllKept) {
  // 89 numbers exist for one second; even when every one is taken no entry is lost.
  for (int i = 0; i < 92; ++i)
    WriteActionLog("Sms.log", QString("entry %1").arg(i));

  const QStringList k = keys();
  ASSERT_EQ(k.size(), 92);
  QSet<QString> values;
  QSet<int> numbers;
  const QString prefix = dateTimeText(now) + " (";
  for (const QString& key : k) {
    values.insert(value(key));
    ASSERT_TRUE(key.startsWith(prefix)) << key.toStdString();
    // The number is the text between the prefix and the closing parenthesis, which chopped(1)
    // removes.
    numbers.insert(key.mid(prefix.size()).chopped(1).toInt());
  }
  EXPECT_EQ(values.size(), 92);
  // Every number from 10 to 98 must be present, so none of the range is skipped before the extra
  // keys beyond it are used.
  for (int n = 10; n <= 98; ++n)
    EXPECT_TRUE(numbers.contains(n)) << n;
}

TEST_F(SendLogTest, keysWrittenByAnotherWriterMeanwhileAreNotReused) {
  // Consecutive entries skip re-reading the log; a change made by anyone else must still be
  // seen, or an entry would replace one of theirs.
  WriteActionLog("Sms.log", "first");
  const QString prefix = dateTimeText(now) + " (";
  // Another writer fills every number of this second straight through profile::writeString,
  // without going through WriteActionLog.
  for (int n = 10; n <= 98; ++n)
    profile::writeString(logPath(), "Liste", prefix + QString::number(n) + ")", "theirs");

  WriteActionLog("Sms.log", "second");

  // The first entry's key is among those overwritten, so the 89 keys of the range plus the new one
  // make 90. The new entry falls past the range to 99 instead of replacing any of theirs.
  EXPECT_EQ(keys().size(), 90);
  EXPECT_EQ(value(prefix + "99)"), "second");
}

// A plain file where the Actions folder should be makes every write fail, as does an empty file
// name; neither may throw.
TEST_F(SendLogTest, unwritableLogIsSilentlyLost) {
  writeTextFile(exe.path() + "/Actions", "a file where the folder should be");
  EXPECT_NO_THROW(WriteActionLog("Sms.log", "x"));
  EXPECT_NO_THROW(WriteActionLog("", "x"));
}

TEST_F(SendLogTest, readOnlyLogIsLeftAsItIs) {
  WriteActionLog("Sms.log", "eski");
  const QByteArray before = readTextFile(logPath()).toUtf8();
  // With only read permission left, the next write must fail quietly and leave every byte of the
  // log as it was.
  ASSERT_TRUE(QFile::setPermissions(logPath(), QFileDevice::ReadOwner | QFileDevice::ReadGroup));
  now = now.addSecs(1);
  EXPECT_NO_THROW(WriteActionLog("Sms.log", "yeni"));
  EXPECT_EQ(readTextFile(logPath()).toUtf8(), before);
  // Owner write permission is given back before the temporary folder is cleaned up.
  QFile::setPermissions(logPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// A full log becomes Sms.log.1 (an older one .2, ...); the oldest beyond those kept goes. Each
// file is a whole log of its own, readable by the program's user only.
TEST_F(SendLogTest, aFullLogIsRotatedAndTheOldestDropped) {
  // The limit is set to 200 bytes with two old files kept. Each entry is about 50 characters plus
  // its key, so twelve entries fill several logs and push the oldest out.
  setActionLogRotation({200, 2});
  for (int i = 1; i <= 12; ++i) {
    WriteActionLog("Sms.log", QString("kayıt %1 ").arg(i) + QString(40, u'x'));
    now = now.addSecs(1);
  }
  // An empty setting restores the normal rotation for other tests.
  setActionLogRotation({});
  QStringList files = QDir(exe.path() + "/Actions").entryList(QDir::Files);
  EXPECT_EQ(files, (QStringList{"Sms.log", "Sms.log.1", "Sms.log.2"}));
  for (const QString& f : files) {
    SCOPED_TRACE(f.toStdString());
    // A file may pass the limit by part of one entry, checked here as at most 100 bytes over.
    EXPECT_LT(QFileInfo(logPath(f)).size(), 200 + 100);
    EXPECT_FALSE(keys(f).isEmpty());
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther;
    // No file may be readable or writable by the group or by others.
    EXPECT_FALSE(QFileInfo(logPath(f)).permissions() & others);
  }
  // The newest entry is in the current file, the first ones are gone.
  EXPECT_TRUE(readTextFile(logPath()).contains("kayıt 12 "));
  // The trailing space in "kayıt 1 " matches only the first entry, not 10, 11 or 12.
  for (const QString& f : files)
    EXPECT_FALSE(readTextFile(logPath(f)).contains("kayıt 1 ")) << f.toStdString();
}

// XmlPost sends the body as UTF-8 with an XML content type and returns the reply text. It logs
// "Mesaj[url]:body" with every listed secret replaced by eight asterisks, while the request itself
// carries the body unmasked.
TEST_F(SendLogTest, xmlPost_sendsUtf8XmlAndLogsWithPasswordMasked) {
  LocalServer server;
  server.setReply({200, "text/xml; charset=UTF-8", "<sonuc>$12345#1.0</sonuc>"});
  const QString body = "<smspack ka=\"otel\" pwd=\"Gizli123\"><metin>Çağrı Gizli123</metin></smspack>";

  const QString reply = XmlPost(server.url("/smsgw-ws/sndblkex"), body, {"Gizli123"});

  EXPECT_EQ(reply, "<sonuc>$12345#1.0</sonuc>");
  const RecordedRequest req = server.lastRequest();
  EXPECT_EQ(req.method, "POST");
  EXPECT_EQ(req.header("Content-Type"), "text/xml; charset=UTF-8");
  EXPECT_EQ(QByteArray::fromStdString(req.body), body.toUtf8());  // the request keeps it

  ASSERT_EQ(keys().size(), 1);
  const QString logged = value(keys()[0]);
  EXPECT_EQ(logged, "Mesaj[" + server.url("/smsgw-ws/sndblkex") +
                        "]:<smspack ka=\"otel\" pwd=\"********\"><metin>Çağrı ********</metin></smspack>");
  EXPECT_FALSE(readTextFile(logPath()).contains("Gizli123"));
}

// The mask tells nothing of the secret, not even its length, and hides each form the secret
// takes in the body (a password escaped in an attribute, as it is in a CDATA section).
TEST(MaskSecrets, hidesEveryFormWithAFixedMask) {
  // A secret that appears in more than one form is listed once for each form. Each occurrence
  // becomes eight asterisks, so the two adjacent matches in "pp" give sixteen. Only the listed
  // word is masked, leaving the shorter name "kisa" alone, and empty or null secrets are skipped.
  const struct {
    QString text;
    QStringList secrets;
    QString masked;
  } cases[] = {
      {"pwd=\"a&amp;b\" <![CDATA[a&b]]>", {"a&b", "a&amp;b"}, "pwd=\"********\" <![CDATA[********]]>"},
      {"x=p y=pp", {"p"}, "x=******** y=****************"},
      {"kisa=1 uzunparola=1", {"uzunparola"}, "kisa=1 ********=1"},
      {"nothing", {"", QString()}, "nothing"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(maskSecrets(c.text, c.secrets), c.masked) << c.text.toStdString();
}

TEST_F(SendLogTest, xmlPost_emptyPasswordMasksNothing) {
  LocalServer server;
  // An empty entry in the secret list leaves the logged body exactly as sent, with no asterisks in
  // the empty attribute.
  XmlPost(server.url(), "<a pwd=\"\">x</a>", {""});
  ASSERT_EQ(keys().size(), 1);
  EXPECT_EQ(value(keys()[0]), "Mesaj[" + server.url() + "]:<a pwd=\"\">x</a>");
}

TEST_F(SendLogTest, xmlPost_failuresRaiseAfterTheEntryIsLogged) {
  // There are three failures. A 500 reply raises a Status error. An HTTPS server whose certificate
  // is outside the set CA bundle and a port whose server is gone both raise Transport errors. Each
  // post still adds one log entry before the throw.
  LocalServer error500;
  error500.setReply({500, "text/html", "boom"});
  LocalServer untrusted(LocalServer::Scheme::Https, LocalServer::Cert::Untrusted);
  HttpClient::setDefaultCaBundle(LocalServer::caBundlePath());
  int closedPort;
  {
    // Destroying this server at the end of the block leaves a port number with nothing listening
    // on it.
    LocalServer gone;
    closedPort = gone.port();
  }
  const struct {
    QString url;
    HttpError::Kind kind;
  } cases[] = {
      {error500.url(), HttpError::Kind::Status},
      {untrusted.url(), HttpError::Kind::Transport},
      {QString("http://127.0.0.1:%1/").arg(closedPort), HttpError::Kind::Transport},
  };
  int expectedEntries = 0;
  for (const auto& c : cases) {
    try {
      XmlPost(c.url, "<x/>", {"pw"});
      ADD_FAILURE() << "no error for " << c.url.toStdString();
    } catch (const HttpError& e) {
      EXPECT_EQ(e.kind(), c.kind) << c.url.toStdString() << ": " << e.what();
    }
    ++expectedEntries;
    // Moving the clock gives the next post's entry a new key prefix.
    now = now.addSecs(1);
    const QStringList k = keys();
    ASSERT_EQ(k.size(), expectedEntries);
    EXPECT_EQ(value(k.back()), "Mesaj[" + c.url + "]:<x/>");
  }
  // The untrusted server records no request, because the connection fails before any request is
  // sent.
  EXPECT_EQ(untrusted.requestCount(), 0u);
}

}  // namespace
