/*
 * Defines each settings key with its section, key name and default, and lists them in the
 * catalogue, which sets the order in which writeDefaults fills a new file. Keys whose writeDefault
 * is false are left out of that file. The lookups at the end read one value without writing back:
 * storedValue by catalogue key, and serviceOverride from the service address section.
 */
#include "settings/Settings.h"

#include "platform/ProfileFile.h"
#include "settings/SettingsPath.h"

namespace ini {

const IniKey SmsTableName{"Veritabani", "SMS Table name", "SMS"};
const IniKey DurumField{"Veritabani", "SMS Table gönderildidurumu (int) Field Name", "DURUM"};
const IniKey TelField{"Veritabani", "SMS Table telefon Field Name (text)", "TEL"};
const IniKey MesajField{"Veritabani", "SMS Table mesaj Field Name (text)", "MESAJ"};
const IniKey KeyField{"Veritabani", "SMS Table Key Field Name", "ID"};
const IniKey TarihField{"Veritabani", "SMS Table tarih Field Name (text)", "GTARIH"};
const IniKey UpdateTableName{"Veritabani", "SMS Table Durum Update Table Name", "SMS"};
const IniKey ConnectionStr{"Veritabani", "ConnectionStr",
                           "Provider=MSDASQL.1;Persist Security Info=False;Data Source=SMSDB;"};

const IniKey Username{"SMS", "SMS Username", ""};
const IniKey Password{"SMS", "SMS Password", ""};
const IniKey Sender{"SMS", "Ulakhan", ""};
const IniKey AccountNumber{"SMS", "SMS Account Number", ""};
const IniKey ShortNumber{"SMS", "SMS Short Number", ""};
const IniKey Firma{"SMS", "SMS Firma (1-FigenSoft / 2-FastSMS / 3-Diger)", "1"};
const IniKey UrlPostAktif{"SMS", "URL Post SMS Aktif", "0"};
const IniKey FastSmsYeniVersiyon{"SMS", "FastSMS Yeni Versiyon Aktif", "0"};
const IniKey Firma2WsdlKullan{"SMS", "SMS Firma 2 WSDL Kullan", "0"};
// The provider's second service host is not known to us: a reserved name stands in for it.
const IniKey Firma2WsdlAdres{"SMS", "SMS Firma 2 WSDL Adres",
                             "http://fastsms2.turkcell.invalid/TurkcellFastSms101125C.asmx?WSDL"};
const IniKey Firma2UrlAdres{"SMS", "SMS Firma 2 URL Adres",
                            "http://fastsms2.turkcell.invalid/TurkcellFastSms101125C.asmx"};
const IniKey MesajSablon{
    "SMS", "SMS Mesaj Sablon",
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><smspack ka=\"[UNAME]\" pwd=\"[PWD]\" "
    "org=\"[ORG]\" ><mesaj><metin>[MSG]</metin><nums>[TEL]</nums></mesaj></smspack>"};
const IniKey TrKarakterOlmasin{"SMS", "Mesajda TR Karakter Olmasin", "0"};
const IniKey PostUrl{"SMS", "SMS Post URL", "https://smsgw.mutlucell.com/smsgw-ws/sndblkex"};

const IniKey TablolarYaratildi{"Guncelleme", "Tablolar Yaratıldı", "0"};
const IniKey KontrolAraligi{"Tarama", "Veritabanı Kontral Aralığı (Sn)", "30"};
const IniKey GonderimAraBekleme{"Tarama", "Gönderim Arası Bekleme (ms)", "500"};
const IniKey OncelikliMesajTurleri{"Tarama", "Öncelikli Mesaj Türleri", ""};
const IniKey GecmisGun{"Tarama", "Gönderim Geçmişi (Gün)", "400"};
const IniKey TaramaOtomatikAktif{"Acilis", "Tarama Otomatik Aktif", "1"};
// Written by the window, never written back by a read.
const IniKey Tema{"Gorunum", "Tema", "Caramel", false};
// Like Tema, this key and YetkiSifreHash carry writeDefault false, so writeDefaults leaves all
// three out of a new file.
const IniKey HergunFarkliTema{"Gorunum", "Hergun farkli Tema", "1", false};
const IniKey YetkiSifreHash{"Yetki", "Yetki Sifresi", "", false};
const IniKey KolonlarGonderilecekler{"Liste Kolonlari", "Gonderilecekler", ""};
const IniKey KolonlarGonderilmisler{"Liste Kolonlari", "Gonderilmisler", ""};

// The list is built once, on the first call. Its order, not the order of the definitions above, is
// the order of a new file: TablolarYaratildi comes before ConnectionStr there. A key defined here
// but not listed would never be written by writeDefaults.
const QList<const IniKey*>& catalogue() {
  static const QList<const IniKey*> all{
      &SmsTableName, &DurumField, &TelField, &MesajField, &KeyField, &TarihField,
      &UpdateTableName, &Username, &Password, &Sender, &AccountNumber, &ShortNumber, &Firma,
      &UrlPostAktif, &FastSmsYeniVersiyon, &TablolarYaratildi, &ConnectionStr, &KontrolAraligi,
      &GonderimAraBekleme, &OncelikliMesajTurleri, &TaramaOtomatikAktif, &GecmisGun, &Firma2WsdlKullan,
      &Firma2WsdlAdres, &Firma2UrlAdres, &MesajSablon, &TrKarakterOlmasin, &PostUrl, &Tema, &HergunFarkliTema, &YetkiSifreHash,
      &KolonlarGonderilecekler, &KolonlarGonderilmisler};
  return all;
}

// Path is used as given, not resolved as storedValue resolves a bare name. Of the 33 listed keys
// the three with writeDefault false are skipped, so 30 are written. The loop stops at the first
// key whose write raises.
void writeDefaults(const QString& path) {
  for (const IniKey* k : catalogue())
    if (k->writeDefault)
      profile::writeString(path, k->sectionName(), k->keyName(), k->defaultText());
}

// Kept as UTF-8 bytes and turned into a QString at each use, as serviceOverride does.
const char* const ServiceAddressSection = "Servis Adresleri";

// Asks with an empty default and no missing-key marker, so a stored "xyz123" comes back as it
// stands, where ReadIniValue would treat it as missing.
QString storedValue(const QString& file, const IniKey& k) {
  return profile::readString(settings::resolveIniPath(file), k.sectionName(), k.keyName(), QString());
}

// Trimmed, so a key holding only spaces reads as empty, the same as no override.
QString serviceOverride(const QString& file, const QString& name) {
  return profile::readString(settings::resolveIniPath(file),
                             QString::fromUtf8(ServiceAddressSection), name, QString())
      .trimmed();
}

}  // namespace ini
