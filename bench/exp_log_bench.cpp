// Nanoseconds per call of the correctly rounded exp and ln against the C
// library's expl and logl and the inline x87 forms X87Exp and X87Log, in
// throughput (256 independent arguments a pass, which the processor overlaps
// as in a pair scalar), read from memory or made in an x87 register as in a
// power, and in latency (each argument waits for the result before it, as
// in a chain of dependent powers).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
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

// 256 random arguments in the range (in random order, so that no branch on
// them is predicted better than in a run).
std::vector<Extended> Arguments(Range range) {
  const Extended lo = range == ExpLaw ? -60 : range == LogLaw ? 0.05L : 0.75L;
  const Extended hi = range == ExpLaw ? 60 : range == LogLaw ? 50 : 1.25L;
  std::mt19937_64 bits(7);
  std::vector<Extended> xs(256);
  for (Extended& x : xs) x = lo + (hi - lo) * (static_cast<Extended>(bits()) * 0x1p-64L);
  return xs;
}

// Nanoseconds per call, from the passes run and the calls a pass.
void ReportPerCall(benchmark::State& state, size_t calls) {
  state.counters["ns_per_call"] = benchmark::Counter(
      static_cast<double>(state.iterations() * calls),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
}

// Independent calls on arguments read from memory or, fromRegister, made
// by an x87 multiply by 1 as a power's y ln x is (never stored).
template <Which which, Range range, bool fromRegister>
void BM_Throughput(benchmark::State& state) {
  const std::vector<Extended> xs = Arguments(range);
  std::vector<Extended> ys(xs.size());
  volatile Extended oneInMemory = 1;
  const Extended one = oneInMemory;
  for (auto _ : state) {
    if (fromRegister) {
      for (size_t i = 0; i < xs.size(); ++i) ys[i] = Call(which, range, xs[i] * one);
    } else {
      for (size_t i = 0; i < xs.size(); ++i) ys[i] = Call(which, range, xs[i]);
    }
    benchmark::DoNotOptimize(ys.data());
    benchmark::ClobberMemory();
  }
  ReportPerCall(state, xs.size());
}

// CorrectExp4/CorrectLog4 on the same arguments four at a time: from memory,
// or made in x87 registers and stored as a pair scalar's four would be.
template <Range range, bool fromRegister>
void BM_FourAtOnce(benchmark::State& state) {
  const std::vector<Extended> xs = Arguments(range);
  std::vector<Extended> ys(xs.size());
  volatile Extended oneInMemory = 1;
  const Extended one = oneInMemory;
  for (auto _ : state) {
    for (size_t i = 0; i < xs.size(); i += 4) {
      Extended in[4] = {xs[i], xs[i + 1], xs[i + 2], xs[i + 3]};
      if (fromRegister) {
        for (Extended& x : in) x *= one;
      }
      if (range == ExpLaw) {
        orv::math::CorrectExp4Inline(in, &ys[i]);
      } else {
        orv::math::CorrectLog4Inline(in, &ys[i]);
      }
    }
    benchmark::DoNotOptimize(ys.data());
    benchmark::ClobberMemory();
  }
  ReportPerCall(state, xs.size());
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
  ReportPerCall(state, xs.size());
}

#define ORV_BENCH_ALL(which, range)              \
  BENCHMARK(BM_Throughput<which, range, false>); \
  BENCHMARK(BM_Throughput<which, range, true>);  \
  BENCHMARK(BM_Latency<which, range>)

ORV_BENCH_ALL(Correct, ExpLaw);
ORV_BENCH_ALL(Inline, ExpLaw);
ORV_BENCH_ALL(Library, ExpLaw);
ORV_BENCH_ALL(X87, ExpLaw);
ORV_BENCH_ALL(Correct, LogLaw);
ORV_BENCH_ALL(Inline, LogLaw);
ORV_BENCH_ALL(Library, LogLaw);
ORV_BENCH_ALL(X87, LogLaw);
ORV_BENCH_ALL(Correct, LogNearOne);
ORV_BENCH_ALL(Inline, LogNearOne);
ORV_BENCH_ALL(Library, LogNearOne);
ORV_BENCH_ALL(X87, LogNearOne);

BENCHMARK(BM_FourAtOnce<ExpLaw, false>);
BENCHMARK(BM_FourAtOnce<ExpLaw, true>);
BENCHMARK(BM_FourAtOnce<LogLaw, false>);
BENCHMARK(BM_FourAtOnce<LogLaw, true>);

}  // namespace

BENCHMARK_MAIN();
