// Nanoseconds per call of the correctly rounded exp and ln against the C
// library's expl and logl and the inline x87 forms X87Exp and X87Log, in
// throughput (256 independent arguments a pass, which the processor overlaps
// as in a pair scalar) and in latency (each argument waits for the result
// before it, as in a chain of dependent powers).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/math/exp_log.h"
#include "core/math/fast.h"
#include "core/mathkernels.h"

namespace {

using orv::Extended;

// Correct calls CorrectExp/CorrectLog, Inline their inline forms.
enum Which { Correct, Inline, Library, X87 };
enum Range { ExpLaw, LogLaw, LogNearOne };

Extended Call(Which which, Range range, Extended x) {
  if (range == ExpLaw) {
    return which == Correct   ? orv::CorrectExp(x)
           : which == Inline  ? orv::math::CorrectExpInline(x)
           : which == Library ? expl(x)
                              : orv::X87Exp(x);
  }
  return which == Correct   ? orv::CorrectLog(x)
         : which == Inline  ? orv::math::CorrectLogInline(x)
         : which == Library ? logl(x)
                            : orv::X87Log(x);
}

// 256 arguments spread over the range, in a scrambled order.
std::vector<Extended> Arguments(Range range) {
  const Extended lo = range == ExpLaw ? -60 : range == LogLaw ? 0.05L : 0.75L;
  const Extended hi = range == ExpLaw ? 60 : range == LogLaw ? 50 : 1.25L;
  std::vector<Extended> xs(256);
  for (size_t i = 0; i < xs.size(); ++i) {
    xs[i] = lo + (hi - lo) * Extended((i * 97) % xs.size() + 0.3183L) / Extended(xs.size());
  }
  return xs;
}

template <Which which, Range range>
void BM_Throughput(benchmark::State& state) {
  const std::vector<Extended> xs = Arguments(range);
  std::vector<Extended> ys(xs.size());
  for (auto _ : state) {
    for (size_t i = 0; i < xs.size(); ++i) ys[i] = Call(which, range, xs[i]);
    benchmark::DoNotOptimize(ys.data());
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_call"] = benchmark::Counter(
      static_cast<double>(state.iterations() * xs.size()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
}

// Each argument is the next one plus 0 times the last result, which the
// compiler cannot drop (the product is a NaN for an infinite result).
template <Which which, Range range>
void BM_Latency(benchmark::State& state) {
  const std::vector<Extended> xs = Arguments(range);
  Extended y = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < xs.size(); ++i) y = Call(which, range, xs[i] + y * 0);
    benchmark::DoNotOptimize(y);
  }
  state.counters["ns_per_call"] = benchmark::Counter(
      static_cast<double>(state.iterations() * xs.size()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
}

#define ORV_BENCH_BOTH(which, range)      \
  BENCHMARK(BM_Throughput<which, range>); \
  BENCHMARK(BM_Latency<which, range>)

ORV_BENCH_BOTH(Correct, ExpLaw);
ORV_BENCH_BOTH(Inline, ExpLaw);
ORV_BENCH_BOTH(Library, ExpLaw);
ORV_BENCH_BOTH(X87, ExpLaw);
ORV_BENCH_BOTH(Correct, LogLaw);
ORV_BENCH_BOTH(Inline, LogLaw);
ORV_BENCH_BOTH(Library, LogLaw);
ORV_BENCH_BOTH(X87, LogLaw);
ORV_BENCH_BOTH(Correct, LogNearOne);
ORV_BENCH_BOTH(Inline, LogNearOne);
ORV_BENCH_BOTH(Library, LogNearOne);
ORV_BENCH_BOTH(X87, LogNearOne);

}  // namespace

BENCHMARK_MAIN();
