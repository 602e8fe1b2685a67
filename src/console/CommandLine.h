#pragma once
#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>
#include <span>

namespace console {

enum class Command {
  Window, Help, Version, Service, Check, Status, SendTest, Init, Held, Release, MarkSent, Report,
  InstallService, UninstallService, Invalid
};

// The process's exit statuses.
namespace exitcode {
constexpr int Ok = 0;
constexpr int Failed = 1;    // the command did not succeed (a FAIL line, database out of reach, no administrator)
constexpr int Unusable = 2;  // --service: these settings make sending impossible
constexpr int Usage = 64;    // EX_USAGE: the command line itself is wrong; nothing was started
}  // namespace exitcode

struct Invocation {
  Command command = Command::Window;
  QStringList args;                // the command's own words (--send-test: phone, text)
  QMap<QString, QString> options;  // its options by long name, without dashes; "" for a switch
  QString error;                   // Command::Invalid: what is wrong
};

// One row of the command table: a new command is one more row.
struct CommandSpec {
  const char* name;     // its long form, dashes included ("--send-test")
  char shortName;       // "-V": 'V'; 0 for none
  Command command;
  int words;            // how many words follow it (--send-test: phone and text)
  const char* options;  // comma-separated long names; "name=" takes a value ("from=,to=,force")
  const char* wordsText = nullptr;  // what the words are, for the usage error ("kaydın anahtarı")
};

// The command the program's arguments (without the program's name) ask for, GNU style: long
// options, "--name=value" or "--name value" where an option takes a value, "-h" and "-V", "--"
// before words that start with a dash. No arguments, or only Qt's own options for the window
// (-platform xcb, -style=fusion, ...), open the window. Anything else that is not known (an
// unknown option, a stray word, a word too many or too few) is Command::Invalid, decided
// before anything touches a display.
Invocation parseArguments(const QStringList& args);
// The same against another table (tests).
Invocation parseArguments(const QStringList& args, std::span<const CommandSpec> commands);

// Runs a console command (anything but Command::Window): makes a core application object,
// no widgets, and needs no display. Returns the process exit status (exitcode).
int run(const Invocation& invocation, int& argc, char** argv);

// A day as the command line gives it: dd.mm.yyyy (also d.m.yyyy) or yyyy-mm-dd. Invalid
// when it is neither or names no day.
QDate parseDay(const QString& text);

QString usageText();
QString versionText();

}  // namespace console
