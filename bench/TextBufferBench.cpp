// The terminal's display queue and review text: bursts appended, the front cut away.
#include "diagnostics/clsStringBuilder.h"

#include <QString>
#include <benchmark/benchmark.h>

using namespace zerl;

namespace {

// A queue in steady state: a received burst appended, the first 1000 characters drawn and cut,
// as every 10 ms tick does. state.range(0) is the characters left queued.
void BM_QueueAppendAndCutFront(benchmark::State &state) {
  clsStringBuilder b;
  const QString burst(1000, QLatin1Char('x'));
  b.Append(QString(int(state.range(0)), QLatin1Char('y')));
  for (auto _ : state) {
    b.Append(burst);
    benchmark::DoNotOptimize(b.ToStringLeft(1000));
    b.Remove(1, 1000);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
  state.counters["capacity_MiB"] = double(b.Capacity()) / 1048576.0;
}
BENCHMARK(BM_QueueAppendAndCutFront)->Arg(0)->Arg(16000)->Arg(128000);

// Appending one character at a time up to n characters: the growth is amortised.
void BM_AppendCharsFromEmpty(benchmark::State &state) {
  const QString one(QLatin1Char('c'));
  for (auto _ : state) {
    clsStringBuilder b;
    for (int64_t i = 0; i < state.range(0); ++i) b.Append(one);
    benchmark::DoNotOptimize(b.Length());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AppendCharsFromEmpty)->Arg(10000)->Arg(1000000)->Arg(4000000);

// The review buffer's trim: at the limit, cut 8000 characters and mark the cut.
void BM_ReviewTrim(benchmark::State &state) {
  clsStringBuilder b;
  const qint32 limit = qint32(state.range(0));
  b.Append(QString(limit - 1, QLatin1Char('r')));
  const QString chunk(100, QLatin1Char('s'));
  for (auto _ : state) {
    b.Append(chunk);
    if (b.Length() >= limit) {
      b.Remove(1, 8000);
      b.Overwrite(1, u"**********");
    }
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_ReviewTrim)->Arg(32000)->Arg(128000);

} // namespace

BENCHMARK_MAIN();
