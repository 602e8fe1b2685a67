#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>
#include <deque>
#include <ostream>

// Test failures and messages show texts as text.
inline std::ostream& operator<<(std::ostream& os, const QString& s) { return os << '"' << s.toStdString() << '"'; }

#include "platform/Prompts.h"

// Every test works in its own temporary folder, which stands in for the executable's folder
// (settings file, send log, relative database files). Restored when the object goes.
class ScopedExeDir {
 public:
  ScopedExeDir();
  ~ScopedExeDir();
  QString path() const { return m_dir.path(); }
  QString file(const QString& name) const { return m_dir.filePath(name); }

 private:
  QTemporaryDir m_dir;
};

// Records every box the core asks for and answers questions from a queue (No when empty).
// Installed for its lifetime.
class RecordingPrompts final : public Prompts {
 public:
  RecordingPrompts();
  ~RecordingPrompts() override;
  void showMessage(const QString& text) override { messages << text; }
  void showError(const QString& text) override { errors << text; }
  bool askYesNo(const QString& question) override;

  QStringList messages;
  QStringList errors;
  QStringList questions;
  std::deque<bool> answers;
};

// A folder holding the C library's Turkish locale, tr_TR.UTF-8, generated once per test process
// with localedef (Debian's locales package): for LOCPATH, so a test can run something in the
// locale of a Turkish machine without it being installed. Empty, with why in *why, when it
// cannot be had here. POSIX only.
QString turkishLocaleDir(QString* why = nullptr);

// Reads a whole file as UTF-8 text (empty when missing).
QString readTextFile(const QString& path);
// Reads a whole file as it is on disk (empty when missing).
QByteArray readFileBytes(const QString& path);
void writeTextFile(const QString& path, const QByteArray& bytes);

// Runs the statements, in one transaction, on a connection of its own to the SQLite file, as
// the hotel system (or a second copy of the program) does; fails the test on an error.
void runAsOtherProgram(const QString& dbFile, const QStringList& statements);
// The rows of one statement on an SQLite file of the program's own (journal, send history), on
// a connection opened for it and closed after, exclusive as the program opens those files.
QList<QVariantList> rowsOfFile(const QString& dbFile, const QString& sql);

// Runs one statement with values bound in order on db; fails the test, naming the statement,
// when it cannot be prepared or run.
void execOrFail(const QSqlDatabase& db, const QString& text, const QVariantList& binds = {});
