// Steps per second of the plain step and of the fast step.
//
// Cases: the sample cloud of examples/ and 100 present taons of a jittered
// 5 x 5 x 4 lattice (no pair closer than 0.8 times the spacing, none beyond
// the range where the law overflows) for four parameter sets and two
// spacings (the denser cloud has fewer shape terms that vanish). The fast step
// runs on one thread, on the default count and on every CPU this process may
// use; the ratio of a fast case to its plain case is the speed-up, measured in
// one run. BM_RunOf200 and BM_StepWithOwnEvaluator show what a run and a
// call cost beyond their steps. BM_CallsLimit replays the exponentials and
// logarithms of a fast step as independent calls, the least time that those
// calls alone can take, between steps. BM_EveryCpuAgainstOne times steps on one
// thread and on every CPU in turns, BM_EveryCpuAgainstIndependentThreads also
// against one thread per CPU making steps of its own. The last benchmark
// varies the number of present taons and reports the CPU time of the whole
// process, worker threads included.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/global.h"
#include "core/lawfast.h"
#include "core/mathkernels.h"
#include "core/run.h"
#include "io/record.h"

namespace {

using orv::Extended;
using orv::GlobalState;

enum Params { EqualGroups = 0, DifferentGroups = 1, ExpPartEqual = 2, ExpPartDifferent = 3 };

void SetParameters(GlobalState& s, int params) {
  const Extended groups[3][6] = {{1, 1, 2, 3, 4, 5},
                                 {0.5L, 1.2L, 1.8L, 3.3L, 4.4L, 2.5L},
                                 {1.5L, 0.9L, 2.2L, 2.7L, 3.6L, 3.5L}};
  const bool different = params == DifferentGroups || params == ExpPartDifferent;
  for (int g = 1; g <= 3; ++g) {
    const Extended* values = groups[different ? g - 1 : 0];
    for (int letter = 0; letter < 6; ++letter) s.RunParameters.Group(g, letter) = values[letter];
  }
  s.RunParameters.dt = 0.001L;
}

// The lattice with the first `present` slots present.
GlobalState Lattice(int params, Extended spacing, int present = orv::MaxTaons) {
  GlobalState s;
  SetParameters(s, params);
  uint64_t seed = 12345;
  auto jitter = [&seed] {  // uniform in [-0.1, 0.1)
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    return 0.2L * static_cast<Extended>(seed >> 11) / static_cast<Extended>(uint64_t{1} << 53) -
           0.1L;
  };
  for (int i = 1; i <= orv::MaxTaons; ++i) {
    const int c = i - 1;
    s.TaonPresent[i] = i <= present ? 1 : 0;
    s.TaonX[i] = s.NextX[i] = s.ViewX[i] = spacing * ((c % 5) + jitter());
    s.TaonY[i] = s.NextY[i] = s.ViewY[i] = spacing * (((c / 5) % 5) + jitter());
    const int layer = c / 25;  // the lattice's z cell, a whole number
    s.TaonZ[i] = s.NextZ[i] = s.ViewZ[i] = spacing * (layer + jitter());
  }
  return s;
}

// The lattice with the first `present` slots present and the absent ones
// parked in a row far away, where each feels nothing: the state of a small
// ensemble in a window or a script.
GlobalState Parked(int present) {
  GlobalState s = Lattice(EqualGroups, 1, present);
  for (int i = present + 1; i <= orv::MaxTaons; ++i) {
    s.TaonX[i] = s.NextX[i] = s.ViewX[i] = 1000 + 10 * i;
  }
  return s;
}

GlobalState SampleCloud() {
  GlobalState s;
  if (!orv::ReadTaonFile(s, ORVANTA_EXAMPLES_DIR "/cloud.ato")) std::abort();
  orv::UnpackTaonRecord(s);
  return s;
}

orv::RunSwitches SwitchesFor(int params) {
  orv::RunSwitches sw;
  sw.law.ExpPartOn = params == ExpPartEqual || params == ExpPartDifferent;
  return sw;
}

// -1 stands for every CPU this process may use.
int ThreadsArgument(int64_t arg) {
  if (arg >= 0) return static_cast<int>(arg);
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return CPU_COUNT(&set);
}

// Every iteration steps a fresh copy, so that all measure the same work.
template <class StepFn>
void StepCopies(benchmark::State& state, const GlobalState& start, StepFn step) {
  for (auto _ : state) {
    GlobalState s = start;
    step(s);
    benchmark::DoNotOptimize(s.NextX[1]);
  }
  state.counters["steps/s"] = benchmark::Counter(state.iterations(), benchmark::Counter::kIsRate);
}

void Transcribed(benchmark::State& state, const GlobalState& start, const orv::RunSwitches& sw) {
  StepCopies(state, start, [&sw](GlobalState& s) { orv::TranscribedStep(s, sw); });
}

void Fast(benchmark::State& state, const GlobalState& start, const orv::RunSwitches& sw,
          int threads) {
  orv::ForceEvaluator evaluator;
  StepCopies(state, start, [&](GlobalState& s) { orv::Step(s, sw, evaluator, threads); });
}

// The exponentials and logarithms of one fast step, recorded by routines that
// call the inline x87 ones; logarithms next to 1 (the fyl2xp1 path) apart.
struct RecordedCalls {
  std::vector<Extended> exp, log, logNearOne;
};
RecordedCalls recorded;

Extended RecordingExp(Extended x) {
  recorded.exp.push_back(x);
  return orv::X87Exp(x);
}

Extended RecordingLog(Extended x) {
  (std::fabs(x - 1) < orv::X87LogNearOne ? recorded.logNearOne : recorded.log).push_back(x);
  return orv::X87Log(x);
}

// Every recorded argument through f, as independent calls: the least time
// that the calls of a step can take with that routine.
template <class F>
void Replay(const std::vector<Extended>& xs, std::vector<Extended>& ys, F f) {
  for (size_t i = 0; i < xs.size(); ++i) ys[i] = f(xs[i]);
  benchmark::DoNotOptimize(ys.data());
  benchmark::ClobberMemory();
}

// The calls' limit of a one-thread step: its exact exponentials and
// logarithms replayed as independent calls, once through the inline routines
// and once through the C library's kernels, each right after a step, so that
// the machine's drift touches step and limit alike. Reports the calls per
// step, the step's time and both limits in milliseconds.
void BM_CallsLimit(benchmark::State& state) {
  static const orv::MathRoutines recording{RecordingExp, RecordingLog, false, false, false};
  const int params = static_cast<int>(state.range(0));
  const GlobalState start = Lattice(params, 1);
  recorded = {};
  {
    orv::ForceEvaluator counting(recording);
    GlobalState s = start;
    orv::Step(s, SwitchesFor(params), counting, 1);
  }
  const std::optional<orv::MathRoutines> found = orv::WrapperFreeRoutines();
  const orv::MathRoutines kernels = found ? *found : orv::LibraryRoutines();
  std::vector<Extended> ys(recorded.exp.size() + recorded.log.size() + recorded.logNearOne.size());
  orv::ForceEvaluator evaluator;
  using Clock = std::chrono::steady_clock;
  Clock::duration step{}, inlined{}, library{};
  for (auto _ : state) {
    GlobalState s = start;
    const Clock::time_point t0 = Clock::now();
    orv::Step(s, SwitchesFor(params), evaluator, 1);
    const Clock::time_point t1 = Clock::now();
    Replay(recorded.exp, ys, [](Extended x) { return orv::X87Exp(x); });
    Replay(recorded.log, ys, [](Extended x) { return orv::X87Log(x); });
    Replay(recorded.logNearOne, ys, [](Extended x) { return orv::X87Log(x); });
    const Clock::time_point t2 = Clock::now();
    Replay(recorded.exp, ys, kernels.exp);
    Replay(recorded.log, ys, kernels.log);
    Replay(recorded.logNearOne, ys, kernels.log);
    const Clock::time_point t3 = Clock::now();
    step += t1 - t0, inlined += t2 - t1, library += t3 - t2;
    benchmark::DoNotOptimize(s.NextX[1]);
  }
  const auto ms = [&](Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count() /
           static_cast<double>(state.iterations());
  };
  state.counters["exp_calls"] = static_cast<double>(recorded.exp.size());
  state.counters["log_calls"] = static_cast<double>(recorded.log.size());
  state.counters["log_near1_calls"] = static_cast<double>(recorded.logNearOne.size());
  state.counters["step_ms"] = ms(step);
  state.counters["inline_limit_ms"] = ms(inlined);
  state.counters["kernel_limit_ms"] = ms(library);
}

void BM_TranscribedCloud(benchmark::State& state) {
  Transcribed(state, SampleCloud(), orv::RunSwitches{});
}

void BM_FastCloud(benchmark::State& state) {
  Fast(state, SampleCloud(), orv::RunSwitches{}, ThreadsArgument(state.range(0)));
}

void BM_TranscribedStep(benchmark::State& state) {
  const int params = static_cast<int>(state.range(0));
  Transcribed(state, Lattice(params, state.range(1) / 10.0L), SwitchesFor(params));
}

void BM_FastStep(benchmark::State& state) {
  const int params = static_cast<int>(state.range(0));
  Fast(state, Lattice(params, state.range(1) / 10.0L), SwitchesFor(params),
       ThreadsArgument(state.range(2)));
}

// Runs of 200 steps, each with an evaluator of its own, as the runner and
// the window make them, every fixed cost of a run included, in turns with
// the same 200 steps on an evaluator that has made steps before (the rate of
// a long run). Both start from the same state, since the lattice's steps
// change in cost as it moves: per_step and long_run_per_step in seconds, and
// ratio, what a run costs beyond its steps.
void BM_RunOf200(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  constexpr int Steps = 200;
  const int threads = ThreadsArgument(state.range(0));
  const orv::RunSwitches sw;
  const GlobalState start = Lattice(EqualGroups, 1);
  orv::ForceEvaluator longLived;
  const auto steps = [&](orv::ForceEvaluator& evaluator) {
    GlobalState s = start;
    for (int i = 0; i < Steps; ++i) orv::Step(s, sw, evaluator, threads);
    benchmark::DoNotOptimize(s.NextX[1]);
  };
  steps(longLived);
  Clock::duration run{}, longRun{};
  for (auto _ : state) {
    const auto a = Clock::now();
    {
      orv::ForceEvaluator evaluator;
      evaluator.StartThreads(threads);
      steps(evaluator);
    }
    const auto b = Clock::now();
    steps(longLived);
    const auto c = Clock::now();
    run += b - a;
    longRun += c - b;
  }
  const double count = static_cast<double>(state.iterations()) * Steps;
  state.counters["per_step"] = std::chrono::duration<double>(run).count() / count;
  state.counters["long_run_per_step"] = std::chrono::duration<double>(longRun).count() / count;
  state.counters["ratio"] = static_cast<double>(run.count()) / static_cast<double>(longRun.count());
}

// One step per call with a fresh evaluator, as a Python run(1) used to make
// it: against BM_FastStep this is the cost of a call.
void BM_StepWithOwnEvaluator(benchmark::State& state) {
  const orv::RunSwitches sw;
  const int threads = ThreadsArgument(state.range(0));
  StepCopies(state, Lattice(EqualGroups, 1), [&](GlobalState& s) { orv::Step(s, sw, threads); });
}

void BM_FastStepPresent(benchmark::State& state) {
  Fast(state, Lattice(EqualGroups, 1, static_cast<int>(state.range(0))), orv::RunSwitches{},
       ThreadsArgument(state.range(1)));
}

// Microseconds a step of `steps` steps from `start` on `threads` threads, each
// from a fresh copy of it.
double MicrosPerStep(orv::ForceEvaluator& evaluator, const GlobalState& start, int threads,
                     int steps) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point t0 = Clock::now();
  for (int i = 0; i < steps; ++i) {
    GlobalState s = start;
    orv::Step(s, orv::RunSwitches{}, evaluator, threads);
    benchmark::DoNotOptimize(s.NextX[1]);
  }
  return std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / steps;
}

// Microseconds a step of `steps` steps from `start` with the switches sw.
double MicrosPerStepWith(orv::ForceEvaluator& evaluator, const GlobalState& start,
                         const orv::RunSwitches& sw, int steps) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point t0 = Clock::now();
  for (int i = 0; i < steps; ++i) {
    GlobalState s = start;
    orv::Step(s, sw, evaluator, 1);
    benchmark::DoNotOptimize(s.NextX[1]);
  }
  return std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / steps;
}

// A one-thread step with the correctly rounded math against the same step
// with the x87 math of version 1.1, the two in turns on one evaluator:
// correct_us, x87_us and speed, x87_us / correct_us (above 1: the correctly
// rounded step is the faster).
void BM_CorrectAgainstX87(benchmark::State& state) {
  const int params = static_cast<int>(state.range(0));
  const GlobalState start = Lattice(params, 1);
  orv::RunSwitches correct = SwitchesFor(params), x87 = correct;
  x87.law.math = orv::LawMath::X87;
  orv::ForceEvaluator evaluator;
  double c = 0, x = 0;
  for (auto _ : state) {
    c += MicrosPerStepWith(evaluator, start, correct, 2);
    x += MicrosPerStepWith(evaluator, start, x87, 2);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["correct_us"] = c / n;
  state.counters["x87_us"] = x / n;
  state.counters["speed"] = x / c;
}

// One untimed step on every CPU, which wakes the law threads before the
// timed ones: they fall asleep during a one-thread step, and waking them is
// what a run pays once, at its start (BM_RunOf200), not in every step. On a
// virtual machine the kernel takes 12-17 us for each thread it wakes, so that
// the first step after a sleep took some 200 us more with 15 CPUs; in one of
// the 15 steps of a turn that made every CPU 4 % slower at 100 taons, 18 % at
// 10.
void WakeLawThreads(orv::ForceEvaluator& evaluator, const GlobalState& start, int threads) {
  MicrosPerStep(evaluator, start, threads, 1);
}

// Every CPU against one thread, the two measured in turns: each iteration
// times one step on one thread and then as many steps on every CPU as take
// about as long, so that the machine's drift touches both alike. Reports both
// times a step in microseconds and their ratio.
void BM_EveryCpuAgainstOne(benchmark::State& state) {
  const GlobalState start = Lattice(EqualGroups, 1, static_cast<int>(state.range(0)));
  const int every = ThreadsArgument(-1);
  orv::ForceEvaluator evaluator;
  evaluator.StartThreads(every);
  const int turns = every;  // the steps on every CPU that match one step on one thread
  double one = 0, all = 0;
  for (auto _ : state) {
    one += MicrosPerStep(evaluator, start, 1, 1);
    WakeLawThreads(evaluator, start, every);
    all += MicrosPerStep(evaluator, start, every, turns);
  }
  const double n = static_cast<double>(state.iterations());
  const double oneUs = one / n;
  const double allUs = all / n;
  state.counters["one_thread_us"] = oneUs;
  state.counters["every_cpu_us"] = allUs;
  state.counters["speed_up"] = oneUs / allUs;
}

// What the machine gives one evaluation on every CPU, measured in turns in
// this process: one step on one thread alone; then one thread per usable CPU,
// each making one-thread steps with an evaluator and an ensemble of its own,
// sharing nothing but the hardware (each thread's time a step is what a CPU
// gives when all of them work); then steps of one evaluation on every CPU.
// Reports the three times a step in microseconds, the ceiling (the CPUs times
// one thread alone over one of the independent threads: what every CPU could
// reach against one thread), the speed-up against one thread and its share of
// the ceiling.
void BM_EveryCpuAgainstIndependentThreads(benchmark::State& state) {
  const GlobalState start = Lattice(EqualGroups, 1, static_cast<int>(state.range(0)));
  const int every = ThreadsArgument(-1);
  constexpr int IndependentSteps = 4;
  std::mutex m;
  std::condition_variable go, done;
  int turn = 0, finished = 0;
  bool stop = false;
  std::vector<double> independent(every, 0);
  std::vector<std::thread> threads;
  threads.reserve(static_cast<size_t>(every));
  for (int t = 0; t < every; ++t) {
    threads.emplace_back([&, t] {
      orv::ForceEvaluator own;
      for (int seen = 0;; ++seen) {
        {
          std::unique_lock<std::mutex> lock(m);
          go.wait(lock, [&] { return stop || turn != seen; });
          if (stop) return;
        }
        independent[t] += MicrosPerStep(own, start, 1, IndependentSteps);
        const std::lock_guard<std::mutex> lock(m);
        if (++finished == every) done.notify_one();
      }
    });
  }
  orv::ForceEvaluator evaluator;
  evaluator.StartThreads(every);
  double one = 0, all = 0;
  for (auto _ : state) {
    one += MicrosPerStep(evaluator, start, 1, 1);
    {
      std::unique_lock<std::mutex> lock(m);
      finished = 0;
      ++turn;
      go.notify_all();
      done.wait(lock, [&] { return finished == every; });
    }
    WakeLawThreads(evaluator, start, every);
    all += MicrosPerStep(evaluator, start, every, IndependentSteps * every);
  }
  {
    const std::lock_guard<std::mutex> lock(m);
    stop = true;
    go.notify_all();
  }
  for (std::thread& t : threads) t.join();
  const double n = static_cast<double>(state.iterations());
  double each = 0;
  for (const double v : independent) each += v / (every * n);
  const double ceiling = every * (one / n) / each;
  state.counters["one_thread_us"] = one / n;
  state.counters["independent_us"] = each;
  state.counters["every_cpu_us"] = all / n;
  state.counters["ceiling"] = ceiling;
  state.counters["speed_up"] = one / all;
  state.counters["share"] = one / all / ceiling;
}

// The costs behind the thread choice of core/lawfast_threads.h: one step of the
// parked ensemble of `present` taons on exactly `threads` threads (the count
// taken as it stands), with the step's live and listed pairs. The one-thread
// times over the live and quiet pairs give LivePairNanos and
// ListedPairNanos, the steps of one present taon on 2 to 15 threads
// GoParallelNanos and ThreadNanos; those of 10 and 25 show what the model
// leaves to the measured choice.
void BM_ThreadCosts(benchmark::State& state) {
  const GlobalState start = Parked(static_cast<int>(state.range(0)));
  const int threads = ThreadsArgument(state.range(1));
  orv::ForceEvaluator evaluator;
  evaluator.SetExactThreads(true);
  evaluator.StartThreads(threads);
  MicrosPerStep(evaluator, start, threads, 3);
  double us = 0;
  for (auto _ : state) us += MicrosPerStep(evaluator, start, threads, 4);
  const int n = static_cast<int>(state.range(0));
  state.counters["step_us"] = us / static_cast<double>(state.iterations());
  state.counters["live"] = evaluator.LivePairs();
  const int listed = n * (n - 1) / 2 + n * (orv::MaxTaons - n);  // a whole number of pairs
  state.counters["listed"] = listed;
}

// One thread per CPU, each making one-thread steps of `start` with an
// evaluator of its own, side by side; returns the mean microseconds a step of
// one of them. The threads are made anew for each call and warm their
// evaluators with a few untimed steps first.
double SideBySideMicros(const GlobalState& start, int count, int steps) {
  std::vector<double> us(count, 0);
  std::vector<std::thread> threads;
  threads.reserve(static_cast<size_t>(count));
  std::atomic<int> ready{0};
  for (int t = 0; t < count; ++t) {
    threads.emplace_back([&, t] {
      orv::ForceEvaluator own;
      MicrosPerStep(own, start, 1, 2);
      ready.fetch_add(1);
      while (ready.load() < count) {
      }
      us[t] = MicrosPerStep(own, start, 1, steps);
    });
  }
  for (std::thread& t : threads) t.join();
  double sum = 0;
  for (const double v : us) sum += v;
  return sum / count;
}

// Every CPU against its own baselines, in one run: a steady one-thread step
// on an evaluator of its own (warmed, never used on more threads), as many
// one-thread runs side by side as there are CPUs (what the machine gives N
// independent runs), and one evaluation on every CPU, in turns. Reports
// the three times a step, speed_up (every CPU over one thread) and share
// (every CPU over the side-by-side runs: its step against 1/N of their
// step, 1 when the evaluation used every CPU as well as N independent runs
// do). `present` taons, the absent slots parked far away.
void BM_EveryCpuSideBySide(benchmark::State& state) {
  const GlobalState start = Parked(static_cast<int>(state.range(0)));
  const int every = ThreadsArgument(-1);
  orv::ForceEvaluator single, all;
  MicrosPerStep(single, start, 1, 3);
  all.StartThreads(every);
  MicrosPerStep(all, start, every, 3);
  constexpr int Steps = 6;
  double one = 0, side = 0, par = 0;
  for (auto _ : state) {
    one += MicrosPerStep(single, start, 1, Steps);
    side += SideBySideMicros(start, every, Steps);
    WakeLawThreads(all, start, every);
    par += MicrosPerStep(all, start, every, Steps * every);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["one_thread_us"] = one / n;
  state.counters["side_by_side_us"] = side / n;
  state.counters["every_cpu_us"] = par / n;
  state.counters["speed_up"] = one / par;
  state.counters["share"] = side / (every * par);
}

}  // namespace

// threads: 1, 0 = the default, -1 = every CPU this process may use.
BENCHMARK(BM_TranscribedCloud)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FastCloud)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(0)
    ->Arg(-1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// params: 0 = A..G = 1, 1, 2, 3, 4, 5 in every group, 1 = three different
// groups, 2 and 3 = the same with the exponential part on (it acts beyond
// r = G, which only the wider cloud reaches); spacing in tenths.
BENCHMARK(BM_TranscribedStep)
    ->ArgNames({"params", "spacing"})
    ->ArgsProduct({{0, 1, 2, 3}, {5, 10}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_FastStep)
    ->ArgNames({"params", "spacing", "threads"})
    ->ArgsProduct({{0, 1, 2, 3}, {5, 10}, {1, 0, -1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// params as for BM_FastStep, at spacing 1.
BENCHMARK(BM_CallsLimit)->ArgName("params")->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_RunOf200)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(-1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_StepWithOwnEvaluator)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(-1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// params as for BM_FastStep, at spacing 1.
BENCHMARK(BM_CorrectAgainstX87)->ArgName("params")->Arg(0)->Arg(1)->Arg(2)->UseRealTime();
// present: how many of the 100 slots hold a taon (equal groups, spacing 1).
BENCHMARK(BM_EveryCpuAgainstOne)->ArgName("present")->Arg(100)->Arg(25)->Arg(10)->UseRealTime();
BENCHMARK(BM_EveryCpuAgainstIndependentThreads)->ArgName("present")->Arg(100)->UseRealTime();
BENCHMARK(BM_FastStepPresent)
    ->ArgNames({"present", "threads"})
    ->ArgsProduct({{0, 10, 25, 100}, {1, 0, -1}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// present: taons of the parked ensemble; threads as for BM_FastCloud.
BENCHMARK(BM_ThreadCosts)
    ->ArgNames({"present", "threads"})
    ->ArgsProduct({{1, 10, 25, 50, 100}, {1}})
    ->ArgsProduct({{1, 10, 25}, {2, 4, 8, 15}})
    ->UseRealTime();
BENCHMARK(BM_EveryCpuSideBySide)
    ->ArgName("present")
    ->Arg(100)
    ->Arg(25)
    ->Arg(10)
    ->Arg(2)
    ->Arg(1)
    ->UseRealTime();

BENCHMARK_MAIN();
