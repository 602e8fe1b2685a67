#pragma once
#include <functional>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

// Small routines that serve the rest of the program.

// Appends text as one entry of section "Liste" in <exe folder>/Actions/<name> ("/" in name
// become "."; the folder part of name is dropped). The key is the local date and time, " (",
// a number from 10 to 98, ")". Never raises; a failed write is lost.
// A new log file is readable by the program's user only. A log that has reached the size
// limit is rotated first: it becomes <name>.1, an older .1 becomes .2 and so on; the oldest
// beyond the kept number goes.
void WriteActionLog(const QString& fileName, const QString& text);

struct ActionLogRotation {
  qint64 maxBytes = 4 * 1024 * 1024;
  int keep = 3;  // rotated files kept beside the current one
};
// Tests and benchmarks set smaller limits; the program keeps the defaults.
void setActionLogRotation(const ActionLogRotation& rotation);

// Posts body (UTF-8, "text/xml; charset=UTF-8") to url and returns the reply body. Logs the
// request to "Sms.log" first, with every occurrence of each non-empty secret (the password
// in each form it takes in the body) replaced by a fixed run of asterisks that does not tell
// its length. Raises HttpError on transport failure, time-out or a status outside 2xx.
QString XmlPost(const QString& url, const QString& body, const QStringList& secrets);

// text with every occurrence of each non-empty secret replaced by the mask.
QString maskSecrets(QString text, const QStringList& secrets);
inline constexpr char kSecretMask[] = "********";

// Replaces the Turkish letters by ASCII letters, in the fixed order of twelve passes.
QString ClearTRChars(const QString& text);

// The date of dt as 'mm.dd.yyyy', single quotes included, whatever the locale says.
QString SQLDateText(const QDateTime& dt);

// Opens path in the system text editor without waiting. When no editor could be started
// (or the system's opener found none for the file), failed runs later, on the event loop.
void OpenInNotepad(const QString& path, std::function<void()> failed = {});

// The question box (Yes, No, Cancel); true only on Yes.
bool AskYesNo(const QString& question);

// The text the standard error box shows: a full stop is appended unless the text already
// ends in one or in a character whose code is at most that of the full stop.
QString errorBoxText(const QString& message);

// Where the SQL text proper starts: past blanks, "-- ..." line comments and "/* ... */"
// block comments (an unclosed one runs to the end). text.size() when there is nothing else.
int skipSqlBlanksAndComments(const QString& text);

// The system's short date and long time format of dt, as the status bar and the log show it
// (on Windows the formats of the user's regional settings). Another locale only for tests.
QString dateTimeText(const QDateTime& dt, const QLocale& locale = QLocale::system());
QString longTimeText(const QDateTime& dt, const QLocale& locale = QLocale::system());
