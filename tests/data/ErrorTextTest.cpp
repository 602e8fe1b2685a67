#include <gtest/gtest.h>

#include "data/ErrorText.h"

namespace {

// What the operator reads for the library and database texts seen in the field: a Turkish
// sentence naming what failed and what to do, then the original text, whole.
struct Case {
  const char* raw;
  bool databaseError;
  const char* says;  // part of the Turkish sentence
};

const Case kCases[] = {
    {"tSMS: Cannot perform this operation on a closed dataset", true, "Mesaj listesi açık olmadığı için"},
    {"tSMS: Row cannot be located for updating. Some values may have been changed since it was last read",
     true, "Satır kaydedilemedi"},
    {"tSMS: Row cannot be located for deleting: its field 'ID' is empty", true, "Satır silinemedi"},
    {"no such table: SMS", true, "\"SMS\" tablosu bulunamadı"},
    {"no such table: SMS.", true, "\"SMS\" tablosu bulunamadı"},
    {"[FreeTDS][SQL Server]Invalid object name 'SMSX'.", true, "\"SMSX\" tablosu bulunamadı"},
    {"no such column: DURUMX", true, "\"DURUMX\" sütunu bulunamadı"},
    {"Unable to write to /opt/ulakhan/Ulakhan.Ini", false, "Ayarlar dosyasına (/opt/ulakhan/Ulakhan.Ini) yazılamadı"},
    {"database is locked Unable to fetch row", true, "kilitli"},
    {"attempt to write a readonly database Unable to execute statement", true, "salt okunur"},
    {"Gönderim kaydı (/opt/ulakhan/Ulakhan.Outbox.db) yazılamadı: database is locked", false,
     "Gönderim kaydı dosyası kullanılamadığı için mesaj gönderilmedi. Veritabanı başka bir program"},
    {"Gönderim kaydı (/x/Ulakhan.Outbox.db) açılamadı: unable to open database file", false,
     "Veritabanı dosyası açılamadı"},
    {"database or disk is full", true, "Disk dolu"},
    {"[FreeTDS][SQL Server]Login failed for user 'sa'.", true, "girişi reddetti"},
    {"near \"FORM\": syntax error", true, "Veritabanı işlemi yapılamadı"},
};

TEST(OperatorErrorText, wrapsLibraryTextsInATurkishSentenceKeepingTheOriginal) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.raw);
    const QString raw = QString::fromUtf8(c.raw);
    const QString shown = operatorErrorText(raw, c.databaseError);
    EXPECT_TRUE(shown.startsWith(QString::fromUtf8(c.says)) || shown.contains(QString::fromUtf8(c.says)))
        << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QString::fromUtf16(kErrorDetail) + raw)) << shown.toStdString();
    // Shown twice (a guard, then a box), it is wrapped once.
    EXPECT_EQ(operatorErrorText(shown, c.databaseError), shown);
  }
}

TEST(OperatorErrorText, leavesTheProgramsOwnTextsAlone) {
  for (const char* own : {"Yetki Şifreniz Hatalı", "Veritabanı dosyası bulunamadı: /tmp/x.db",
                          "Lütfen Önce Genel Ayarlarda SMS Sağlayacınızın Username ve Password alanlarını doldurunuz.",
                          ""}) {
    EXPECT_EQ(operatorErrorText(QString::fromUtf8(own), true), QString::fromUtf8(own));
  }
  // An English text that is no database error and no rule's is not guessed at.
  EXPECT_EQ(operatorErrorText(QStringLiteral("Connection refused"), false), QStringLiteral("Connection refused"));
}

}  // namespace
