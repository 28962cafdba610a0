// Steps per second of the plain step and of the fast step, on 100 present
// taons of a jittered 5 x 5 x 4 lattice (no pair closer than 0.8 times the
// spacing, none beyond the range where the law overflows), for three
// parameter sets and two spacings: the denser cloud has fewer shape terms
// that vanish.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/global.h"
#include "core/lawfast.h"
#include "core/run.h"

namespace {

using orv::Extended;
using orv::GlobalState;

enum Params { EqualGroups = 0, DifferentGroups = 1, ExpPart = 2 };

GlobalState Cloud(int params, Extended spacing) {
  GlobalState s;
  const Extended groups[3][6] = {{1, 1, 2, 3, 4, 5},
                                 {0.5L, 1.2L, 1.8L, 3.3L, 4.4L, 2.5L},
                                 {1.5L, 0.9L, 2.2L, 2.7L, 3.6L, 3.5L}};
  for (int g = 1; g <= 3; ++g) {
    const Extended* values = groups[params == DifferentGroups ? g - 1 : 0];
    for (int letter = 0; letter < 6; ++letter) s.RunParameters.Group(g, letter) = values[letter];
  }
  s.RunParameters.dt = 0.001L;
  uint64_t seed = 12345;
  auto jitter = [&seed] {  // uniform in [-0.1, 0.1)
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    return 0.2L * static_cast<Extended>(seed >> 11) / static_cast<Extended>(uint64_t{1} << 53) -
           0.1L;
  };
  for (int i = 1; i <= orv::MaxTaons; ++i) {
    const int c = i - 1;
    s.TaonPresent[i] = 1;
    s.TaonX[i] = s.NextX[i] = s.ViewX[i] = spacing * ((c % 5) + jitter());
    s.TaonY[i] = s.NextY[i] = s.ViewY[i] = spacing * (((c / 5) % 5) + jitter());
    s.TaonZ[i] = s.NextZ[i] = s.ViewZ[i] = spacing * ((c / 25) + jitter());
  }
  return s;
}

orv::RunSwitches SwitchesFor(int params) {
  orv::RunSwitches sw;
  sw.law.ExpPartOn = params == ExpPart;
  return sw;
}

// Every iteration steps a fresh copy of the cloud, so that all measure the
// same work.
void BM_TranscribedStep(benchmark::State& state) {
  const GlobalState cloud = Cloud(static_cast<int>(state.range(0)), state.range(1) / 10.0L);
  const orv::RunSwitches sw = SwitchesFor(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    GlobalState s = cloud;
    orv::TranscribedStep(s, sw);
    benchmark::DoNotOptimize(s.NextX[1]);
  }
  state.counters["steps/s"] = benchmark::Counter(state.iterations(), benchmark::Counter::kIsRate);
}

void BM_FastStep(benchmark::State& state) {
  const GlobalState cloud = Cloud(static_cast<int>(state.range(0)), state.range(1) / 10.0L);
  const orv::RunSwitches sw = SwitchesFor(static_cast<int>(state.range(0)));
  const int threads = static_cast<int>(state.range(2));
  for (auto _ : state) {
    GlobalState s = cloud;
    orv::Step(s, sw, threads);
    benchmark::DoNotOptimize(s.NextX[1]);
  }
  state.counters["steps/s"] = benchmark::Counter(state.iterations(), benchmark::Counter::kIsRate);
}

}  // namespace

// Arguments: params 0 = A..G = 1, 1, 2, 3, 4, 5 in every group, 1 = three
// different groups, 2 = the exponential part on (it acts beyond r = G = 5,
// which only the wider cloud reaches); spacing in tenths; threads, 0 = one per
// core.
BENCHMARK(BM_TranscribedStep)
    ->ArgNames({"params", "spacing"})
    ->ArgsProduct({{0, 1, 2}, {5, 10}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_FastStep)
    ->ArgNames({"params", "spacing", "threads"})
    ->ArgsProduct({{0, 1, 2}, {5, 10}, {1, 2, 4, 8, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
