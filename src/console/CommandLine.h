#pragma once
#include <QString>
#include <QStringList>

namespace console {

enum class Command { Window, Help, Version, Service, Check, Status, SendTest, Invalid };

struct Invocation {
  Command command = Command::Window;
  QStringList args;  // the command's own arguments (--send-test: phone, text)
  QString error;     // Command::Invalid: what is wrong
};

// The command the program's arguments (without the program's name) ask for. No arguments,
// or Qt's own options for the window (-platform, -style, ...), open the window as before.
Invocation parseArguments(const QStringList& args);

// Runs a console command (anything but Command::Window): makes a core application object,
// no widgets, and needs no display. Returns the process exit code.
int run(const Invocation& invocation, int& argc, char** argv);

QString usageText();
QString versionText();

}  // namespace console
