#pragma once
#include <QString>

// The program keeps its settings file, its outbox journal and its send log beside itself. A
// folder it cannot write (installed under Program Files for an ordinary user, a read-only
// disk) would lose every setting the program writes and stop every send: that is said once
// at start, naming the folder, instead of once per missing key.
namespace settings {

// Empty when this process can create files in folder (default: the executable's) and write
// its settings file there; otherwise the one message that says so, in Turkish. Found by
// trying (a file created and removed at once; the settings file opened for writing, not
// changed): the rights as the system applies them to this process, whoever it runs as.
QString programFolderProblem(const QString& folder = QString());

// Shows programFolderProblem() in the standard error box of the current prompts (a log line
// for the console), if any, and returns whether it did. From then on a missing key's default
// that cannot be written into that folder's settings file is used without a box of its own.
bool reportProgramFolder();

// Whether the settings file at path lies in a folder already reported as unwritable.
bool folderReportedFor(const QString& path);

// Forgets what reportProgramFolder() reported (for tests).
void resetProgramFolderReport();

}  // namespace settings
