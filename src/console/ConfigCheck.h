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

// What the settings file alone tells: the provider account, the provider choice (and the
// template of the XML post), the scan interval. dm holds the settings read once at start
// (readHeldSettings); the interval and the provider's per-message keys are read here.
struct SettingsReview {
  QList<CheckLine> lines;
  sendrules::SendProvider provider = sendrules::SendProvider::None;
  int intervalSeconds = -1;  // -1: not a usable number
  bool failed() const;
};
SettingsReview reviewSettings(const TFDM& dm);

// Every check of --check, in order, each line handed to report as soon as it is known: the
// settings file, reviewSettings, the database connection, the jobs, queue, update and LOG
// tables with the configured columns, the provider's addresses (a TCP connect and for https
// the TLS handshake, no request). Changes nothing in the database and sends nothing. A missing
// settings file is reported, not created. Returns the number of failures.
int runChecks(const std::function<void(const CheckLine&)>& report, int connectTimeoutMs = 10000);

}  // namespace console
