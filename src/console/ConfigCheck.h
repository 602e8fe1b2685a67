#pragma once
#include <QList>
#include <QString>
#include <functional>

#include "sending/SendRules.h"
#include "settings/Settings.h"

class TFDM;

namespace console {

enum class Verdict { Ok, Warn, Fail };

// One finding of the configuration check: what was looked at, what was found and, when
// something is wrong, the setting that puts it right.
struct CheckLine {
  Verdict verdict = Verdict::Ok;
  QString subject;
  QString detail;
  QString setting;  // "[Section] Key", or empty when no setting helps
};

// "OK    subject: detail", with "  → ayar: [Section] Key" after a warning or failure.
QString checkLineText(const CheckLine& line);

// "[Section] Key" of a catalogue entry.
QString settingName(const IniKey& key);

// The provider's name as the operator knows it ("FastApi", "HTTP POST (form)", ...).
QString providerLabel(sendrules::SendProvider provider);

// The gateway the send pass picks with dm's held settings, or None where the pass would
// refuse the value.
sendrules::SendProvider providerOrNone(const TFDM& dm);

// An address the provider is reached at, and the setting that changes it.
struct ProviderAddress {
  QString role;  // "gönderim", "durum sorgusu"
  QString url;
  QString setting;
};

// What the settings file alone tells: the provider account, the provider choice (and the
// template of the XML post), the provider's addresses (present, http(s), not a placeholder
// under .invalid), the scan interval. dm holds the settings read once at start
// (readHeldSettings); the interval and the provider's per-message keys are read here.
struct SettingsReview {
  QList<CheckLine> lines;
  sendrules::SendProvider provider = sendrules::SendProvider::None;
  int intervalSeconds = -1;  // -1: not a usable number
  QList<ProviderAddress> addresses;  // the well-formed ones, for a connection test
  bool failed() const;
};
SettingsReview reviewSettings(const TFDM& dm);

using Put = std::function<void(const CheckLine&)>;

// What the database and the program's folder tell, on dm's open connection: the jobs, queue,
// update and LOG tables with the configured columns; whether the send pass could mark a sent
// row (this user may write the SQLite file and its folder, and the pass's own write
// statements compile; on SQL Server runWriteStatements runs them, changing no row); the views
// the program creates (missing is a warning unless an active job reads one); the outbox
// journal's folder and file writable by this user. Nothing is written. Returns the failures.
int reviewDatabase(TFDM& dm, sendrules::SendProvider provider, bool runWriteStatements, const Put& put);

// Every check of --check, in order, each line handed to report as soon as it is known: the
// settings file, reviewSettings, the database connection, reviewDatabase, the provider's
// addresses (a TCP connect and for https the TLS handshake, no request). Changes nothing: the
// settings file is only read (missing keys are not written), an SQLite database is opened
// read-only with its journal mode as it is, nothing is sent. A missing settings file is
// reported, not created. Returns the number of failures.
int runChecks(const Put& report, int connectTimeoutMs = 10000);

}  // namespace console
