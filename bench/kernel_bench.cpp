// Nanoseconds per call of the exponential and logarithm routines that the
// law may use, on 256 independent arguments a pass, so that the processor
// overlaps calls as it does in a pair scalar: expl and logl, the C library's
// kernels behind them and the inline x87 logarithm and exponential, each far
// from 1 and, for the logarithm, next to 1, where the kernel takes fyl2xp1.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/mathkernels.h"

namespace {

using orv::Extended;

enum Which { LibraryExp, KernelExp, LibraryLog, KernelLog, InlineLog, InlineExp };

// 256 arguments in [lo, hi).
std::vector<Extended> Arguments(Extended lo, Extended hi) {
  std::vector<Extended> xs(256);
  for (size_t i = 0; i < xs.size(); ++i) xs[i] = lo + (hi - lo) * Extended(i) / Extended(xs.size());
  return xs;
}

orv::MathRoutines Kernels() {
  const std::optional<orv::MathRoutines> k = orv::WrapperFreeRoutines();
  return k ? *k : orv::LibraryRoutines();
}

void BM_Routine(benchmark::State& state) {
  const auto which = static_cast<Which>(state.range(0));
  const bool nearOne = state.range(1) != 0;
  const bool exp = which == LibraryExp || which == KernelExp || which == InlineExp;
  const std::vector<Extended> xs = exp       ? Arguments(-40, 40)
                                   : nearOne ? Arguments(0.75L, 1.25L)
                                             : Arguments(1.5L, 40);
  const orv::MathRoutines kernels = Kernels();
  const orv::UnaryRoutine f = which == LibraryExp   ? orv::LibraryRoutines().exp
                              : which == KernelExp  ? kernels.exp
                              : which == LibraryLog ? orv::LibraryRoutines().log
                                                    : kernels.log;
  std::vector<Extended> ys(xs.size());
  for (auto _ : state) {
    if (which == InlineLog) {
      for (size_t i = 0; i < xs.size(); ++i) ys[i] = orv::X87Log(xs[i]);
    } else if (which == InlineExp) {
      for (size_t i = 0; i < xs.size(); ++i) ys[i] = orv::X87Exp(xs[i]);
    } else {
      for (size_t i = 0; i < xs.size(); ++i) ys[i] = f(xs[i]);
    }
    benchmark::DoNotOptimize(ys.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(xs.size()));
  state.counters["per_call"] = benchmark::Counter(
      static_cast<double>(state.iterations() * xs.size()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
}

}  // namespace

// routine: 0 expl, 1 the exponential kernel, 2 logl, 3 the logarithm kernel,
// 4 the inline x87 logarithm, 5 the inline x87 exponential; near1: arguments in [0.75, 1.25).
BENCHMARK(BM_Routine)
    ->ArgNames({"routine", "near1"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({5, 0})
    ->Args({2, 0})
    ->Args({3, 0})
    ->Args({4, 0})
    ->Args({2, 1})
    ->Args({3, 1})
    ->Args({4, 1});

BENCHMARK_MAIN();
