#include "settings/Settings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "platform/ProfileFile.h"
#include "support/TestEnv.h"

namespace {

// Section names in file order.
QStringList sections(const QString& path) {
  QStringList out;
  const QRegularExpression header(QStringLiteral("^\\[(.*)\\]$"),
                                  QRegularExpression::MultilineOption);
  for (auto it = header.globalMatch(readTextFile(path)); it.hasNext();)
    out << it.next().captured(1);
  return out;
}

class SettingsTest : public ::testing::Test {
 protected:
  ScopedExeDir dir;
  RecordingPrompts prompts;
  QString ini = settingsFilePath();
};

TEST_F(SettingsTest, settingsFileLivesBesideTheExecutable) {
  EXPECT_EQ(ini, dir.path() + "/Ulakhan.Ini");
}

TEST_F(SettingsTest, missingKeyReturnsDefaultAndWritesItBack) {
  EXPECT_EQ(ReadIniValue(ini, ini::KontrolAraligi), "30");
  EXPECT_EQ(readTextFile(ini), QString::fromUtf8("[Tarama]\nVeritabanı Kontral Aralığı (Sn)=30\n"));
  // Now present: an edit in the file is seen by the next read.
  writeTextFile(ini, "[Tarama]\nVeritabanı Kontral Aralığı (Sn)=45\n");
  EXPECT_EQ(ReadIniValue(ini, ini::KontrolAraligi), "45");
  EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(SettingsTest, markerValueCountsAsMissing) {
  writeTextFile(ini, "[Acilis]\r\nTarama Otomatik Aktif=xyz123\r\nOther=1\r\n");
  EXPECT_EQ(ReadIniValue(ini, ini::TaramaOtomatikAktif), "1");
  EXPECT_EQ(readFileBytes(ini), "[Acilis]\r\nTarama Otomatik Aktif=1\r\nOther=1\r\n");
  // Quoted, the stored text is still the marker.
  writeTextFile(ini, "[Acilis]\nTarama Otomatik Aktif=\"xyz123\"\n");
  EXPECT_EQ(ReadIniValue(ini, ini::TaramaOtomatikAktif), "1");
}

TEST_F(SettingsTest, emptyValueStaysEmpty) {
  const QByteArray before = "[SMS]\nFastSMS Yeni Versiyon Aktif=\n";
  writeTextFile(ini, before);
  EXPECT_EQ(ReadIniValue(ini, ini::FastSmsYeniVersiyon), "");
  EXPECT_EQ(readFileBytes(ini), before);
}

TEST_F(SettingsTest, keyInOtherLetterCaseIsTheSameKey) {
  const QByteArray before = "[veritabani]\nsms table name=REZ_SMS\n";
  writeTextFile(ini, before);
  EXPECT_EQ(ReadIniValue(ini, ini::SmsTableName), "REZ_SMS");
  EXPECT_EQ(readFileBytes(ini), before);
}

TEST_F(SettingsTest, updateTableDefaultsToTheQueueTableRead) {
  writeTextFile(ini, "[Veritabani]\nSMS Table name=REZ_SMS\n");
  const QString table = ReadIniValue(ini, ini::SmsTableName);
  EXPECT_EQ(ReadIniValue(ini, ini::UpdateTableName, table), "REZ_SMS");
  EXPECT_EQ(readTextFile(ini),
            "[Veritabani]\nSMS Table name=REZ_SMS\nSMS Table Durum Update Table Name=REZ_SMS\n");
}

TEST_F(SettingsTest, longTemplateIsCut) {
  const QString big = "<x>" + QString(5000, u'a') + "</x>";
  WriteIniValue(ini, ini::MesajSablon, big);
  EXPECT_EQ(ReadIniValue(ini, ini::MesajSablon), big.left(profile::kMaxValueLength));
}

TEST_F(SettingsTest, bareNameIsTakenFromTheExecutableFolder) {
  WriteIniValue("Ulakhan", "S", "k", "v");
  EXPECT_EQ(readTextFile(ini), "[S]\nk=v\n");
  EXPECT_EQ(ReadIniValue("Ulakhan", "S", "k", "d"), "v");
  // A path with a folder part is used as it is.
  const QString other = dir.file("sub.ini");
  EXPECT_EQ(ReadIniValue(other, "S", "k", "d"), "d");
  EXPECT_EQ(readTextFile(other), "[S]\nk=d\n");
}

TEST_F(SettingsTest, newFileGetsSectionsInOrderOfFirstUse) {
  // The data module's start reads, then the connect, then the window's first show.
  const QString table = ReadIniValue(ini, ini::SmsTableName);
  for (const IniKey* k : {&ini::DurumField, &ini::TelField, &ini::MesajField, &ini::KeyField,
                          &ini::TarihField})
    ReadIniValue(ini, *k);
  ReadIniValue(ini, ini::UpdateTableName, table);
  for (const IniKey* k : {&ini::Username, &ini::Password, &ini::Sender, &ini::AccountNumber,
                          &ini::ShortNumber, &ini::Firma, &ini::UrlPostAktif,
                          &ini::FastSmsYeniVersiyon, &ini::TablolarYaratildi})
    ReadIniValue(ini, *k);
  EXPECT_EQ(sections(ini), (QStringList{"Veritabani", "SMS", "Guncelleme"}));

  ReadIniValue(ini, ini::ConnectionStr);
  ReadIniValue(ini, ini::KontrolAraligi);
  ReadIniValue(ini, ini::TaramaOtomatikAktif);
  EXPECT_EQ(sections(ini), (QStringList{"Veritabani", "SMS", "Guncelleme", "Tarama", "Acilis"}));
  // The connection string joins its own section, after the queue-table names.
  const QStringList db = profile::readKeys(ini, "Veritabani");
  ASSERT_EQ(db.size(), 8);
  EXPECT_EQ(db.last(), "ConnectionStr");
  // Every key read so far holds its default, and no other key is there.
  int stored = 0;
  for (const IniKey* k : ini::catalogue()) {
    const QString v = profile::readString(ini, k->sectionName(), k->keyName(), "<none>");
    if (v == "<none>")
      continue;
    ++stored;
    EXPECT_EQ(v, k->defaultText()) << k->key;
  }
  EXPECT_EQ(stored, 19);
  EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(SettingsTest, unwritableFileShowsOneBoxPerMissingKeyAndUsesDefaults) {
  // Tests run as root, so a mode bit cannot stop the write: make the folder a plain file.
  writeTextFile(dir.file("plain"), "x");
  const QString bad = dir.file("plain/Ulakhan.Ini");
  const QString expected = "Unable to write to " + QDir::toNativeSeparators(bad);

  EXPECT_EQ(ReadIniValue(bad, ini::SmsTableName), "SMS");
  EXPECT_EQ(ReadIniValue(bad, ini::KontrolAraligi), "30");
  EXPECT_EQ(prompts.messages, (QStringList{expected, expected}));
  EXPECT_TRUE(prompts.errors.isEmpty());

  WriteIniValue(bad, ini::Tema, "Blue");  // lost without a message
  EXPECT_EQ(prompts.messages.size(), 2);
}

// Keys the program only writes are read without writing a default: a fresh file keeps the
// order of first use, and a folder that cannot be written gets no box for them.
TEST_F(SettingsTest, writtenOnlyKeysAreReadWithoutWritingADefault) {
  for (const IniKey* k : {&ini::Tema, &ini::HergunFarkliTema, &ini::YetkiSifreHash}) {
    EXPECT_EQ(ReadIniValue(ini, *k), k->defaultText()) << k->key;
    EXPECT_EQ(ReadIniValue(ini, *k, "Blue"), "Blue") << k->key;
  }
  EXPECT_FALSE(QFile::exists(ini));
  const QString bad = dir.file("plain/Ulakhan.Ini");
  writeTextFile(dir.file("plain"), "x");
  ReadIniValue(bad, ini::Tema);
  EXPECT_TRUE(prompts.messages.isEmpty());
  // A stored value is read; the marker still counts as missing.
  WriteIniValue(ini, ini::Tema, "Blue");
  EXPECT_EQ(ReadIniValue(ini, ini::Tema), "Blue");
  WriteIniValue(ini, ini::Tema, "xyz123");
  EXPECT_EQ(ReadIniValue(ini, ini::Tema), "Caramel");
}

// A settings file copied from Windows may carry its name in any letter case.
TEST_F(SettingsTest, settingsFileInAnotherLetterCaseIsTheSettingsFile) {
  writeTextFile(dir.file("ULAKHAN.INI"), "[Tarama]\r\nVeritaban\xC4\xB1 Kontral Aral\xC4\xB1\xC4\x9F\xC4\xB1 (Sn)=45\r\n");
#ifdef Q_OS_WIN
  // Windows opens the file by either name: the exact one is handed out.
  EXPECT_EQ(settingsFilePath(), dir.file("Ulakhan.Ini"));
#else
  EXPECT_EQ(settingsFilePath(), dir.file("ULAKHAN.INI"));
#endif
  EXPECT_EQ(ReadIniValue(settingsFilePath(), ini::KontrolAraligi), "45");
  WriteIniValue("Ulakhan", "S", "k", "v");  // a bare name finds it too
  EXPECT_EQ(profile::readString(dir.file("ULAKHAN.INI"), "S", "k", ""), "v");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"ULAKHAN.INI"});
#ifndef Q_OS_WIN
  // The exact name wins when both are there (they cannot both be there on Windows).
  writeTextFile(dir.file("Ulakhan.Ini"), "");
  EXPECT_EQ(settingsFilePath(), dir.file("Ulakhan.Ini"));
#endif
}

TEST_F(SettingsTest, serviceOverrideReadsButNeverWrites) {
  EXPECT_EQ(ini::serviceOverride("Ulakhan", "FigenSoft"), "");
  EXPECT_FALSE(QFile::exists(ini));
  writeTextFile(ini, "[servis adresleri]\nFigenSoft = http://127.0.0.1:8080/x \n");
  EXPECT_EQ(ini::serviceOverride("Ulakhan", "FigenSoft"), "http://127.0.0.1:8080/x");
  EXPECT_EQ(ini::serviceOverride(ini, "figensoft"), "http://127.0.0.1:8080/x");
  EXPECT_EQ(ini::serviceOverride(ini, "FastApi"), "");
}

TEST_F(SettingsTest, catalogueListsEachKeyOnce) {
  QStringList seen;
  for (const IniKey* k : ini::catalogue()) {
    const QString id = QString(k->sectionName() + u'/' + k->keyName()).toCaseFolded();
    EXPECT_FALSE(seen.contains(id)) << id.toStdString();
    seen << id;
  }
  EXPECT_EQ(ini::catalogue().size(), 33);
}

}  // namespace

namespace {
// While only looking, a missing key reads as its default and nothing reaches the file.
TEST_F(SettingsTest, lookingOnlyReadsDefaultsWithoutWritingAndDropsWrites) {
  writeTextFile(ini, "[SMS]\r\nSMS Username=otel\r\n");
  const QByteArray before = readFileBytes(ini);
  {
    const settings::LookOnly lookOnly;
    EXPECT_EQ(ReadIniValue(ini, ini::Username), "otel");
    EXPECT_EQ(ReadIniValue(ini, ini::KontrolAraligi), "30");
    EXPECT_EQ(ReadIniValue(ini, ini::UpdateTableName, "KUYRUK"), "KUYRUK");
    WriteIniValue(ini, ini::Password, "gizli");
    EXPECT_EQ(readFileBytes(ini), before);
  }
  EXPECT_EQ(ReadIniValue(ini, ini::KontrolAraligi), "30");
  EXPECT_NE(readFileBytes(ini), before);
  EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(SettingsTest, writeDefaultsGivesEveryKeyAReadWritesBackInTheFirstStartsOrder) {
  ini::writeDefaults(ini);
  EXPECT_EQ(sections(ini), (QStringList{"Veritabani", "SMS", "Guncelleme", "Tarama", "Acilis", "Liste Kolonlari"}));
  for (const IniKey* k : ini::catalogue()) {
    SCOPED_TRACE(k->keyName().toStdString());
    const QString stored = profile::readString(ini, k->sectionName(), k->keyName(), "<yok>");
    EXPECT_EQ(stored, k->writeDefault ? k->defaultText() : QString("<yok>"));
  }
}
}  // namespace
