#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

// Registering the program as a Windows service, and taking it out again. Needs an
// administrator; elsewhere (other systems) both refuse. Texts are Turkish, for the console.
namespace serviceinstall {

struct Registration {
  QString name;         // the service's name ("Ulakhan"); also its Event Log source
  QString displayName;
  QString description;
  QString program;      // the executable's absolute path
  QString arguments;    // after the program on the service's command line ("--service")
  // Files the service writes beside the program (settings, journal, an SQLite database and
  // their companions): existing ones get the service's write right.
  QStringList dataFiles;
  QString logFolder;    // the send log's folder, made when missing, writable by the service
};

struct Outcome {
  bool ok = false;
  QStringList lines;  // what was done, one line each
  QString error;      // why it was refused or failed
};

// The process runs with an administrator's full (elevated) rights.
bool elevated();

// Creates the service, or brings an existing one up to this registration: automatic start,
// the virtual account NT SERVICE\<name> with no privilege but change notification, recovery
// by restarts (servicestatus), no recovery after a stop with an exit code, the preshutdown
// time, the Event Log source, and the service's write rights on its data. Refused when the
// program's folder or code can be changed by anyone but the administrators and the system.
Outcome install(const Registration& r);
// Its two parts. The program's folder, its folders and the files that hold code (or say where
// code is loaded from) that someone but the administrators, the system and the service itself
// may change, each with who ("C:\\...\\Qt6Core.dll (HOTEL\\resepsiyon)"); at most five.
QStringList unsafeCodePaths(const QString& folder, const QString& serviceName);
// The registration alone, without the folder's check (install does both).
Outcome registerService(const Registration& r);
// Stops the service (waiting up to stopWaitMs for the row under way), deletes it and its Event
// Log source. The data beside the program stays.
Outcome uninstall(const QString& name, int stopWaitMs);

// The security identifier of the virtual account "NT SERVICE\<name>": S-1-5-80 followed by
// the SHA-1 of the name in capitals (UTF-16LE) as five 32-bit numbers.
QString serviceSid(const QString& name);

// One entry of a file's or folder's access list.
struct AccessEntry {
  QString sid;
  uint32_t mask = 0;
  bool allow = true;
  bool inheritOnly = false;  // applies to what is created inside, not to the object itself
};
struct Security {
  QString ownerSid;
  bool hasDacl = true;  // no list at all: everyone may do anything
  QList<AccessEntry> entries;
};

// The accounts (as SIDs) other than the system, the administrators, TrustedInstaller and
// those in alsoTrusted that may change the object: write or append data, add files or
// folders, delete it or what it holds, change its rights or owner, or that own it (an owner
// may always rewrite the rights). Deny entries are not weighed: they can only make a refusal
// needless, never a write possible.
QStringList untrustedWriters(const Security& security, const QStringList& alsoTrusted = {});

}  // namespace serviceinstall
