// --check on a real SQLite database and local servers: a good configuration passes without a
// request reaching the provider; each broken one fails on exactly one line, which names the
// setting to change.
#include <QRegularExpression>

#include "ConsoleFixture.h"
#include "console/ConfigCheck.h"
#include "platform/HttpClient.h"

using console::CheckLine;
using console::Verdict;

namespace {

// Holds one run's result: the failure count runChecks returns and every line it reported, in
// order. text() joins their printed forms for failure messages, and of() keeps the lines of one
// verdict in their order.
struct Outcome {
  int failures = 0;
  QList<CheckLine> lines;
  QString text() const {
    QStringList t;
    for (const CheckLine& l : lines)
      t << console::checkLineText(l);
    return t.join("\n");
  }
  QList<CheckLine> of(Verdict v) const {
    QList<CheckLine> out;
    for (const CheckLine& l : lines)
      if (l.verdict == v)
        out << l;
    return out;
  }
};

// Runs every check once against the settings file and database as they are now. The callback
// appends each line as it comes, so a test can call this again after changing either.
Outcome check() {
  Outcome o;
  o.failures = console::runChecks([&](const CheckLine& l) { o.lines << l; }, 2000);
  return o;
}

// A port on 127.0.0.1 where nothing listens: a server's, after the server has gone.
int closedPort() {
  // The port is read while gone still listens; the server is destroyed at the closing brace, so
  // the number returned points at nothing.
  LocalServer gone;
  return gone.port();
}

}  // namespace

TEST_F(ConsoleTest, check_passesAGoodConfigurationWithoutSendingAnything) {
  const Outcome o = check();
  EXPECT_EQ(o.failures, 0) << o.text().toStdString();
  // This hotel database has no RES and MISAFIR tables, so no views over them: sending does not
  // need them, which is worth a warning, not a failure.
  const QList<CheckLine> warnings = o.of(Verdict::Warn);
  // ASSERT rather than EXPECT, because with any other count the loop below would test the wrong
  // lines. The two are the views over the hotel tables this database lacks, matched by one pattern
  // that allows either name.
  ASSERT_EQ(warnings.size(), 2) << o.text().toStdString();
  for (const CheckLine& w : warnings)
    EXPECT_TRUE(console::checkLineText(w).contains(
        QRegularExpression("^WARN  Görünüm: \"ZRT_(RES_SMS|SMS_RAPOR)\" okunamadı .*gönderim onu gerektirmez$")))
        << console::checkLineText(w).toStdString();
  EXPECT_TRUE(o.text().contains("OK    Veritabanına yazma: dosya, klasörü ve işaretleme deyimleri yazılabilir"))
      << o.text().toStdString();
  EXPECT_TRUE(o.text().contains("OK    Gönderim kaydı: ")) << o.text().toStdString();
  // The port is matched as \d+ because the local server's port differs from run to run.
  EXPECT_TRUE(o.text().contains(QRegularExpression(
      "OK    Sağlayıcı adresi \\(gönderim\\): http://127\\.0\\.0\\.1:\\d+/post: bağlantı kuruldu")))
      << o.text().toStdString();
  EXPECT_TRUE(o.text().contains("OK    Kuyruk sütunu: DURUM, TEL, MESAJ, ID, GTARIH, SONUC"))
      << o.text().toStdString();
  // The connection line above is OK, yet the server recorded no request, so checking the address
  // connects without posting.
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(ConsoleTest, check_showsThePaceAndTheUrgentKinds_refusingAPaceItCannotUse) {
  Outcome o = check();
  EXPECT_TRUE(o.text().contains("OK    Gönderim arası bekleme: 500 ms")) << o.text().toStdString();
  EXPECT_TRUE(o.text().contains("OK    Öncelikli mesaj türleri: yok")) << o.text().toStdString();
  // Each bad value only warns and falls back to 500 ms: a word, a value above 60000, a negative
  // value and a decimal comma. Each setSetting replaces the value before it, so the values are
  // tried one at a time.
  for (const char* bad : {"hızlı", "60001", "-1", "0,5"}) {
    SCOPED_TRACE(bad);
    setSetting(ini::GonderimAraBekleme, QString::fromUtf8(bad));
    o = check();
    EXPECT_EQ(o.failures, 0) << o.text().toStdString();
    EXPECT_TRUE(o.text().contains(QStringLiteral("WARN  Gönderim arası bekleme: \"%1\" 0 ile 60000 arasında bir tam "
                                                 "sayı (milisaniye) değil; varsayılan 500 ms kullanılır  → ayar: "
                                                 "[Tarama] Gönderim Arası Bekleme (ms)")
                                      .arg(QString::fromUtf8(bad))))
        << o.text().toStdString();
  }
  // 0 is the low end of the range and is accepted, shown as sending as fast as the provider
  // answers.
  setSetting(ini::GonderimAraBekleme, "0");
  // The list holds a lower-case repeat of CIN and an entry after the catch-all *. The order line
  // keeps only the other three, and each of the two dropped ones gets its own warning.
  setSetting(ini::OncelikliMesajTurleri, "CIN, VIP*, cin, *, COU");
  o = check();
  EXPECT_TRUE(o.text().contains("OK    Gönderim arası bekleme: 0 ms: sağlayıcı yanıtladıkça")) << o.text().toStdString();
  EXPECT_TRUE(o.text().contains("OK    Öncelikli mesaj türleri: CIN → VIP* → *, sonra diğerleri")) << o.text().toStdString();
  EXPECT_TRUE(o.text().contains("WARN  Öncelikli mesaj türleri: \"cin\" etkisiz")) << o.text().toStdString();
  EXPECT_TRUE(o.text().contains("WARN  Öncelikli mesaj türleri: \"COU\" etkisiz")) << o.text().toStdString();
  // A queue table without the kind column: said, and the rows go in the queue's order.
  sql("ALTER TABLE SMS DROP COLUMN SMSTUR");
  o = check();
  EXPECT_TRUE(o.text().contains("WARN  Kuyruk sütunu: SMSTUR sütunu \"SMS\" tablosunda yok")) << o.text().toStdString();
}

TEST_F(ConsoleTest, check_completesTheTlsHandshakeOfAnHttpsAddress) {
  LocalServer https(LocalServer::Scheme::Https);
  // The local server's CA becomes the default only for this check, so the handshake can verify its
  // certificate. It is reset right after the check, so later tests run with an empty default.
  HttpClient::setDefaultCaBundle(LocalServer::caBundlePath());
  setSetting(ini::PostUrl, https.url("/post"));
  const Outcome o = check();
  HttpClient::setDefaultCaBundle(QString());
  EXPECT_EQ(o.failures, 0) << o.text().toStdString();
  EXPECT_TRUE(o.text().contains(": bağlantı ve TLS el sıkışması tamam")) << o.text().toStdString();
  // The handshake finished, yet the HTTPS server saw no request, so the check goes no further than
  // the handshake.
  EXPECT_EQ(https.requestCount(), 0u);
}

// Each case breaks one thing and must give exactly one failing line. That line's setting field
// must be the case's setting, its text must hold detail, and it must end with the setting after "
// → ayar: ".
TEST_F(ConsoleTest, check_namesTheSettingToChangeForEachBrokenConfiguration) {
  // Serves HTTPS with LocalServer's untrusted kind of certificate. No CA bundle is set in this
  // test, so the post-address case that points here must fail on the certificate.
  LocalServer untrusted(LocalServer::Scheme::Https, LocalServer::Cert::Untrusted);
  const QString postUrl = ini::PostUrl.keyName();
  // One broken configuration. breakIt changes the settings or the database; undoSql, empty by
  // default, reverts what writing back the settings file cannot.
  struct Case {
    const char* name;
    std::function<void()> breakIt;
    QString setting;  // named by the one failing line
    QString detail;   // a part of that line's text
    QString undoSql = {};
  };
  const QList<Case> cases{
      {"no user name", [&] { setSetting(ini::Username, ""); }, "[SMS] SMS Username", "kullanıcı adı boş"},
      {"no password", [&] { setSetting(ini::Password, ""); }, "[SMS] SMS Password", "parola boş"},
      {"unknown provider", [&] { setSetting(ini::Firma, "4"); },
       "[SMS] SMS Firma (1-FigenSoft / 2-FastSMS / 3-Diger)", "\"4\" hiçbir sağlayıcıya karşılık gelmiyor"},
      {"provider in the wrong case", [&] { setSetting(ini::Firma, "dataport"); },
       "[SMS] SMS Firma (1-FigenSoft / 2-FastSMS / 3-Diger)", "geçerli değerler: 1, 2, 3, DataPort, TTMesaj"},
      {"interval not a number", [&] { setSetting(ini::KontrolAraligi, "30 sn"); },
       "[Tarama] Veritabanı Kontral Aralığı (Sn)", "\"30 sn\" geçerli bir saniye sayısı değil"},
      {"database folder missing", [&] { setSetting(ini::ConnectionStr, "Provider=SQLite;Data Source=yok/hotel.db"); },
       "[Veritabani] ConnectionStr", "klasörü bulunamadı"},
      {"unknown connection provider", [&] { setSetting(ini::ConnectionStr, "Provider=Oracle;Data Source=x"); },
       "[Veritabani] ConnectionStr", "Oracle"},
      {"queue table misnamed", [&] { setSetting(ini::SmsTableName, "SMSX"); },
       "[Veritabani] SMS Table name", "\"SMSX\" okunamadı"},
      {"flag column misnamed", [&] { setSetting(ini::DurumField, "GONDERILDI"); },
       "[Veritabani] SMS Table gönderildidurumu (int) Field Name", "gönderildi bayrağı sütunu \"GONDERILDI\""},
      {"phone column misnamed", [&] { setSetting(ini::TelField, "TELEFON"); },
       "[Veritabani] SMS Table telefon Field Name (text)", "telefon sütunu \"TELEFON\", \"SMS\" tablosunda yok"},
      {"message column misnamed", [&] { setSetting(ini::MesajField, "METIN"); },
       "[Veritabani] SMS Table mesaj Field Name (text)", "mesaj sütunu \"METIN\""},
      {"key column misnamed", [&] { setSetting(ini::KeyField, "NO"); },
       "[Veritabani] SMS Table Key Field Name", "anahtar sütunu \"NO\""},
      {"date column misnamed while rows are marked in place",
       [&] {
         // An empty update table name makes rows be marked in the queue table itself, which is the
         // case in which the date column is checked.
         setSetting(ini::UpdateTableName, "");
         setSetting(ini::TarihField, "TARIH");
       },
       "[Veritabani] SMS Table tarih Field Name (text)", "tarih sütunu \"TARIH\""},
      {"update table missing", [&] { setSetting(ini::UpdateTableName, "SMS_DURUM"); },
       "[Veritabani] SMS Table Durum Update Table Name", "\"SMS_DURUM\" okunamadı"},
      {"update table without the flag column",
       [&] {
         // The table exists but lacks DURUM, so the failure is about the column, not the table;
         // undoSql drops the table again.
         sql("CREATE TABLE SMS_DURUM (ID int)");
         setSetting(ini::UpdateTableName, "SMS_DURUM");
       },
       "[Veritabani] SMS Table Durum Update Table Name", "\"SMS_DURUM\" tablosunda \"DURUM\" sütunu yok",
       "DROP TABLE SMS_DURUM"},
      {"no LOG table while rows are marked through the update table",
       [&] { sql("ALTER TABLE LOG RENAME TO LOG_X"); },
       "[Veritabani] SMS Table Durum Update Table Name", "okunamadı (no such table: LOG)", "ALTER TABLE LOG_X RENAME TO LOG"},
      {"jobs table missing", [&] { sql("ALTER TABLE DTSMSJOBS RENAME TO DTSMSJOBS_X"); },
       "[Guncelleme] Tablolar Yaratıldı", "\"DTSMSJOBS\" okunamadı", "ALTER TABLE DTSMSJOBS_X RENAME TO DTSMSJOBS"},
      {"post address empty", [&] { setSetting(ini::PostUrl, ""); }, "[SMS] SMS Post URL", "adres boş"},
      {"post address refuses connections",
       [&] { setSetting(ini::PostUrl, QString("http://127.0.0.1:%1/post").arg(closedPort())); },
       "[SMS] SMS Post URL", "Couldn't connect"},
      {"post address with a certificate nobody vouches for",
       [&] { setSetting(ini::PostUrl, untrusted.url("/post")); }, "[SMS] SMS Post URL", "certificate"},
      {"FastApi at its placeholder address",
       [&] {
         // Firma 2 with the new-version switch at 1 reads a service address that is still at its
         // placeholder.
         setSetting(ini::Firma, "2");
         setSetting(ini::FastSmsYeniVersiyon, "1");
       },
       "[Servis Adresleri] FastApi", "yer tutucu bir adres"},
      {"Turkcell send address at its placeholder",
       [&] {
         // The switch is at 0 this time. The other service address is pointed at the local server,
         // so the only address left at its placeholder host is the send address.
         setSetting(ini::Firma, "2");
         setSetting(ini::FastSmsYeniVersiyon, "0");
         setSetting("Servis Adresleri", "TurkcellFastSms101125C", server.url("/TurkcellFastSms101125C.asmx"));
       },
       "[SMS] SMS Firma 2 URL Adres", "fastsms2.turkcell.invalid"},
  };
  // Snapshot of the unbroken settings file, taken once before the loop. Writing it back after each
  // case keeps one break from carrying into the next.
  const QByteArray good = readTextFile(iniPath()).toUtf8();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.breakIt();
    const Outcome o = check();
    const QList<CheckLine> failed = o.of(Verdict::Fail);
    EXPECT_EQ(o.failures, 1) << o.text().toStdString();
    // Indexed only when there is exactly one failure; with any other count the EXPECT above has
    // already printed the lines.
    if (failed.size() == 1) {
      EXPECT_EQ(failed[0].setting, c.setting) << o.text().toStdString();
      EXPECT_TRUE(console::checkLineText(failed[0]).contains(c.detail)) << o.text().toStdString();
      EXPECT_TRUE(console::checkLineText(failed[0]).endsWith("  → ayar: " + c.setting));
    }
    writeTextFile(iniPath(), good);
    // Renamed or created tables are put back, so the next case starts from the fixture's database.
    if (!c.undoSql.isEmpty())
      sql(c.undoSql);
  }
  // No case may send a request to either server, not even the cases whose address can be reached.
  EXPECT_EQ(server.requestCount(), 0u);
  EXPECT_EQ(untrusted.requestCount(), 0u);
}

// Failures the tables and columns alone do not show: rows that could not be marked, and a
// view an active job reads but the hotel database cannot have.
TEST_F(ConsoleTest, check_failsWhatWouldStopEveryPassBeyondTablesAndColumns) {
  // arrange runs before the settings snapshot and settings after it; settings may be empty. line
  // is a prefix of the one failing line, and undo reverts arrange.
  struct Case {
    const char* name;
    QStringList arrange;  // statements
    std::function<void()> settings;
    QString line;  // the failing line begins so
    QStringList undo;
  };
  const QList<Case> cases{
      {"the update table is a view",
       {"CREATE VIEW SMS_V AS SELECT * FROM SMS"},
       [&] { setSetting(ini::UpdateTableName, "SMS_V"); },
       "FAIL  Veritabanına yazma: gönderilen mesajlar işaretlenemez: cannot modify SMS_V because it is a view",
       {"DROP VIEW SMS_V"}},
      {"an active job reads a view the hotel database cannot have",
       {"INSERT INTO DTSMSJOBS (GOREVADI, SELECTSQL, UPDATESQL, AKTIF) VALUES ('Uçuş hatırlatma', "
        "'INSERT INTO SMS (TEL, MESAJ, DURUM) SELECT TEL, ''x'', 0 FROM zrt_res_sms', 'SELECT 1', 1)"},
       {},
       "FAIL  Görünüm: \"ZRT_RES_SMS\" okunamadı ve oluşturulamaz (",
       {"DELETE FROM DTSMSJOBS"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const QString& q : c.arrange)
      sql(q);
    // Taken after arrange and before the settings change, so writing it back undoes only what
    // c.settings did.
    const QByteArray settings = readTextFile(iniPath()).toUtf8();
    // The second case changes no setting, and its empty std::function tests false.
    if (c.settings)
      c.settings();
    const Outcome o = check();
    const QList<CheckLine> failed = o.of(Verdict::Fail);
    EXPECT_EQ(o.failures, 1) << o.text().toStdString();
    if (failed.size() == 1) {
      // startsWith, because the line goes on with text after its opening parenthesis. The job
      // reads the view in lower case, yet the line names it in upper case.
      EXPECT_TRUE(console::checkLineText(failed[0]).startsWith(c.line)) << o.text().toStdString();
    }
    writeTextFile(iniPath(), settings);
    for (const QString& q : c.undo)
      sql(q);
  }
  // A view the program has not made yet, over hotel tables that are there: made at the start.
  sql("CREATE TABLE MISAFIR (MID int, TEL2 nvarchar(20), SOYAD nvarchar(50), ADI nvarchar(50))");
  sql("CREATE TABLE RES (KNO int, MID1 int, DURUM nvarchar(1), GUCUSK nvarchar(10), GUCUSSAAT datetime, "
      "GUCUSTARIH datetime, SMSGONDERILDI int, MADI1 nvarchar(50))");
  // An active job reads the view. With RES and MISAFIR present the view can be made, so the check
  // only warns that it does not exist yet.
  sql("INSERT INTO DTSMSJOBS (GOREVADI, SELECTSQL, UPDATESQL, AKTIF) VALUES ('Uçuş', 'SELECT * FROM ZRT_RES_SMS', 'SELECT 1', 1)");
  const Outcome before = check();
  EXPECT_EQ(before.failures, 0) << before.text().toStdString();
  EXPECT_TRUE(before.text().contains("WARN  Görünüm: \"ZRT_RES_SMS\" henüz yok; program açılışta oluşturur"))
      << before.text().toStdString();
  // Without the hotel tables the view can no longer be made, and the same active job turns the
  // warning into a failure.
  sql("DROP TABLE RES");
  sql("DROP TABLE MISAFIR");
  // The job's failure names it.
  EXPECT_TRUE(check().text().contains("etkin Görev \"Uçuş\" onu okuyor, her tarama bu yüzden durur"));
}

TEST_F(ConsoleTest, check_reportsAMissingSettingsFileWithoutCreatingIt) {
  // ASSERT, because if removal failed the test would be checking a file that is still there.
  ASSERT_TRUE(QFile::remove(iniPath()));
  const Outcome o = check();
  EXPECT_EQ(o.failures, 1);
  // A single line in all: the check goes no further without the settings file.
  ASSERT_EQ(o.lines.size(), 1);
  EXPECT_TRUE(console::checkLineText(o.lines[0]).startsWith("FAIL  Ayarlar dosyası: ")) << o.text().toStdString();
  // The check did not write a default settings file in its place.
  EXPECT_FALSE(QFile::exists(iniPath()));
}

// The send history's days are shown; a value it cannot use, or a file it cannot write, is a
// warning only: sending never depends on the history.
TEST_F(ConsoleTest, check_showsTheSendHistorysDays_andWarnsOfWhatItCannotUse) {
  // The default is 400 days, and only 0 to 36500 is usable; 0 means no history. Nothing in the
  // loop removes the key once it is set, so the missing-key case must come first, while the file
  // is as SetUp wrote it.
  struct Case {
    const char* value;  // nullptr: the key is not in the file
    const char* line;
  } cases[] = {
      {nullptr, "OK    Gönderim geçmişi: 400 gün; "},
      {"30", "OK    Gönderim geçmişi: 30 gün; "},
      {"0", "WARN  Gönderim geçmişi: 0: geçmiş tutulmaz, raporlar yalnız kuyruk tablosundan sayar  → ayar: [Tarama] "
            "Gönderim Geçmişi (Gün)"},
      {"bir yıl", "WARN  Gönderim geçmişi: \"bir yıl\" 0 ile 36500 arası bir gün sayısı değil; 400 gün kullanılır"},
      {"-5", "WARN  Gönderim geçmişi: \"-5\" 0 ile 36500 arası bir gün sayısı değil"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(missing)");
    if (c.value)
      setSetting(ini::GecmisGun, QString::fromUtf8(c.value));
    // Read after the setting changes and before the check, so the comparison below catches only
    // writes made by the check itself.
    const QByteArray before = readTextFile(iniPath()).toUtf8();
    const Outcome o = check();
    EXPECT_EQ(o.failures, 0) << o.text().toStdString();
    EXPECT_TRUE(o.text().contains(QString::fromUtf8(c.line))) << o.text().toStdString();
    EXPECT_EQ(readTextFile(iniPath()).toUtf8(), before);  // --check writes no default
  }
}
