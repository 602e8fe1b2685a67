#include "console/CommandLine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

#include "console/ConfigCheck.h"
#include "console/ConsoleLog.h"
#include "console/ConsoleOperator.h"
#include "console/QueueStatus.h"
#include "console/SendTest.h"
#include "console/Service.h"
#include "data/EException.h"
#include "data/TFDM.h"
#include "platform/Clock.h"
#include "platform/ConsoleAttach.h"

namespace console {

namespace {

void print(FILE* stream, const QString& text) {
  const QByteArray bytes = text.toUtf8() + '\n';
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
  std::fflush(stream);
}
void out(const QString& text) { print(stdout, text); }
void err(const QString& text) { print(stderr, text); }

// Options the window's application object takes (with one dash or two, "=value" or not).
bool isQtOption(const QString& arg) {
  static const QStringList names{
      QStringLiteral("platform"), QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
      QStringLiteral("plugin"), QStringLiteral("qwindowgeometry"), QStringLiteral("qwindowicon"),
      QStringLiteral("qwindowtitle"), QStringLiteral("reverse"), QStringLiteral("session"),
      QStringLiteral("display"), QStringLiteral("name"), QStringLiteral("geometry"),
      QStringLiteral("style"), QStringLiteral("stylesheet"), QStringLiteral("widgetcount"),
      QStringLiteral("qmljsdebugger"), QStringLiteral("nograb"), QStringLiteral("dograb"),
      QStringLiteral("sync"), QStringLiteral("visual"), QStringLiteral("ncols"), QStringLiteral("cmap"),
      QStringLiteral("fontengine")};
  QString name = arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1);
  name = name.section(u'=', 0, 0);
  return names.contains(name);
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

int runCheck() {
  const int failures = runChecks([](const CheckLine& line) { out(checkLineText(line)); });
  out(failures == 0 ? QStringLiteral("Sonuç: hata yok.")
                    : QStringLiteral("Sonuç: %1 hata.").arg(failures));
  return failures == 0 ? 0 : 1;
}

int runStatus() {
  if (!settingsFilePresent())
    return 1;
  TFDM dm;
  dm.readHeldSettings();
  try {
    const QDateTime now = Clock::now();
    const QueueCounts counts = readQueueCounts(dm, providerOrNone(dm), now);
    for (const QString& line : queueStatusLines(dm, counts, now))
      out(line);
  } catch (const std::exception& e) {
    err(QStringLiteral("HATA: ") + exceptionText(e));
    return 1;
  }
  return 0;
}

}  // namespace

Invocation parseArguments(const QStringList& args) {
  Invocation inv;
  if (args.isEmpty())
    return inv;
  const QString first = args.first();
  const QStringList rest = args.mid(1);
  struct Known {
    const char* name;
    Command command;
    int argCount;
  };
  static const Known known[] = {{"--help", Command::Help, 0},        {"-h", Command::Help, 0},
                                {"--version", Command::Version, 0},  {"--service", Command::Service, 0},
                                {"--check", Command::Check, 0},      {"--status", Command::Status, 0},
                                {"--send-test", Command::SendTest, 2}};
  for (const Known& k : known) {
    if (first != QLatin1String(k.name))
      continue;
    if (rest.size() != k.argCount) {
      inv.command = Command::Invalid;
      inv.error = k.argCount == 0
                      ? QStringLiteral("%1 başka argüman almaz: %2").arg(first, rest.join(u' '))
                      : QStringLiteral("%1 için telefon numarası ve mesaj metni gerekir").arg(first);
      return inv;
    }
    inv.command = k.command;
    inv.args = rest;
    return inv;
  }
  if (first.startsWith(u'-') && !isQtOption(first)) {
    inv.command = Command::Invalid;
    inv.error = QStringLiteral("bilinmeyen seçenek: ") + first;
  }
  return inv;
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
      "                          standart hataya bir satırdır (zaman, düzey, metin). SIGTERM ya da\n"
      "                          Ctrl+C işlenen satır bitince durdurur. Ekran gerekmez.\n"
      "  --check                 Ayarları, veritabanı bağlantısını, tabloları ve sütunları,\n"
      "                          sağlayıcı seçimini ve adresini denetler; her denetim bir satır,\n"
      "                          yanlışın yanında düzeltilecek ayar. SMS göndermez, veritabanında\n"
      "                          bir şey değiştirmez.\n"
      "  --send-test TEL METİN   Ayarlardaki sağlayıcıyla tek bir mesaj gönderir (gönderimdeki gibi)\n"
      "                          ve sağlayıcının yanıtını yazar. Kuyruğa dokunmaz.\n"
      "  --status                Gönderilmemiş mesajlar, bugün gönderilenler (tarih sütununa göre),\n"
      "                          bugünkü ret yanıtları, en eski gönderilmemiş mesajın yaşı.\n"
      "  --help                  Bu metin.\n"
      "  --version               Sürüm.\n"
      "\n"
      "Çıkış kodu: 0 başarılı, 1 başarısız (--check: en az bir FAIL satırı).\n"
      "--service: 0 istenerek durdu; 1 veritabanına ulaşılamadı (yeniden başlatılabilir);\n"
      "2 bu ayarlarla gönderim yapılamaz (önce ayarları düzeltin).");
}

int run(const Invocation& inv, int& argc, char** argv) {
  useParentConsole();
  switch (inv.command) {
    case Command::Help:
      out(usageText());
      return 0;
    case Command::Version:
      out(versionText());
      return 0;
    case Command::Invalid:
      err(QStringLiteral("ulakhan: ") + inv.error);
      err(QStringLiteral("Kullanım için: ulakhan --help"));
      return 1;
    case Command::Window:
      return 1;
    default:
      break;
  }
  QCoreApplication app(argc, argv);
  Log log;
  if (inv.command == Command::Service)
    return runService(log);
  // Boxes the core would show (a settings file that cannot be written) go to the error stream.
  ConsolePrompts boxes(log);
  prompts::install(&boxes);
  int rc = 1;
  switch (inv.command) {
    case Command::Check:
      rc = runCheck();
      break;
    case Command::Status:
      rc = runStatus();
      break;
    case Command::SendTest: {
      // Read again from the application, which has them as the system gave them (on Windows in
      // UTF-16, whatever the console's code page).
      const Invocation again = parseArguments(QCoreApplication::arguments().mid(1));
      const QStringList& args = again.command == Command::SendTest ? again.args : inv.args;
      rc = settingsFilePresent() ? sendTest(args.at(0), args.at(1), &out) : 1;
      break;
    }
    default:
      break;
  }
  prompts::install(nullptr);
  return rc;
}

}  // namespace console
