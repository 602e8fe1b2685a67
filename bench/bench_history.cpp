// What the send history costs a sent message: recording it (in memory) and its share of the
// write that follows, 200 messages a write as in a long batch at pace 0; and a delivery state
// recorded and written the same way. Reported: microseconds of CPU per message, the process's
// (the write runs on the history's own thread).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <ctime>

#include "sending/SendHistory.h"
#include "support/TestEnv.h"

namespace {

double processCpuUs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

SendHistory::Sent message(int i, const QDateTime& queued) {
  SendHistory::Sent s;
  s.key = QString::number(100000 + i);
  s.phone = QStringLiteral("90532%1").arg(i, 7, 10, QLatin1Char('0'));
  s.kind = QStringLiteral("KAMPANYA");
  s.provider = QStringLiteral("FastApi");
  s.queued = queued.addSecs(i / 10);
  s.day = queued.date();
  s.operatorId = QString::number(5000000 + i);
  s.answer = QStringLiteral("0|") + *s.operatorId;
  s.parts = 1;
  return s;
}

void BM_RecordSentAndWrite(benchmark::State& state) {
  ScopedExeDir dir;
  SendHistory h(SendHistory::defaultPath());
  h.setQueue(QStringLiteral("bench"));
  const int perWrite = int(state.range(0));
  const QDateTime queued = QDateTime::currentDateTime().addSecs(-3600);
  int n = 0;
  double cpu = 0;
  for (auto _ : state) {
    const double c0 = processCpuUs();
    h.beginPass();
    for (int i = 0; i < perWrite; ++i)
      h.recordSent(message(n++, queued));
    h.flush();
    cpu += processCpuUs() - c0;
  }
  state.counters["cpu_us_message"] = cpu / double(n);
  state.SetItemsProcessed(n);
}
BENCHMARK(BM_RecordSentAndWrite)->Arg(1)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_RecordDeliveryAndWrite(benchmark::State& state) {
  ScopedExeDir dir;
  SendHistory h(SendHistory::defaultPath());
  h.setQueue(QStringLiteral("bench"));
  const QDateTime queued = QDateTime::currentDateTime().addSecs(-3600);
  constexpr int kMessages = 20000;
  h.beginPass();
  for (int i = 0; i < kMessages; ++i) {
    h.recordSent(message(i, queued));
    if (i % 1000 == 999)
      h.flush();
  }
  int n = 0;
  double cpu = 0;
  for (auto _ : state) {
    const double c0 = processCpuUs();
    for (int i = 0; i < 200; ++i, ++n)
      h.recordDelivery(QString::number(100000 + n % kMessages), QString::number(5000000 + n % kMessages),
                       QStringLiteral("1"));
    h.flush();
    cpu += processCpuUs() - c0;
  }
  state.counters["cpu_us_message"] = cpu / double(n);
}
BENCHMARK(BM_RecordDeliveryAndWrite)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
