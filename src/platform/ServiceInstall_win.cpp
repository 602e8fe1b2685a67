/*
 * Registers the program as a Windows service and removes it again, reporting each step as a line
 * of an Outcome. install first requires an elevated token, then walks the program's folder
 * (codePaths), reads each path's owner and access list (readSecurity) and refuses when
 * untrustedWriters finds anyone beyond the administrators, the system, TrustedInstaller and the
 * service's own SID. Only then does registerService create or update the service, apply its extra
 * settings through configure, register the Event Log source and grant the service's SID rights
 * with grant. Any failure returns at once with the error and the lines gathered so far. uninstall
 * stops the service, waits for it, deletes it and its Event Log source.
 */
#include <windows.h>
// after windows.h
#include <aclapi.h>
#include <sddl.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <string>

#include "platform/EventLog.h"
#include "platform/ServiceInstall.h"
#include "platform/ServiceStatus.h"

namespace serviceinstall {

namespace {

// wide gives native separators and is meant for paths. plain keeps the text as it is, for names,
// arguments and SIDs.
std::wstring wide(const QString& s) { return QDir::toNativeSeparators(s).toStdWString(); }
std::wstring plain(const QString& s) { return s.toStdWString(); }

// The system allocates the message buffer, which is freed here with LocalFree. The code is always
// appended, so a code the system has no text for still reads as the fallback text followed by "
// (5)".
QString systemText(DWORD code) {
  wchar_t* text = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                 nullptr, code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  QString s = text ? QString::fromWCharArray(text).trimmed() : QString();
  LocalFree(text);
  return (s.isEmpty() ? QStringLiteral("Windows hata kodu") : s) + QStringLiteral(" (%1)").arg(code);
}

// what is the verb of the refused action, either installing or removing.
QString notAdministrator(const QString& what) {
  return QStringLiteral("Windows hizmetini %1 için yönetici yetkisi gerekir. Komut istemini sağ "
                        "tıklayıp \"Yönetici olarak çalıştır\" ile açın ve komutu yeniden verin.")
      .arg(what);
}

// Owns one service-manager handle and closes it on destruction. It cannot be copied, so each
// handle is closed exactly once; h may be assigned directly when it still holds null, as
// registerService does after CreateServiceW fails.
struct Handle {
  SC_HANDLE h = nullptr;
  explicit Handle(SC_HANDLE v) : h(v) {}
  ~Handle() {
    if (h)
      CloseServiceHandle(h);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  explicit operator bool() const { return h != nullptr; }
};

// Returns an empty string for a null SID or a failed conversion; untrustedWriters skips an empty
// owner.
QString sidText(PSID sid) {
  wchar_t* text = nullptr;
  if (!sid || !ConvertSidToStringSidW(sid, &text))
    return QString();
  const QString s = QString::fromWCharArray(text);
  LocalFree(text);
  return s;
}

// Shows a SID as DOMAIN\name, or as the name alone when the domain comes back empty. It falls back
// to the SID text itself when the string cannot be parsed or the lookup fails, for example for an
// account that no longer exists or a name longer than the 256-character buffers.
QString accountName(const QString& sidString) {
  PSID sid = nullptr;
  if (!ConvertStringSidToSidW(plain(sidString).c_str(), &sid))
    return sidString;
  wchar_t name[256], domain[256];
  DWORD nameLength = 256, domainLength = 256;
  SID_NAME_USE use;
  QString shown = sidString;
  if (LookupAccountSidW(nullptr, sid, name, &nameLength, domain, &domainLength, &use))
    shown = (domainLength ? QString::fromWCharArray(domain) + u'\\' : QString()) + QString::fromWCharArray(name);
  LocalFree(sid);
  return shown;
}

// The owner and access list of a file or folder, as untrustedWriters weighs them.
bool readSecurity(const QString& path, Security* out, DWORD* error) {
  // owner and dacl point into sd, so both are copied into out before sd is freed at the end. On
  // failure only *error is written.
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  const DWORD rc = GetNamedSecurityInfoW(wide(path).c_str(), SE_FILE_OBJECT,
                                         OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                                         nullptr, &dacl, nullptr, &sd);
  if (rc != ERROR_SUCCESS) {
    *error = rc;
    return false;
  }
  out->ownerSid = sidText(owner);
  // A null DACL means no list at all; untrustedWriters then counts Everyone as a writer.
  out->hasDacl = dacl != nullptr;
  if (dacl) {
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
      void* ace = nullptr;
      if (!GetAce(dacl, i, &ace))
        continue;
      const auto* header = static_cast<ACE_HEADER*>(ace);
      if (header->AceType != ACCESS_ALLOWED_ACE_TYPE && header->AceType != ACCESS_DENIED_ACE_TYPE)
        continue;  // object and callback entries: not used on files
      // Denied entries are read through the allowed layout as well: both share the header, Mask
      // and SidStart, and allow records which of the two it was.
      const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
      AccessEntry e;
      e.allow = header->AceType == ACCESS_ALLOWED_ACE_TYPE;
      e.inheritOnly = (header->AceFlags & INHERIT_ONLY_ACE) != 0;
      e.mask = allowed->Mask;
      e.sid = sidText(const_cast<DWORD*>(&allowed->SidStart));
      out->entries << e;
    }
  }
  LocalFree(sd);
  return true;
}

// The program's folder, its folders and the files that hold code or say where code is loaded
// from: whoever may change one of them runs code as the service.
QStringList codePaths(const QString& folder) {
  // The folder itself comes first. The walk descends into every subfolder, including hidden and
  // system entries, but skips the Actions folder and everything under it, since the service writes
  // there. For example, C:/P holding Actions/x.log, a.dll, readme.txt and Data.CONF gives [C:/P,
  // C:/P/a.dll, C:/P/Data.CONF]: suffixes are compared in lower case.
  QStringList paths{folder};
  QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  const QString logs = QDir::cleanPath(folder + QStringLiteral("/Actions"));
  while (it.hasNext()) {
    const QString path = it.next();
    if (path == logs || path.startsWith(logs + u'/'))
      continue;
    const QFileInfo info = it.fileInfo();
    const QString suffix = info.suffix().toLower();
    if (info.isDir() || suffix == QLatin1String("exe") || suffix == QLatin1String("dll") ||
        suffix == QLatin1String("conf"))
      paths << path;
  }
  return paths;
}

// Reads the current DACL, merges one GRANT_ACCESS entry for sid into it with SetEntriesInAclW and
// writes the result back, so every existing entry stays. old points into sd, so sd is freed only
// after the new list has been written. On any failure, error becomes the native path followed by
// the system's text.
bool grant(const QString& path, DWORD rights, DWORD inheritance, PSID sid, QString* error) {
  PACL old = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  std::wstring p = wide(path);
  DWORD rc = GetNamedSecurityInfoW(p.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &old,
                                   nullptr, &sd);
  if (rc == ERROR_SUCCESS) {
    EXPLICIT_ACCESSW ea = {};
    ea.grfAccessPermissions = rights;
    ea.grfAccessMode = GRANT_ACCESS;
    ea.grfInheritance = inheritance;
    ea.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    ea.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    ea.Trustee.ptstrName = static_cast<LPWSTR>(sid);
    PACL updated = nullptr;
    rc = SetEntriesInAclW(1, &ea, old, &updated);
    if (rc == ERROR_SUCCESS) {
      rc = SetNamedSecurityInfoW(p.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, updated,
                                 nullptr);
      LocalFree(updated);
    }
    LocalFree(sd);
  }
  if (rc != ERROR_SUCCESS)
    *error = QDir::toNativeSeparators(path) + QStringLiteral(": ") + systemText(rc);
  return rc == ERROR_SUCCESS;
}

// A setting of the service that this Windows does not know (an older one) is said, not fatal.
bool configure(SC_HANDLE service, DWORD level, void* info, const QString& what, Outcome& o) {
  // Only on the three "not known here" errors is a warning line added and true returned, so
  // registration continues. Any other error ends registration, because each caller returns when
  // this is false.
  if (ChangeServiceConfig2W(service, level, info))
    return true;
  const DWORD rc = GetLastError();
  if (rc == ERROR_INVALID_LEVEL || rc == ERROR_INVALID_PARAMETER || rc == ERROR_CALL_NOT_IMPLEMENTED) {
    o.lines << QStringLiteral("Uyarı: %1 bu Windows'ta ayarlanamadı: %2").arg(what, systemText(rc));
    return true;
  }
  o.error = QStringLiteral("%1 ayarlanamadı: %2").arg(what, systemText(rc));
  return false;
}

}  // namespace

// Builds the Administrators SID and asks whether the current token is a member. A failed check
// counts as not elevated.
bool elevated() {
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID admins = nullptr;
  if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                &admins))
    return false;
  BOOL member = FALSE;
  // In a filtered (not elevated) token the group is there for denying only: not a member.
  if (!CheckTokenMembership(nullptr, admins, &member))
    member = FALSE;
  FreeSid(admins);
  return member != FALSE;
}

QStringList unsafeCodePaths(const QString& folder, const QString& serviceName) {
  // The service's own SID counts as trusted here, because registerService itself grants that SID
  // rights on the program's folder, and a second install would otherwise refuse its own work.
  const QString ownSid = serviceSid(serviceName);
  QStringList unsafe;
  for (const QString& path : codePaths(folder)) {
    Security security;
    DWORD rc = 0;
    if (!readSecurity(path, &security, &rc)) {
      // A path whose rights cannot be read is listed as unsafe too, with the system's error in
      // place of the accounts.
      unsafe << QStringLiteral("%1 (erişim hakları okunamadı: %2)").arg(QDir::toNativeSeparators(path), systemText(rc));
    } else {
      QStringList who;
      for (const QString& sid : untrustedWriters(security, {ownSid}))
        who << accountName(sid);
      if (!who.isEmpty())
        unsafe << QStringLiteral("%1 (%2)").arg(QDir::toNativeSeparators(path), who.join(QStringLiteral(", ")));
    }
    // The limit is checked after each addition, so at most five paths are listed; seven unsafe
    // files give the first five found.
    if (unsafe.size() >= 5)
      break;
  }
  return unsafe;
}

Outcome install(const Registration& r) {
  Outcome o;
  if (!elevated()) {
    o.error = notAdministrator(QStringLiteral("kurmak"));
    return o;
  }
  // The service runs this folder's code: only the administrators and the system may change it.
  const QStringList unsafe = unsafeCodePaths(QFileInfo(r.program).absolutePath(), r.name);
  if (!unsafe.isEmpty()) {
    o.error = QStringLiteral("Hizmet kurulmadı: programın klasörünü yöneticilerden başkaları da değiştirebiliyor; "
                             "bu klasördeki program hizmet olarak çalışırsa onlar da hizmetin haklarıyla kod "
                             "çalıştırabilir. Değiştirilebilen: %1. Programı yalnız yöneticilerin yazabildiği bir "
                             "klasöre kurun (bilgisayar için kurulum: Program Files altı) ve komutu oradan verin.")
                  .arg(unsafe.join(QStringLiteral("; ")));
    return o;
  }
  return registerService(r);
}

// registerService does no elevation check of its own: an access-denied reply from the service
// manager is turned into the administrator message instead.
Outcome registerService(const Registration& r) {
  Outcome o;
  const QString folder = QFileInfo(r.program).absolutePath();
  const QString ownSid = serviceSid(r.name);
  Handle scm(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT | SC_MANAGER_CREATE_SERVICE));
  if (!scm) {
    const DWORD rc = GetLastError();
    o.error = rc == ERROR_ACCESS_DENIED ? notAdministrator(QStringLiteral("kurmak"))
                                        : QStringLiteral("Hizmet yöneticisine bağlanılamadı: ") + systemText(rc);
    return o;
  }
  const std::wstring name = plain(r.name);
  const std::wstring display = plain(r.displayName);
  // The program path is quoted so that spaces in it do not split the command line, e.g.
  // "C:\Program Files\X\x.exe" --service.
  const std::wstring command = L"\"" + wide(r.program) + L"\" " + plain(r.arguments);
  // The virtual account NT SERVICE\<name> is given with an empty password, as CreateServiceW and
  // ChangeServiceConfigW are called here.
  const std::wstring account = L"NT SERVICE\\" + name;
  Handle service(CreateServiceW(scm.h, name.c_str(), display.c_str(), SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, command.c_str(), nullptr, nullptr, nullptr,
                                account.c_str(), L""));
  if (service) {
    o.lines << QStringLiteral("Hizmet kuruldu: %1 (\"%2\")").arg(r.name, r.displayName);
  } else if (GetLastError() == ERROR_SERVICE_EXISTS) {
    service.h = OpenServiceW(scm.h, name.c_str(), SERVICE_ALL_ACCESS);
    if (!service || !ChangeServiceConfigW(service.h, SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START,
                                          SERVICE_ERROR_NORMAL, command.c_str(), nullptr, nullptr, nullptr,
                                          account.c_str(), L"", display.c_str())) {
      o.error = QStringLiteral("Var olan hizmet güncellenemedi: ") + systemText(GetLastError());
      return o;
    }
    o.lines << QStringLiteral("Var olan hizmet güncellendi: %1").arg(r.name);
  } else {
    o.error = QStringLiteral("Hizmet kurulamadı: ") + systemText(GetLastError());
    return o;
  }
  o.lines << QStringLiteral("Komut: ") + QString::fromStdWString(command);
  o.lines << QStringLiteral("Başlangıç: otomatik; hesap: ") + QString::fromStdWString(account);

  std::wstring description = plain(r.description);
  SERVICE_DESCRIPTIONW sd = {description.data()};
  if (!configure(service.h, SERVICE_CONFIG_DESCRIPTION, &sd, QStringLiteral("Açıklama"), o))
    return o;

  // One restart action per entry of kRestartDelaysMs, in that order. The failure count is reset
  // after kFailureResetSeconds.
  SC_ACTION actions[std::size(servicestatus::kRestartDelaysMs)];
  for (std::size_t i = 0; i < std::size(actions); ++i)
    actions[i] = {SC_ACTION_RESTART, servicestatus::kRestartDelaysMs[i]};
  SERVICE_FAILURE_ACTIONSW failure = {};
  failure.dwResetPeriod = servicestatus::kFailureResetSeconds;
  failure.cActions = DWORD(std::size(actions));
  failure.lpsaActions = actions;
  if (!configure(service.h, SERVICE_CONFIG_FAILURE_ACTIONS, &failure, QStringLiteral("Kurtarma (yeniden başlatma)"), o))
    return o;
  // Off: a stop with an exit code (2 or 64: the settings or the command line) is no failure to
  // restart after; the database out of reach ends the process unreported instead.
  SERVICE_FAILURE_ACTIONS_FLAG flag = {FALSE};
  if (!configure(service.h, SERVICE_CONFIG_FAILURE_ACTIONS_FLAG, &flag, QStringLiteral("Kurtarma bayrağı"), o))
    return o;
  o.lines << QStringLiteral("Kurtarma: hata olursa 5 sn, 10 sn, 60 sn sonra yeniden başlatılır; ayar ya da komut "
                            "satırı hatasında (çıkış kodu 2, 64) başlatılmaz.");
  SERVICE_PRESHUTDOWN_INFO preshutdown = {servicestatus::kPreshutdownTimeoutMs};
  if (!configure(service.h, SERVICE_CONFIG_PRESHUTDOWN_INFO, &preshutdown, QStringLiteral("Kapanış bekleme süresi"), o))
    return o;
  // An unrestricted service SID puts ownSid into the service's token, which is what makes the
  // rights granted to it below take effect.
  SERVICE_SID_INFO sidInfo = {SERVICE_SID_TYPE_UNRESTRICTED};
  if (!configure(service.h, SERVICE_CONFIG_SERVICE_SID_INFO, &sidInfo, QStringLiteral("Hizmet kimliği"), o))
    return o;
  // Change notification is every process's; everything else (impersonation among it) is dropped.
  wchar_t privileges[] = L"SeChangeNotifyPrivilege\0";
  SERVICE_REQUIRED_PRIVILEGES_INFOW required = {privileges};
  if (!configure(service.h, SERVICE_CONFIG_REQUIRED_PRIVILEGES_INFO, &required, QStringLiteral("Hizmet ayrıcalıkları"), o))
    return o;

  QString error;
  if (!EventLog::registerSource(r.name, QDir::toNativeSeparators(r.program), &error)) {
    o.error = QStringLiteral("Olay günlüğü kaynağı kaydedilemedi: ") + error;
    return o;
  }
  o.lines << QStringLiteral("Olay günlüğü: Uygulama, kaynak \"%1\"").arg(r.name);

  // Its data: files beside the program that it creates (SQLite's companions, the settings
  // file's replacement) and the existing ones; not the program's code.
  PSID sid = nullptr;
  // The SID is freed with LocalFree only after every grant below has used it.
  if (!ConvertStringSidToSidW(plain(ownSid).c_str(), &sid)) {
    o.error = QStringLiteral("Hizmet hesabının kimliği çözülemedi: ") + systemText(GetLastError());
    return o;
  }
  // On the program's folder the service may read and execute, and add files and subfolders; with
  // NO_INHERITANCE this entry does not reach the folder's existing files or its code.
  bool granted = grant(folder, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE | FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY,
                       NO_INHERITANCE, sid, &error);
  if (granted && !r.logFolder.isEmpty()) {
    // The folder is made first so there is something to grant on; if it still does not exist,
    // grant fails and registration stops with that error.
    QDir().mkpath(r.logFolder);
    // Inheritance to subfolders and files lets whatever the service creates in the log folder
    // carry the same rights.
    granted = grant(r.logFolder, FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE,
                    SUB_CONTAINERS_AND_OBJECTS_INHERIT, sid, &error);
  }
  // Stops at the first failed grant. Files that do not exist yet are skipped; the service may
  // create them later through the folder's add-file right.
  for (const QString& file : r.dataFiles) {
    if (!granted)
      break;
    if (QFileInfo::exists(file))
      granted = grant(file, FILE_GENERIC_READ | FILE_GENERIC_WRITE | DELETE, NO_INHERITANCE, sid, &error);
  }
  LocalFree(sid);
  if (!granted) {
    o.error = QStringLiteral("Hizmet hesabına yazma hakkı verilemedi: ") + error;
    return o;
  }
  o.lines << QStringLiteral("Yazma hakkı (%1): ayarlar, gönderim kaydı, Actions klasörü ve programın klasöründe "
                            "yeni dosya; programın kendi dosyaları değil.")
                 .arg(QString::fromStdWString(account));
  o.ok = true;
  return o;
}

// Elevation is checked first. The service is opened with only the stop, query and delete rights
// this function uses.
Outcome uninstall(const QString& name, int stopWaitMs) {
  Outcome o;
  if (!elevated()) {
    o.error = notAdministrator(QStringLiteral("kaldırmak"));
    return o;
  }
  Handle scm(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!scm) {
    const DWORD rc = GetLastError();
    o.error = rc == ERROR_ACCESS_DENIED ? notAdministrator(QStringLiteral("kaldırmak"))
                                        : QStringLiteral("Hizmet yöneticisine bağlanılamadı: ") + systemText(rc);
    return o;
  }
  Handle service(OpenServiceW(scm.h, plain(name).c_str(), SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE));
  if (!service) {
    const DWORD rc = GetLastError();
    // A service that is not installed counts as success. Its Event Log source is still removed,
    // and any error from that removal is ignored.
    if (rc == ERROR_SERVICE_DOES_NOT_EXIST) {
      o.ok = true;
      o.lines << QStringLiteral("%1 hizmeti kurulu değil; kaldırılacak bir şey yok.").arg(name);
      QString ignored;
      EventLog::unregisterSource(name, &ignored);
      return o;
    }
    o.error = rc == ERROR_ACCESS_DENIED ? notAdministrator(QStringLiteral("kaldırmak"))
                                        : QStringLiteral("Hizmet açılamadı: ") + systemText(rc);
    return o;
  }
  SERVICE_STATUS status = {};
  // When the state cannot be queried, no stop is attempted and deletion goes ahead.
  if (QueryServiceStatus(service.h, &status) && status.dwCurrentState != SERVICE_STOPPED) {
    o.lines << QStringLiteral("Hizmet durduruluyor (işlenen satır bitince durur)...");
    // A service already stop-pending gets no second stop request.
    if (status.dwCurrentState != SERVICE_STOP_PENDING)
      ControlService(service.h, SERVICE_CONTROL_STOP, &status);
    // Polls every 250 ms until the service reports stopped or the wait is used up. With stopWaitMs
    // 10000 that is at most 40 checks; with 0 there is no poll at all.
    for (int waited = 0; waited < stopWaitMs; waited += 250) {
      if (!QueryServiceStatus(service.h, &status) || status.dwCurrentState == SERVICE_STOPPED)
        break;
      Sleep(250);
    }
    if (status.dwCurrentState != SERVICE_STOPPED)
      o.lines << QStringLiteral("Uyarı: hizmet %1 sn içinde durmadı; durduğunda silinecek.").arg(stopWaitMs / 1000);
  }
  // ERROR_SERVICE_MARKED_FOR_DELETE counts as success, since the service is already set to be
  // deleted, as it is when it is still running at this point.
  if (!DeleteService(service.h) && GetLastError() != ERROR_SERVICE_MARKED_FOR_DELETE) {
    o.error = QStringLiteral("Hizmet silinemedi: ") + systemText(GetLastError());
    return o;
  }
  o.lines << QStringLiteral("Hizmet kaldırıldı: %1").arg(name);
  QString error;
  // Failing to remove the Event Log source is only a warning; ok still becomes true.
  if (!EventLog::unregisterSource(name, &error))
    o.lines << QStringLiteral("Uyarı: olay günlüğü kaynağı silinemedi: ") + error;
  o.ok = true;
  return o;
}

}  // namespace serviceinstall
