/*
 * Wraps a raw error message in an operator sentence. The rules are tried in order, and the first
 * whose pattern matches gives the sentence, with %1 filled from the match, followed by
 * kErrorDetail and the raw text. A raw text that no rule matches gets a general sentence only when
 * it comes from the database and contains no Turkish letter. Otherwise, like an empty or already
 * wrapped text, it is returned as is.
 */
#include "data/ErrorText.h"

#include <QRegularExpression>

namespace {

// A pattern may use alternation, so only some of its groups take part in a match;
// operatorErrorText uses the first non-empty capture.
struct Rule {
  const char* pattern;   // searched case-insensitively in the original text
  const char* sentence;  // %1: the pattern's first capture, if it has one
};

// Most specific first: the first match wins.
const Rule kRules[] = {
    {"Cannot perform this operation on a closed dataset",
     "Mesaj listesi açık olmadığı için bu işlem yapılamadı. Önce listeyi açınız (F5, \"Listeyi "
     "Göster\"), sonra yeniden deneyiniz."},
    {"Row cannot be located for updating",
     "Satır kaydedilemedi: veritabanında okunduğu gibi bulunamadı; başka bir program onu "
     "değiştirmiş ya da silmiş olabilir. Esc ile değişikliği bırakıp listeyi yenileyiniz (F5), "
     "sonra yeniden deneyiniz."},
    {"Row cannot be located for deleting",
     "Satır silinemedi: veritabanında bulunamadı; başka bir program silmiş olabilir. Listeyi "
     "yenileyiniz (F5)."},
    {"no such table: *([^\\s.]+)",
     "Veritabanında \"%1\" tablosu bulunamadı. Genel Ayarlar'daki tablo adını ve DB "
     "Bağlantısı'nın doğru veritabanını gösterdiğini denetleyiniz."},
    {"Invalid object name '([^']+)'",
     "Veritabanında \"%1\" tablosu bulunamadı. Genel Ayarlar'daki tablo adını ve DB "
     "Bağlantısı'nın doğru veritabanını gösterdiğini denetleyiniz."},
    {"no such column: *([^\\s.]+)",
     "Veritabanında \"%1\" sütunu bulunamadı. Genel Ayarlar'daki sütun adlarını denetleyiniz."},
    {"Invalid column name '([^']+)'",
     "Veritabanında \"%1\" sütunu bulunamadı. Genel Ayarlar'daki sütun adlarını denetleyiniz."},
    {"Unable to write to (.+)$",
     "Ayarlar dosyasına (%1) yazılamadı; değişiklik kaydedilmedi. Dosyanın salt okunur "
     "olmadığını, klasörüne yazma izni bulunduğunu ve diskte yer olduğunu denetleyiniz."},
    {"database (table )?is locked|SQLITE_BUSY",
     "Veritabanı başka bir program tarafından kilitli tutulduğu için işlem yapılamadı. Biraz "
     "sonra yeniden deneyiniz; sürerse veritabanını kullanan öteki programı kapatınız."},
    {"readonly database|read-only",
     "Veritabanı dosyasına yazılamıyor (salt okunur). Dosyanın ve klasörünün yazma izinlerini "
     "denetleyiniz."},
    {"unable to open database file",
     "Veritabanı dosyası açılamadı. Dosyanın yerini ve okuma/yazma izinlerini denetleyiniz."},
    {"database or disk is full|No space left on device",
     "Disk dolu olduğu için yazılamadı. Diskte yer açıp yeniden deneyiniz."},
    {"disk I/O error",
     "Diske yazılamadı (okuma/yazma hatası). Diskin durumunu denetleyip yeniden deneyiniz."},
    {"file is not a database|database disk image is malformed",
     "Dosya okunabilir bir veritabanı değil ya da bozulmuş. Dosyanın doğru olduğunu denetleyiniz; "
     "bozuksa yedeğinden geri yükleyiniz."},
    {"Login failed",
     "Veritabanı sunucusu girişi reddetti. DB Bağlantısı'ndaki kullanıcı adını ve şifreyi "
     "denetleyiniz."},
    {"permission was denied|permission denied",
     "Veritabanı kullanıcısının bu işlem için yetkisi yok. Veritabanı yöneticinizden yetki "
     "isteyiniz."},
    {"UNIQUE constraint failed|Violation of PRIMARY KEY|duplicate key",
     "Aynı anahtarla bir kayıt zaten var; satır kaydedilmedi. Anahtar değerini değiştirip yeniden "
     "deneyiniz."},
    {"NOT NULL constraint failed: *([^\\s]+)|Cannot insert the value NULL into column '([^']+)'",
     "Boş bırakılamayan bir alan (%1) boş; satır kaydedilmedi. Alanı doldurup yeniden deneyiniz."},
};

// A Turkish-specific letter marks text the program wrote itself; a Turkish text made only of ASCII
// letters is not recognised by this test.
bool hasTurkishLetters(const QString& t) {
  static const QString letters = QStringLiteral("çğıöşüÇĞİÖŞÜ");
  for (QChar c : t)
    if (letters.contains(c)) return true;
  return false;
}

}  // namespace

QString operatorErrorText(const QString& raw, bool databaseError) {
  const QString detail = QString::fromUtf16(kErrorDetail);
  // A text already holding kErrorDetail was wrapped before; returning it stops a second call from
  // adding a second sentence.
  if (raw.isEmpty() || raw.contains(detail)) return raw;
  for (const Rule& r : kRules) {
    // Every rule's expression is built anew on each call, case-insensitively, and matched anywhere
    // in the text.
    const QRegularExpression re(QString::fromUtf8(r.pattern), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(raw);
    if (!m.hasMatch()) continue;
    QString sentence = QString::fromUtf8(r.sentence);
    if (sentence.contains(QLatin1String("%1"))) {
      QString captured;
      // For "Cannot insert the value NULL into column 'AD'", group 1 is empty and group 2 is AD,
      // so the sentence names AD; trimming drops spaces the capture may carry.
      for (int i = 1; i <= m.lastCapturedIndex() && captured.isEmpty(); ++i) captured = m.captured(i);
      sentence = sentence.arg(captured.trimmed());
    }
    // The journal's own sentence says which file; the rule adds what to do.
    if (raw.startsWith(QStringLiteral("Gönderim kaydı")))
      sentence = QStringLiteral("Gönderim kaydı dosyası kullanılamadığı için mesaj gönderilmedi. ") + sentence;
    return sentence + detail + raw;
  }
  // With databaseError false, an English text that no rule knows passes unchanged.
  if (databaseError && !hasTurkishLetters(raw))
    return QStringLiteral("Veritabanı işlemi yapılamadı. Bağlantıyı ve Genel Ayarlar'ı denetleyip "
                          "yeniden deneyiniz; sürerse bu ayrıntıyı destek ekibine iletiniz.") +
           detail + raw;
  return raw;
}
