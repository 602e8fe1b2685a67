// ReadIniValue of one key in a settings file as a hotel has it after some use: every key of
// the catalogue plus a 1 KB XML template. Each call opens, reads and scans the whole file.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "settings/Settings.h"

namespace {

QString makeSettingsFile(const QTemporaryDir& dir) {
  const QString path = dir.filePath("Ulakhan.Ini");
  QString templ = ini::MesajSablon.defaultText();
  while (templ.size() < 1024)
    templ += QStringLiteral("<not>Bilgilendirme mesajı, ayrıntı için otele başvurunuz.</not>");
  for (const IniKey* k : ini::catalogue()) {
    const QString value = k == &ini::MesajSablon ? templ : k->defaultText();
    WriteIniValue(path, *k, value.isEmpty() ? QStringLiteral("ornek") : value);
  }
  return path;
}

void BM_ReadIniValue(benchmark::State& state, const IniKey& key) {
  QTemporaryDir dir;
  const QString path = makeSettingsFile(dir);
  for (auto _ : state)
    benchmark::DoNotOptimize(ReadIniValue(path, key));
  QFile f(path);
  state.counters["file_bytes"] = double(f.size());
}

// First key of the file, and one near its end behind the template.
BENCHMARK_CAPTURE(BM_ReadIniValue, first_key, ini::SmsTableName);
BENCHMARK_CAPTURE(BM_ReadIniValue, key_after_template, ini::TaramaOtomatikAktif);
BENCHMARK_CAPTURE(BM_ReadIniValue, template_itself, ini::MesajSablon);

}  // namespace

BENCHMARK_MAIN();
