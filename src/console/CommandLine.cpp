/*
 * Turns the program's arguments into an Invocation and runs the console commands without a window.
 * parseArguments first accepts a line made only of Qt's own window options. Otherwise it finds
 * exactly one command anywhere in the line, judges every other dash-word as an option of that
 * command, and counts the remaining words as the command's positional arguments. run() prints
 * help, version or the usage error itself. For the other commands it builds a QCoreApplication,
 * installs console prompts, checks the program folder for the commands that write there, and
 * dispatches to the runner. Runners print through out and err and return the process exit code.
 */
#include "console/CommandLine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "console/ConfigCheck.h"
#include "console/ConsoleLog.h"
#include "console/ConsoleOperator.h"
#include "console/QueueStatus.h"
#include "console/SendTest.h"
#include "console/Service.h"
#include "data/EException.h"
#include "data/TFDM.h"
#include "platform/Clock.h"
#include "report/Report.h"
#include "platform/AppPaths.h"
#include "platform/ConsoleAttach.h"
#include "platform/ServiceInstall.h"
#include "data/ConnectionString.h"
#include "sending/BatchProgress.h"
#include "sending/SendHistory.h"
#include "sending/TSender.h"
#include "settings/ProgramFolder.h"
#include "settings/Settings.h"

namespace console {

namespace {

// Writes raw UTF-8 bytes plus a newline, with no locale conversion. The flush after each line
// keeps stdout and stderr lines in order when both go to one terminal or log.
void print(FILE* stream, const QString& text) {
  const QByteArray bytes = text.toUtf8() + '\n';
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
  std::fflush(stream);
}
void out(const QString& text) { print(stdout, text); }
void err(const QString& text) { print(stderr, text); }

// Qt's own options for the window's application object, with one dash or two; those that
// take a value take it after "=" or as the next word.
struct QtOption {
  const char* name;
  bool takesValue;
};
// Names are stored without dashes. A takesValue option given without "=" consumes the following
// argument in parseArguments, whatever that argument looks like.
constexpr QtOption kQtOptions[] = {
    {"platform", true},   {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true},   {"qwindowtitle", true},  {"session", true},
    {"display", true},    {"name", true},               {"geometry", true},      {"style", true},
    {"stylesheet", true}, {"qmljsdebugger", true},      {"fontengine", true},    {"visual", true},
    {"ncols", true},      {"reverse", false},           {"widgetcount", false},  {"nograb", false},
    {"dograb", false},    {"sync", false},              {"cmap", false}};

// Returns null for anything without a leading dash and for a bare "-" or "--". Both "--platform=x"
// and "-platform" reduce to the name "platform", because section drops everything from the first
// "=".
const QtOption* qtOption(const QString& arg) {
  if (!arg.startsWith(u'-') || arg == QLatin1String("-") || arg == QLatin1String("--"))
    return nullptr;
  const QString name = arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1).section(u'=', 0, 0);
  for (const QtOption& o : kQtOptions)
    if (name == QLatin1String(o.name))
      return &o;
  return nullptr;
}

// Each row gives the long name, a short letter or 0, the command, the exact count of positional
// words, the allowed options as a comma list in which a trailing "=" marks a value, and the text
// naming the missing words in an error.
constexpr CommandSpec kCommands[] = {
    {"--help", 'h', Command::Help, 0, ""},
    {"--version", 'V', Command::Version, 0, ""},
    {"--service", 0, Command::Service, 0, ""},
    {"--check", 0, Command::Check, 0, ""},
    {"--status", 0, Command::Status, 0, ""},
    {"--send-test", 0, Command::SendTest, 2, "", "telefon numarası ve mesaj metni"},
    {"--init", 0, Command::Init, 0, "force"},
    {"--held", 0, Command::Held, 0, ""},
    {"--release", 0, Command::Release, 1, "", "bekletilen mesajın anahtarı (ID)"},
    {"--mark-sent", 0, Command::MarkSent, 1, "", "bekletilen mesajın anahtarı (ID)"},
    {"--report", 0, Command::Report, 0, "from=,to="},
    {"--install-service", 0, Command::InstallService, 0, ""},
    {"--uninstall-service", 0, Command::UninstallService, 0, ""},
};

// Matches the exact long name, or a two-character "-" plus the short letter. So "-h" finds Help,
// but "-hx" and "--h" find nothing.
const CommandSpec* commandIn(std::span<const CommandSpec> commands, const QString& arg) {
  for (const CommandSpec& c : commands)
    if (arg == QLatin1String(c.name) ||
        (c.shortName && arg.size() == 2 && arg[0] == u'-' && arg[1] == QLatin1Char(c.shortName)))
      return &c;
  return nullptr;
}

// The option's spec in the command's list: "" not allowed, "s" switch, "v" takes a value.
char optionKind(const CommandSpec& c, const QString& name) {
  // For Report's "from=,to=", the name "to" gives 'v', because the entry ends in "=" and matches
  // once that is chopped. For Init's "force", "force" gives 's'. An empty options string yields 0
  // for every name.
  for (const QString& o : QString::fromLatin1(c.options).split(u',', Qt::SkipEmptyParts)) {
    if (o == name)
      return 's';
    if (o.endsWith(u'=') && o.chopped(1) == name)
      return 'v';
  }
  return 0;
}

Invocation invalid(const QString& error) {
  Invocation inv;
  inv.command = Command::Invalid;
  inv.error = error;
  return inv;
}

// Commands other than --check find nothing to work with without the settings file; they must
// not create one with defaults either.
bool settingsFilePresent() {
  const QString file = settingsFilePath();
  if (QFileInfo(file).isFile())
    return true;
  err(QStringLiteral("HATA: ayarlar dosyası yok: ") + QDir::toNativeSeparators(file));
  return false;
}

// runChecks prints each line as it arrives through the callback and returns the number of failed
// checks. Any failure makes the exit code Failed.
int runCheck() {
  const int failures = runChecks([](const CheckLine& line) { out(checkLineText(line)); });
  out(failures == 0 ? QStringLiteral("Sonuç: hata yok.")
                    : QStringLiteral("Sonuç: %1 hata.").arg(failures));
  return failures == 0 ? exitcode::Ok : exitcode::Failed;
}

// The report as CSV on standard output. The period runs from --from to --to, both included;
// a missing end is today, a missing start is the end's day.
int runReport(const Invocation& inv) {
  if (!settingsFilePresent())
    return exitcode::Failed;
  const QDateTime now = Clock::now();
  // A --from or --to that does not parse was already refused in parseArguments, so parseDay gives
  // a valid date here. With neither option, the period is today alone.
  const QDate to = inv.options.contains(QStringLiteral("to")) ? parseDay(inv.options.value(QStringLiteral("to")))
                                                              : now.date();
  const QDate from = inv.options.contains(QStringLiteral("from"))
                         ? parseDay(inv.options.value(QStringLiteral("from")))
                         : to;
  TFDM dm;
  dm.readHeldSettings();
  QByteArray csv;
  try {
    // The index is ensured inside the try, so a database error there also ends as one error line
    // and Failed, with nothing written to stdout.
    report::ensureDateIndex(dm);
    const report::Report r =
        report::build(report::sourceOf(dm, now), report::periodFor(report::PeriodChoice::Range, now.date(), from, to));
    csv = report::toCsv(r);
  } catch (const std::exception& e) {
    err(QStringLiteral("HATA: ") + exceptionText(e));
    return exitcode::Failed;
  }
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);  // the CSV's CRLF as it is, not doubled
#endif
  // The CSV goes out in a single raw write rather than through out(), which would add a newline
  // after it.
  std::fwrite(csv.constData(), 1, static_cast<size_t>(csv.size()), stdout);
  std::fflush(stdout);
  return exitcode::Ok;
}

int runStatus() {
  if (!settingsFilePresent())
    return 1;
  TFDM dm;
  dm.setLookOnly(true);
  dm.readHeldSettings();
  try {
    const QDateTime now = Clock::now();
    // now is taken once and used for the counts, the lines and the batch record, so all three
    // describe the same moment.
    const QueueCounts counts = readQueueCounts(dm, providerOrNone(dm), now);
    for (const QString& line : queueStatusLines(dm, counts, now))
      out(line);
    // A long batch under way in this folder (the service's, or a window's) says how far it is,
    // and what it counted as held: its journal is busy while it sends.
    const std::optional<batchprogress::Record> batch = batchprogress::readRecord(batchprogress::recordPath(), now);
    if (batch)
      out(QStringLiteral("Gönderim sürüyor:          ") + batchprogress::text(batch->progress));
    // A batch record with a held count of 0 or more is used in place of the journal, which the
    // batch is busy with. A negative count, or no record, falls back to the journal, and only if
    // the journal's file exists.
    if (batch && batch->held >= 0) {
      out(QStringLiteral("Bekletilen (sonucu belirsiz): ") + QString::number(batch->held) +
          (batch->held > 0 ? QStringLiteral("  (liste: ulakhan --held)") : QString()));
    } else if (QFileInfo::exists(TSender::outboxPath())) {
      // Only a journal that is there: looking must not leave one behind.
      Outbox box(TSender::outboxPath());
      // The held count is restricted to the queue identified by this connection string, table and
      // key field.
      box.setQueue(Outbox::queueIdOf(dm.CurrentConnectionString, dm.SMSTable, dm.KeyField));
      const qsizetype held = box.held().size();
      out(QStringLiteral("Bekletilen (sonucu belirsiz): ") + QString::number(held) +
          (held > 0 ? QStringLiteral("  (liste: ulakhan --held)") : QString()));
    }
  } catch (const std::exception& e) {
    err(QStringLiteral("HATA: ") + exceptionText(e));
    return 1;
  }
  return 0;
}

// The file a first start leaves, complete, without a window: written beside the program under
// a temporary name and renamed into place, so a half-written file never stands there. An
// existing file is replaced only with --force, and kept as Ulakhan.Ini.bak.
int runInit(bool force) {
  const QString target = settingsFilePath();
  const QString shown = QDir::toNativeSeparators(target);
  if (QFileInfo::exists(target) && !force) {
    err(QStringLiteral("HATA: %1 zaten var; değiştirilmedi. Yerine varsayılanlarla yenisini yazmak "
                       "için: ulakhan --init --force (eskisi %2.bak olarak kalır)")
            .arg(shown, QFileInfo(target).fileName()));
    return exitcode::Failed;
  }
  // The temporary file sits in the target's folder, so the final rename stays within one
  // directory. A leftover from an earlier failed run is removed first.
  const QString temporary = QFileInfo(target).absolutePath() + QStringLiteral("/.Ulakhan.Ini.init");
  QFile::remove(temporary);
  try {
    ini::writeDefaults(temporary);
  } catch (const std::exception& e) {
    QFile::remove(temporary);
    err(QStringLiteral("HATA: ") + QString::fromUtf8(e.what()));
    return exitcode::Failed;
  }
  // The order is: the defaults are written fully, then the old file moves to .bak (any older
  // backup is deleted first), then the new file is renamed in. If moving to the backup fails, the
  // temporary file is deleted and the old settings stay as they were.
  if (QFileInfo::exists(target)) {
    const QString backup = target + QStringLiteral(".bak");
    QFile::remove(backup);
    if (!QFile::rename(target, backup)) {
      QFile::remove(temporary);
      err(QStringLiteral("HATA: %1, %2.bak olarak saklanamadı; değiştirilmedi").arg(shown, shown));
      return exitcode::Failed;
    }
    out(QStringLiteral("Eski ayarlar: ") + QDir::toNativeSeparators(backup));
  }
  // If this rename fails after the backup step, the old settings remain only under the .bak name.
  if (!QFile::rename(temporary, target)) {
    QFile::remove(temporary);
    err(QStringLiteral("HATA: %1 yazılamadı").arg(shown));
    return exitcode::Failed;
  }
  out(QStringLiteral("Ayarlar dosyası yazıldı, her ayar varsayılanıyla: ") + shown);
  out(QStringLiteral("Veritabanı bağlantısını ([Veritabani] ConnectionStr) ve sağlayıcı hesabını ([SMS]) "
                     "girin, sonra: ulakhan --check"));
  return exitcode::Ok;
}

// --held, --release KEY, --mark-sent KEY: the operator's decisions on messages whose outcome
// stayed unknown after their resend, as the window offers them.
int runHeld(Log& log, const Invocation& inv) {
  if (!settingsFilePresent())
    return exitcode::Failed;
  // The console operator, working with the log, stands in for the window as the party the sender
  // reports to.
  ConsoleOperator op(log);
  TFDM dm;
  dm.readHeldSettings();
  TSender sender(dm, op);
  try {
    if (inv.command == Command::Held) {
      const QList<TSender::HeldRow> held = sender.heldBack();
      // Each held message is one tab-separated line: key, phone, provider, local start time with
      // the resend count, then the text. A null text means the queue row no longer exists.
      for (const TSender::HeldRow& r : held)
        out(QStringLiteral("%1\t%2\t%3\t%4 (%5 kez yeniden gönderildi)\t%6")
                .arg(r.key, r.phone, r.provider,
                     r.started.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                .arg(r.resends)
                .arg(r.text.isNull() ? QStringLiteral("(satır artık yok)") : r.text));
      out(held.isEmpty() ? QStringLiteral("Bekletilen mesaj yok.")
                         : QStringLiteral("%1 mesaj bekletiliyor. Bir kez daha göndermek için: ulakhan "
                                          "--release ID; gönderilmiş saymak için: ulakhan --mark-sent ID")
                               .arg(held.size()));
      return exitcode::Ok;
    }
    // parseArguments admits Release and MarkSent only with exactly one word, so at(0) exists.
    const QString& key = inv.args.at(0);
    if (inv.command == Command::Release) {
      sender.releaseHeld(key);
      out(QStringLiteral("%1: bir sonraki gönderimde bir kez daha gönderilecek.").arg(key));
    } else {
      sender.markHeldSent(key);
      out(QStringLiteral("%1: gönderilmiş olarak işaretlendi, gönderilmedi.").arg(key));
    }
    return exitcode::Ok;
  } catch (const std::exception& e) {
    err(QStringLiteral("HATA: ") + exceptionText(e));
    return exitcode::Failed;
  }
}

// --install-service, --uninstall-service: the Windows service, registered by an administrator.
int runServiceRegistration(Command command) {
  const QString name = QString::fromLatin1(kWindowsServiceName);
  serviceinstall::Outcome outcome;
  if (command == Command::InstallService) {
    const QString dir = AppPaths::executableDir();
    serviceinstall::Registration r;
    r.name = name;
    r.displayName = QStringLiteral("Ulakhan SMS gönderimi");
    r.description = QStringLiteral(
        "Otelin SMS kuyruğunu tarar ve mesajları ayarlardaki sağlayıcıyla gönderir (ulakhan.exe --service). "
        "Ayarlar ve kayıtlar programın klasöründe: Ulakhan.Ini, Ulakhan.Outbox.db, Ulakhan.History.db, "
        "Actions\\Sms.log. "
        "Olaylar: Olay Görüntüleyicisi, Windows Günlükleri, Uygulama, kaynak Ulakhan.");
    r.program = QCoreApplication::applicationFilePath();
    r.arguments = QStringLiteral("--service");
    r.logFolder = dir + QStringLiteral("/Actions");
    const QString outbox = TSender::outboxPath();
    const QString history = SendHistory::defaultPath();
    // The list of files the service must be able to write: settings and their backup, the journal
    // and the history. The loop below adds database companions and lock files.
    r.dataFiles << settingsFilePath() << settingsFilePath() + QStringLiteral(".bak") << outbox << history;
    QStringList databases{outbox, history};
    {
      // An SQLite database beside the program is the service's to write as well.
      const settings::LookOnly lookOnly;
      try {
        const ConnectionSpec spec = mapConnectionString(ReadIniValue(settingsFilePath(), ini::ConnectionStr),
                                                        QStringList(), dir);
        // Only an SQLite file in the program's own folder is added. A database elsewhere or on a
        // server gets no entry, and a connection string that fails to read or map is skipped so
        // registration goes on.
        if (spec.driver == QLatin1String("QSQLITE") &&
            QFileInfo(spec.databaseName).absolutePath() == QDir::cleanPath(dir)) {
          r.dataFiles << spec.databaseName;
          databases << spec.databaseName;
        }
      } catch (const std::exception&) {
        // --check and the service say what is wrong with it.
      }
    }
    // For each database this adds its -wal, -shm and -journal companions, whether they exist yet
    // or not. It also adds any files matching "<name>.*.lock" that already exist in its folder.
    // For example, Ulakhan.Outbox.db gives Ulakhan.Outbox.db-wal and so on.
    for (const QString& db : databases) {
      for (const char* companion : {"-wal", "-shm", "-journal"})
        r.dataFiles << db + QLatin1String(companion);
      // The queue's lock file, where a window made it already.
      const QFileInfo file(db);
      for (const QFileInfo& lock : QDir(file.absolutePath()).entryInfoList({file.fileName() + QStringLiteral(".*.lock")}, QDir::Files))
        r.dataFiles << lock.absoluteFilePath();
    }
    outcome = serviceinstall::install(r);
  } else {
    // As long as systemd waits for the row under way.
    outcome = serviceinstall::uninstall(name, 150000);
  }
  // The registration's progress lines are printed even when it fails, before the error line.
  for (const QString& line : outcome.lines)
    out(line);
  if (!outcome.ok) {
    err(QStringLiteral("HATA: ") + outcome.error);
    return exitcode::Failed;
  }
  if (command == Command::InstallService)
    out(QStringLiteral("Başlatmak için: net start %1 (ayarları önce ulakhan.exe --check ile denetleyin)").arg(name));
  return exitcode::Ok;
}

}  // namespace

// Uses the program's own command table; the overload below accepts any table.
Invocation parseArguments(const QStringList& args) { return parseArguments(args, kCommands); }

Invocation parseArguments(const QStringList& args, std::span<const CommandSpec> commands) {
  const auto commandNamed = [commands](const QString& arg) { return commandIn(commands, arg); };
  Invocation inv;
  // No arguments returns the Invocation as constructed, the same result as a line of only Qt
  // options.
  if (args.isEmpty())
    return inv;

  // Only Qt's options (and their values): the window, as always.
  if (qtOption(args.first()) && !commandNamed(args.first())) {
    for (qsizetype i = 0; i < args.size(); ++i) {
      const QtOption* o = qtOption(args[i]);
      if (!o)
        return invalid(commandNamed(args[i]) ? QStringLiteral("%1 pencere seçenekleriyle birlikte verilmez").arg(args[i])
                                             : QStringLiteral("bilinmeyen argüman: ") + args[i]);
      // An option that takes a value and has no "=" consumes the next argument; running past the
      // end is an error.
      if (o->takesValue && !args[i].contains(u'=') && ++i >= args.size())
        return invalid(QStringLiteral("%1 bir değer ister").arg(args[i - 1]));
    }
    return inv;
  }

  // The command first: its options are judged by it, and may come before it.
  const CommandSpec* command = nullptr;
  // The first pass finds the command anywhere before "--", so options given before it are still
  // judged against that command.
  for (const QString& arg : args) {
    if (arg == QLatin1String("--"))
      break;
    // "--release=42" selects Release, which takes one word. "--check=x" is refused because Check
    // takes none. A "--to=x" that names no command falls through and is handled as an option in
    // the second pass.
    if (arg.startsWith(QLatin1String("--")) && arg.contains(u'=')) {
      // "--release=ID": a command's single word may follow it as an option's value would.
      if (const CommandSpec* c = commandNamed(arg.section(u'=', 0, 0))) {
        if (c->words != 1)
          return invalid(QStringLiteral("%1 bir değer almaz").arg(arg.section(u'=', 0, 0)));
        if (command)
          return invalid(QStringLiteral("yalnız bir komut verilir: %1, %2").arg(QLatin1String(command->name), arg));
        command = c;
        continue;
      }
    }
    if (const CommandSpec* c = commandNamed(arg)) {
      if (command)
        return invalid(QStringLiteral("yalnız bir komut verilir: %1, %2").arg(QLatin1String(command->name), arg));
      command = c;
    }
  }
  // With no command found, a leading dash-word is reported as an unknown option. A bare word gets
  // a hint when "--" plus that word names a command: "check" suggests --check.
  if (!command) {
    const QString& first = args.first();
    if (first.startsWith(u'-') && first != QLatin1String("-"))
      return invalid(QStringLiteral("bilinmeyen seçenek: ") + first);
    const CommandSpec* meant = commandNamed(QStringLiteral("--") + first);
    return invalid(QStringLiteral("bilinmeyen argüman: ") + first +
                   (meant ? QStringLiteral(" (şunu mu demek istediniz: %1)").arg(QLatin1String(meant->name)) : QString()));
  }

  QStringList words;
  bool onlyWords = false;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& arg = args[i];
    // After "--", a bare "-" or any word without a leading dash is a positional word.
    if (onlyWords || arg == QLatin1String("-") || !arg.startsWith(u'-')) {
      words << arg;
      continue;
    }
    if (arg == QLatin1String("--")) {
      onlyWords = true;
      continue;
    }
    // The command itself is skipped. Its "--name=value" form adds the value as a positional word,
    // which is how "--release=42" supplies Release's key.
    if (commandNamed(arg))
      continue;
    if (arg.contains(u'=') && commandNamed(arg.section(u'=', 0, 0))) {
      words << arg.section(u'=', 1);
      continue;
    }
    const qsizetype eq = arg.indexOf(u'=');
    // The name is the text after two dashes, up to any "=". A single-dash argument is cut the same
    // way, but its kind stays 0, so it is refused. "--to=x" gives name "to" and value "x".
    const QString name = arg.mid(2, eq < 0 ? -1 : eq - 2);
    const char kind = arg.startsWith(QLatin1String("--")) ? optionKind(*command, name) : 0;
    if (!kind)
      return invalid(QStringLiteral("%1 için bilinmeyen seçenek: %2").arg(QLatin1String(command->name), arg));
    // A repeated option is refused even when it is a switch, so "--force --force" fails.
    if (inv.options.contains(name))
      return invalid(QStringLiteral("--%1 iki kez verildi").arg(name));
    if (kind == 's' && eq >= 0)
      return invalid(QStringLiteral("--%1 bir değer almaz").arg(name));
    QString value;
    if (kind == 'v') {
      // As getopt does: "--name=value", or the next word, whatever it looks like.
      if (eq >= 0)
        value = arg.mid(eq + 1);
      else if (i + 1 < args.size())
        value = args[++i];
      else
        return invalid(QStringLiteral("--%1 bir değer ister").arg(name));
    }
    inv.options.insert(name, value);
  }
  // The word count must match exactly. --send-test with one word reports the missing words' text,
  // and --status with any word lists the extra words.
  if (words.size() != command->words) {
    if (command->words == 0)
      return invalid(QStringLiteral("%1 başka argüman almaz: %2").arg(QLatin1String(command->name), words.join(u' ')));
    return invalid(QStringLiteral("%1 için %2 gerekir")
                       .arg(QLatin1String(command->name),
                            QString::fromUtf8(command->wordsText ? command->wordsText : "argüman")));
  }
  inv.command = command->command;
  inv.args = words;
  // Report's dates are checked here, so a bad --from or --to ends as a usage error rather than a
  // failure after the database is opened.
  if (inv.command == Command::Report) {
    for (const char* name : {"from", "to"}) {
      const QString key = QLatin1String(name);
      if (inv.options.contains(key) && !parseDay(inv.options.value(key)).isValid())
        return invalid(QStringLiteral("--%1 için geçersiz tarih: \"%2\" (gg.aa.yyyy ya da yyyy-aa-gg)")
                           .arg(key, inv.options.value(key)));
    }
  }
  return inv;
}

// Tries zero-padded day.month.year, then unpadded day.month.year, then year-month-day, all on the
// trimmed text. The first valid result wins; if none is valid, an invalid QDate is returned.
QDate parseDay(const QString& text) {
  const QString t = text.trimmed();
  for (const char* format : {"dd.MM.yyyy", "d.M.yyyy", "yyyy-MM-dd"}) {
    const QDate d = QDate::fromString(t, QLatin1String(format));
    if (d.isValid())
      return d;
  }
  return QDate();
}

QString versionText() {
  return QStringLiteral("Ulakhan %1 (Qt %2)").arg(QStringLiteral(ULAKHAN_VERSION), QString::fromLatin1(qVersion()));
}

QString usageText() {
  return QStringLiteral(
      "Kullanım: ulakhan [KOMUT]\n"
      "Komut verilmezse pencere açılır. Ayarlar programın klasöründeki Ulakhan.Ini dosyasındadır.\n"
      "\n"
      "  --service               Pencere olmadan gönderir: kuyruğu ayarlardaki aralıkla tarar,\n"
      "                          otomatik görevleri çalıştırır, teslim durumlarını sorar. Her olay\n"
      "                          standart hataya bir satırdır (zaman, düzey, metin; systemd\n"
      "                          günlüğüne düzeyiyle). SIGTERM, SIGHUP ya da Ctrl+C işlenen satır\n"
      "                          bitince durdurur. Ekran gerekmez.\n"
      "  --check                 Ayarları, veritabanı bağlantısını, tabloları, sütunları ve\n"
      "                          görünümleri, veritabanına ve gönderim kaydına yazılabildiğini,\n"
      "                          sağlayıcı seçimini ve adresini denetler; her denetim bir satır,\n"
      "                          yanlışın yanında düzeltilecek ayar. SMS göndermez, hiçbir şeyi\n"
      "                          değiştirmez (ayarlar dosyasını da).\n"
      "  --send-test TEL METİN   Ayarlardaki sağlayıcıyla tek bir mesaj gönderir (gönderimdeki gibi)\n"
      "                          ve sağlayıcının yanıtını yazar. Kuyruğa dokunmaz.\n"
      "  --status                Gönderilmemiş mesajlar, bugün gönderilenler (tarih sütununa göre),\n"
      "                          bugünkü ret yanıtları, en eski gönderilmemiş mesajın yaşı.\n"
      "  --report [--from TARİH] [--to TARİH]\n"
      "                          Gün gün ve mesaj türüne göre rapor, CSV olarak standart çıkışa\n"
      "                          (UTF-8, \";\" ayraçlı; Excel açar): kuyruğa alınan, gönderilen,\n"
      "                          iletilen, ret, bekleyen, SMS parça sayısı. TARİH gg.aa.yyyy ya da\n"
      "                          yyyy-aa-gg; --to verilmezse bugün, --from verilmezse --to günü.\n"
      "  --init [--force]        Her ayarı varsayılanıyla içeren bir Ulakhan.Ini yazar (yalnız\n"
      "                          sahibi okur). Var olan dosyaya --force olmadan dokunmaz; --force\n"
      "                          ile eskisi Ulakhan.Ini.bak olur.\n"
      "  --held                  Sonucu bilinmeyen ve bir kez yeniden gönderildikten sonra da\n"
      "                          sonucu bilinmeyen, bu yüzden bekletilen mesajlar (kendiliğinden\n"
      "                          bir daha gönderilmezler; kayıtları gönderilmemiş kalır).\n"
      "  --release ID            Bekletilen mesaj bir sonraki gönderimde bir kez daha gönderilir.\n"
      "  --mark-sent ID          Bekletilen mesaj gönderilmeden, gönderilmiş olarak işaretlenir\n"
      "                          (durum, tarih ve LOG satırı gönderimdeki gibi).\n"
      "  --install-service       Windows: programı \"Ulakhan\" hizmeti olarak kurar (otomatik başlar,\n"
      "                          hata olursa yeniden başlatılır, olaylar Olay Günlüğüne). Yönetici\n"
      "                          yetkisi ister; programın klasörünü yalnız yöneticiler\n"
      "                          değiştirebilmelidir.\n"
      "  --uninstall-service     Windows: hizmeti durdurur (işlenen satır bitince) ve kaldırır;\n"
      "                          ayarlar ve kayıtlar kalır. Yönetici yetkisi ister.\n"
      "  -h, --help              Bu metin.\n"
      "  -V, --version           Sürüm.\n"
      "\n"
      "Çıkış kodu: 0 başarılı; 1 başarısız (--check: en az bir FAIL satırı; --service:\n"
      "veritabanına ulaşılamadı, yeniden başlatılabilir; --install-service, --uninstall-service:\n"
      "yönetici yetkisi yok ya da kurulamadı); 2 --service: bu ayarlarla gönderim yapılamaz (önce\n"
      "ayarları düzeltin, ulakhan --check; hizmet yeniden başlatılmaz); 64 komut satırı yanlış.");
}

// Help, Version and Invalid end before any application object exists. Window is not a console
// command, so reaching here with it counts as a usage error.
int run(const Invocation& inv, int& argc, char** argv) {
  useParentConsole();
  switch (inv.command) {
    case Command::Help:
      out(usageText());
      return exitcode::Ok;
    case Command::Version:
      out(versionText());
      return exitcode::Ok;
    case Command::Invalid:
      err(QStringLiteral("ulakhan: ") + inv.error);
      err(QStringLiteral("Kullanım için: ulakhan --help"));
      return exitcode::Usage;
    case Command::Window:
      return exitcode::Usage;
    default:
      break;
  }
  // Registration needs only a core application: no log, no prompts and no folder check.
  if (inv.command == Command::InstallService || inv.command == Command::UninstallService) {
    QCoreApplication app(argc, argv);
    return runServiceRegistration(inv.command);
  }
  QCoreApplication app(argc, argv);
  Log log;
  // Boxes the core would show (a settings file that cannot be written) go to the error stream.
  ConsolePrompts boxes(log);
  prompts::install(&boxes);
  // What writes beside the program (settings, journal, send log) says once, in one line, that
  // it cannot; the commands that only look write nothing there.
  bool folderUnwritable = false;
  switch (inv.command) {
    case Command::Service:
    case Command::SendTest:
    case Command::Init:
    case Command::Held:
    case Command::Release:
    case Command::MarkSent:
      // Only Init acts on the result, failing without writing. The other commands go on, and the
      // folder's state has already been reported once.
      folderUnwritable = settings::reportProgramFolder();
      break;
    default:
      break;
  }
  if (inv.command == Command::Service) {
    prompts::install(nullptr);
    // The service returns directly and skips the dispatch below, with the console prompts already
    // removed.
    return runService(log);
  }
  int rc = exitcode::Failed;
  switch (inv.command) {
    case Command::Check:
      rc = runCheck();
      break;
    case Command::Status: {
      // The LookOnly guard lives until the end of this case, covering the whole command.
      const settings::LookOnly lookOnly;
      rc = runStatus();
      break;
    }
    case Command::SendTest: {
      // Read again from the application, which has them as the system gave them (on Windows in
      // UTF-16, whatever the console's code page).
      const Invocation again = parseArguments(QCoreApplication::arguments().mid(1));
      const QStringList& args = again.command == Command::SendTest ? again.args : inv.args;
      const settings::LookOnly lookOnly;
      rc = settingsFilePresent() ? sendTest(args.at(0), args.at(1), &out) : exitcode::Failed;
      break;
    }
    case Command::Init:
      // An unwritable folder, already reported, makes Init fail before it creates a temporary
      // file.
      rc = folderUnwritable ? exitcode::Failed : runInit(inv.options.contains(QStringLiteral("force")));
      break;
    case Command::Held:
    case Command::Release:
    case Command::MarkSent:
      rc = runHeld(log, inv);
      break;
    case Command::Report: {
      const settings::LookOnly lookOnly;
      rc = runReport(inv);
      break;
    }
    default:
      break;
  }
  prompts::install(nullptr);
  return rc;
}

}  // namespace console
