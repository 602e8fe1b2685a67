#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "data/SqlDialect.h"

// Decisions of the send pass and the status check that need no I/O.
namespace sendrules {

// The gateway a row goes to. "DataPort" counts only in exactly these letters; TTMesaj in any
// case; anything else (4, empty, "dataport") sends nothing, yet the row is marked sent.
enum class SendProvider { None, FigenSoft, FastApi, Turkcell, HttpPostForm, HttpPostXml, DataPort, TTMesaj };
// yeniVersiyon is the value of "FastSMS Yeni Versiyon Aktif" (only looked at for "2").
SendProvider sendProvider(const QString& firma, const QString& yeniVersiyon, bool urlPostAktif);
// A short name of the gateway, for records and messages.
QString providerName(SendProvider provider);

// The provider the status check asks: exact comparisons only.
enum class StatusProvider { None, Firma2, DataPort, TTMesaj };
StatusProvider statusProvider(const QString& firma);

// FastApi SendSms: the operator id follows a leading "0|" or "0;" marker; any other reply
// (an error code such as 20|7 or -1|hata) gives no id. Blanks and line breaks around the
// reply do not count.
QString fastApiSendId(const QString& reply);

// FastApi GetStatus: the field after a leading "0|" or "0;" marker, up to the next "|" or
// ";"; a reply without the marker is the status as a whole.
QString fastApiStatus(const QString& reply);

// phone with every digit but the last four replaced by "*"; other characters stay. The log
// and the send history keep phones so.
QString maskedPhone(const QString& phone);

// text cut to the column's declared length (length <= 0: no limit known).
QString fitColumn(const QString& text, int length);

// The rows the status check asks about: table SMS, sent in the last 24 hours by flagColumn,
// with an operator id and no result yet. With flagColumn "SMSGONDERILDI" the SQL Server text
// is the hotel's fixed query, character for character.
QString statusQuery(SqlDialect::Kind kind, const QString& flagColumn);

// A query that returns no rows but the columns of table SMS.
QString smsColumnsQuery(SqlDialect::Kind kind);

// The pause after each row: the setting's text as a whole number of milliseconds from 0 to
// kMaxRowPauseMs (blanks around it allowed); none when it is anything else.
constexpr int kDefaultRowPauseMs = 500;
constexpr int kMaxRowPauseMs = 60000;
std::optional<int> rowPauseMs(const QString& text);

// A message kind as the priority list compares it: without blanks anywhere, without regard to
// letter case, Turkish or not. I, ı, İ and i are one letter here: a kind typed as "CHECKIN"
// in the settings is the row's "checkin", "Checkın" or "CHECKİN" alike.
QString foldKind(const QString& kind);

// The urgent kinds of "Öncelikli Mesaj Türleri": rows of a listed kind go first, in the list's
// order, then every other row in the queue's order. An entry ending in "*" is a prefix ("*"
// alone: every kind, an empty or NULL one too). Empty entries and repeats count for nothing.
class KindPriority {
 public:
  KindPriority() = default;
  explicit KindPriority(const QString& setting);

  bool isEmpty() const { return m_entries.isEmpty(); }
  // The entry's place in the list for a row of this kind (NULL as empty text); unlisted()
  // for a kind no entry names.
  int rank(const QString& kind) const;
  int unlisted() const { return int(m_entries.size()); }
  bool urgent(const QString& kind) const { return rank(kind) < unlisted(); }

  // What the list holds, entry by entry, as typed (trimmed), for --check.
  QStringList entries() const;
  // Entries that changed nothing: repeats, and those behind a "*" alone (it took every kind).
  QStringList ineffective() const { return m_ineffective; }

 private:
  struct Entry {
    QString typed;
    QString folded;
    bool prefix = false;
  };
  QList<Entry> m_entries;
  QStringList m_ineffective;
};

}  // namespace sendrules
