#pragma once
#include <QString>

// The text an operator reads for an error. A library's or a database's own message (English,
// terse: "no such table: SMS", "database is locked") goes inside a Turkish sentence that says
// what failed and what to do, with the original after "Ayrıntı:" for the log and support.
// The program's own Turkish texts pass unchanged, and so does a text already wrapped.
// databaseError: the text came from a database error, so an English text no rule knows still
// gets a general sentence.
QString operatorErrorText(const QString& raw, bool databaseError = false);

// The line that joins a sentence and the original text.
inline constexpr const char16_t* kErrorDetail = u"\n\nAyrıntı: ";
