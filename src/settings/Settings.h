#pragma once
#include <QList>
#include <QString>

// Reading and writing single settings values, by the rules the operator knows from the file:
// a missing key is written back with its default at its first read, so the file documents
// itself. Both routines open and close the file on every call.

// The value under section/key, or def when the key is missing or holds exactly the
// missing-key marker "xyz123"; in that case def is also written into the file (not for a
// catalogue key whose writeDefault is false). A failed
// write shows its text in the plain message box (Prompts) and def is returned. Never raises.
// file: a path with a folder part is used unchanged; a bare name is taken from the
// executable's folder with ".Ini" appended.
QString ReadIniValue(const QString& file, const QString& section, const QString& key,
                     const QString& def);

// Stores value under section/key. Never raises; a failed write is silently lost.
// Under settings::LookOnly it writes nothing.
void WriteIniValue(const QString& file, const QString& section, const QString& key,
                   const QString& value);

namespace settings {
// While one lives, the settings file is only read: a missing key reads as its default without
// being written, and no write reaches the file, which stays byte for byte as it was. For the
// commands that only look (--check, --status, --send-test). Scopes nest; one thread.
class LookOnly final {
 public:
  LookOnly();
  ~LookOnly();
  LookOnly(const LookOnly&) = delete;
  LookOnly& operator=(const LookOnly&) = delete;
};
bool lookingOnly();
}  // namespace settings

// The settings file beside the executable: its folder followed by "Ulakhan.Ini", or the file
// of that name in another letter case that is there (one copied from Windows, say).
QString settingsFilePath();

// One entry of the catalogue: every section, key and default the program uses, once.
struct IniKey {
  const char* section;
  const char* key;
  const char* defaultValue;
  // False for keys the program only writes (appearance, authorization): reading them never
  // writes the default back, so they appear only when the program stores a value.
  bool writeDefault = true;

  QString sectionName() const { return QString::fromUtf8(section); }
  QString keyName() const { return QString::fromUtf8(key); }
  QString defaultText() const { return QString::fromUtf8(defaultValue); }
};

QString ReadIniValue(const QString& file, const IniKey& k);
QString ReadIniValue(const QString& file, const IniKey& k, const QString& def);
void WriteIniValue(const QString& file, const IniKey& k, const QString& value);

namespace ini {
// Section "Veritabani"
extern const IniKey SmsTableName;
extern const IniKey DurumField;
extern const IniKey TelField;
extern const IniKey MesajField;
extern const IniKey KeyField;
extern const IniKey TarihField;
extern const IniKey UpdateTableName;  // default: the value read for SmsTableName
extern const IniKey ConnectionStr;
// Section "SMS"
extern const IniKey Username;
extern const IniKey Password;
extern const IniKey Sender;  // key "Ulakhan": the sender name
extern const IniKey AccountNumber;
extern const IniKey ShortNumber;
extern const IniKey Firma;
extern const IniKey UrlPostAktif;
extern const IniKey FastSmsYeniVersiyon;
extern const IniKey Firma2WsdlKullan;
extern const IniKey Firma2WsdlAdres;
extern const IniKey Firma2UrlAdres;
extern const IniKey MesajSablon;
extern const IniKey TrKarakterOlmasin;
extern const IniKey PostUrl;
// Section "Guncelleme"
extern const IniKey TablolarYaratildi;
// Section "Tarama"
extern const IniKey KontrolAraligi;
// The pause after each sent row, in milliseconds (0 to 60000; 0: as fast as the provider
// answers).
extern const IniKey GonderimAraBekleme;
// Message kinds (SMSTUR) sent before all others, in this order: a comma-separated list, an
// entry ending in "*" a prefix; empty: the queue's own order.
extern const IniKey OncelikliMesajTurleri;
extern const IniKey GecmisGun;  // days the send history keeps
// Section "Acilis"
extern const IniKey TaramaOtomatikAktif;
// Section "Gorunum" (written by the window; defaults used only when a start applies them)
extern const IniKey Tema;
extern const IniKey HergunFarkliTema;
// Section "Yetki": the authorization password, stored only as a salted hash.
extern const IniKey YetkiSifreHash;
// Section "Liste Kolonlari": the column widths the operator dragged in each list tab, as
// "NAME=width" pairs separated by ","; read and written only by the main window.
extern const IniKey KolonlarGonderilecekler;
extern const IniKey KolonlarGonderilmisler;

// The value stored under k, or empty text when it is missing. Never writes the file.
QString storedValue(const QString& file, const IniKey& k);

// Every key above, in the order in which a new file receives them.
const QList<const IniKey*>& catalogue();

// Writes every key a read would write back (writeDefault), each with its default, in the
// catalogue's order, into path: the file a first start leaves, complete. A new file is
// readable by its owner only. Raises profile::ProfileError when it cannot be written.
void writeDefaults(const QString& path);

// Optional section "Servis Adresleri": read, never written. A key named after a SOAP service
// replaces its built-in endpoint; the service name followed by " Namespace" its namespace.
extern const char* const ServiceAddressSection;
// The override for name, or empty text when none is set. Never writes the file.
QString serviceOverride(const QString& file, const QString& name);
}  // namespace ini
