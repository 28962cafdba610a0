#include "core/mathkernels.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace orv {
namespace {

TEST(MathKernels, TheCLibrarysKernelsAndTheX87LogAndExpPassTheTablesAndAreChosen) {
  const std::optional<MathRoutines> kernels = WrapperFreeRoutines();
  ASSERT_TRUE(kernels.has_value());
  EXPECT_TRUE(StandsInOnTables(LibraryRoutines(), *kernels));
  EXPECT_TRUE(LawUsesKernels());
  const MathRoutines x87{&X87ExpRoutine, &X87LogRoutine, true, true};
  EXPECT_TRUE(StandsInOnTables(LibraryRoutines(), x87));
  EXPECT_TRUE(LawInlinesLog());
  EXPECT_EQ(LawRoutines().log, &X87LogRoutine);
  EXPECT_TRUE(LawInlinesExp());
  EXPECT_EQ(LawRoutines().exp, &X87ExpRoutine);
}

// The inlined routines are the called ones: the same bits, inline or called.
TEST(MathKernels, LawLogAndExpInlinedGiveTheRoutinesBits) {
  const MathRoutines& law = LawRoutines();
  for (Extended x : LogCheckArguments()) {
    const Extended inlined = LawLog(law, x), called = law.log(x);
    if (std::isnan(x)) continue;
    EXPECT_EQ(std::memcmp(&inlined, &called, ExtendedBytes), 0) << x;
  }
  for (Extended x : ExpCheckArguments()) {
    const Extended inlined = LawExp(law, x), called = law.exp(x);
    if (std::isnan(x)) continue;
    EXPECT_EQ(std::memcmp(&inlined, &called, ExtendedBytes), 0) << x;
  }
}

// An exponential that takes another way only where the tables do not look
// (between 2^-67 and 2^-60, and between 2^14 and 2^15) is still rejected by
// the random arguments' ranges on either side of each edge; here the edges
// themselves, where X87Exp changes its way.
TEST(MathKernels, X87ExpGivesTheKernelsBitsAtTheEdgesOfItsWays) {
  const std::optional<MathRoutines> kernels = WrapperFreeRoutines();
  ASSERT_TRUE(kernels.has_value());
  for (Extended edge : {0x1p-67L, 0x1p15L, 0x1p14L, 0.5L, 1.5L}) {
    for (Extended x :
         {edge, std::nextafter(edge, Extended(0)), std::nextafter(edge, Extended(1e9))}) {
      for (Extended sx : {x, -x}) {
        EXPECT_TRUE(StandsInAt(LibraryRoutines().exp, &X87ExpRoutine, sx)) << sx;
        EXPECT_TRUE(StandsInAt(kernels->exp, &X87ExpRoutine, sx)) << sx;
      }
    }
  }
}

// Stand-ins that break the rule in one place each.
Extended ExpOneUlpOffAtHalf(Extended x) {
  const Extended y = expl(x);
  return x == 0.5L ? std::nextafter(y, Extended(0)) : y;
}
Extended LogQuietAtZero(Extended x) {
  return x == 0 ? -std::numeric_limits<Extended>::infinity() : logl(x);
}
Extended LogWithoutInvalidBelowZero(Extended x) {
  return x < 0 ? std::numeric_limits<Extended>::quiet_NaN() : logl(x);
}
Extended LogInvalidAtEveryNaN(Extended x) {
  if (std::isnan(x)) std::feraiseexcept(FE_INVALID);
  return logl(x);
}
Extended ExpInvalidAtOne(Extended x) {
  if (x == 1) std::feraiseexcept(FE_INVALID);
  return expl(x);
}

TEST(MathKernels, TheTablesRejectADifferentBitOrAMissingFlag) {
  const MathRoutines library = LibraryRoutines();
  const struct {
    const char* name;
    MathRoutines fast;
    bool standsIn;
  } cases[] = {
      {"expl and logl themselves", library, true},
      {"one ulp off at 0.5", {&ExpOneUlpOffAtHalf, library.log}, false},
      {"no division by zero at 0", {library.exp, &LogQuietAtZero}, false},
      {"no invalid operation below 0", {library.exp, &LogWithoutInvalidBelowZero}, false},
      {"an invalid operation only at NaNs", {library.exp, &LogInvalidAtEveryNaN}, true},
      {"an invalid operation at an ordinary argument", {&ExpInvalidAtOne, library.log}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StandsInOnTables(library, c.fast), c.standsIn) << c.name;
  }
}

TEST(MathKernels, TheCheckKeepsTheCallersFlags) {
  std::feclearexcept(FE_ALL_EXCEPT);
  std::feraiseexcept(FE_OVERFLOW);
  EXPECT_TRUE(StandsInAt(LibraryRoutines().log, LibraryRoutines().log, 0));
  EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), FE_OVERFLOW);
  std::feclearexcept(FE_ALL_EXCEPT);
}

// Random arguments of one range, each checked as the tables are.
enum class Routine { KernelExp, KernelLog, X87Log, X87Exp };

struct Range {
  const char* name;
  Routine routine;
  std::function<Extended(std::mt19937_64&)> draw;
};

Extended Uniform(std::mt19937_64& g, Extended lo, Extended hi) {
  return lo + (hi - lo) * static_cast<Extended>(g() >> 11) / static_cast<Extended>(1ull << 53);
}

// Any positive extended real of exponent in [lo, hi), mantissa at random.
Extended AnyPositive(std::mt19937_64& g, int lo, int hi) {
  const uint64_t mantissa = g() | (uint64_t{1} << 63);
  const int exponent = lo + static_cast<int>(g() % static_cast<uint64_t>(hi - lo));
  return std::ldexp(static_cast<Extended>(mantissa), exponent - 63);
}

// Counts the arguments of xs that break the rule of StandsInAt. Where neither
// routine raised an error flag over a whole stretch only the bits need
// comparing; a stretch with a flag is halved until each flag is pinned to its
// argument, which is then checked alone.
void CountFailures(UnaryRoutine plain, UnaryRoutine fast, std::span<const Extended> xs,
                   std::vector<Extended>& failed) {
  constexpr int Errors = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW;
  Extended want[64], got[64];
  std::feclearexcept(FE_ALL_EXCEPT);
  for (size_t i = 0; i < xs.size(); ++i) want[i] = plain(xs[i]);
  const int plainFlags = std::fetestexcept(Errors);
  std::feclearexcept(FE_ALL_EXCEPT);
  for (size_t i = 0; i < xs.size(); ++i) got[i] = fast(xs[i]);
  const int fastFlags = std::fetestexcept(Errors);
  if (plainFlags == 0 && fastFlags == 0) {
    for (size_t i = 0; i < xs.size(); ++i) {
      if (std::memcmp(&want[i], &got[i], ExtendedBytes) != 0) failed.push_back(xs[i]);
    }
  } else if (xs.size() == 1) {
    if (!StandsInAt(plain, fast, xs[0])) failed.push_back(xs[0]);
  } else {
    CountFailures(plain, fast, xs.first(xs.size() / 2), failed);
    CountFailures(plain, fast, xs.subspan(xs.size() / 2), failed);
  }
}

TEST(MathKernels, StandInForExplAndLoglOnMillionsOfRandomArguments) {
  const std::optional<MathRoutines> kernels = WrapperFreeRoutines();
  ASSERT_TRUE(kernels.has_value());
  const Range ranges[] = {
      {"exp, the law's exponents", Routine::KernelExp, [](auto& g) { return Uniform(g, -60, 60); }},
      {"exp, the whole range", Routine::KernelExp,
       [](auto& g) { return Uniform(g, -11500, 11400); }},
      {"exp, overflow edge", Routine::KernelExp, [](auto& g) { return Uniform(g, 11356, 11357); }},
      {"exp, underflow edge", Routine::KernelExp,
       [](auto& g) { return Uniform(g, -11400, -11354); }},
      {"log, every exponent", Routine::KernelLog,
       [](auto& g) { return AnyPositive(g, -16382, 16384); }},
      {"log, 0.25 to 4", Routine::KernelLog, [](auto& g) { return AnyPositive(g, -2, 2); }},
      {"log, next to 1", Routine::KernelLog,
       [](auto& g) {
         const Extended eps = std::numeric_limits<Extended>::epsilon();
         return 1 + eps * static_cast<Extended>(static_cast<int64_t>(g() % 2000001) - 1000000);
       }},
      {"log, denormals", Routine::KernelLog,
       [](auto& g) { return AnyPositive(g, -16445, -16382) / 4; }},
      {"x87 log, every exponent", Routine::X87Log,
       [](auto& g) { return AnyPositive(g, -16382, 16384); }},
      {"x87 log, 0.25 to 4", Routine::X87Log, [](auto& g) { return AnyPositive(g, -2, 2); }},
      {"x87 log, next to 1", Routine::X87Log,
       [](auto& g) {
         const Extended eps = std::numeric_limits<Extended>::epsilon();
         return 1 + eps * static_cast<Extended>(static_cast<int64_t>(g() % 2000001) - 1000000);
       }},
      {"x87 log, denormals", Routine::X87Log,
       [](auto& g) { return AnyPositive(g, -16445, -16382) / 4; }},
      {"x87 log, where fyl2xp1 takes over", Routine::X87Log,
       [](auto& g) { return Uniform(g, 0.7L, 0.72L) + (g() % 2 == 0 ? 0 : 0.57L); }},
      {"x87 exp, the law's exponents", Routine::X87Exp,
       [](auto& g) { return Uniform(g, -60, 60); }},
      {"x87 exp, the whole range", Routine::X87Exp,
       [](auto& g) { return Uniform(g, -11500, 11400); }},
      {"x87 exp, overflow edge", Routine::X87Exp, [](auto& g) { return Uniform(g, 11356, 11357); }},
      {"x87 exp, underflow edge", Routine::X87Exp,
       [](auto& g) { return Uniform(g, -11400, -11354); }},
      {"x87 exp, every exponent of either sign", Routine::X87Exp,
       [](auto& g) {
         const Extended x = AnyPositive(g, -80, 17);
         return g() % 2 == 0 ? x : -x;
       }},
      {"x87 exp, near integers and halves", Routine::X87Exp,
       [](auto& g) {
         const Extended eps = std::numeric_limits<Extended>::epsilon();
         const Extended base = static_cast<Extended>(static_cast<int64_t>(g() % 2001) - 1000) / 2;
         return base * (1 + eps * static_cast<Extended>(static_cast<int64_t>(g() % 201) - 100));
       }},
  };
  // Each range on a thread of its own (the floating-point flags are per
  // thread), so that three million arguments a range take seconds, not tens.
  constexpr int PerRange = 3'000'000;
  const MathRoutines library = LibraryRoutines();
  constexpr size_t RangeCount = std::size(ranges);
  std::vector<Extended> failed[RangeCount];
  std::vector<std::thread> workers;
  for (size_t r = 0; r < RangeCount; ++r) {
    workers.emplace_back([&, r] {
      const Range& range = ranges[r];
      std::mt19937_64 g(std::hash<std::string>{}(range.name));
      const bool exp = range.routine == Routine::KernelExp || range.routine == Routine::X87Exp;
      const UnaryRoutine plain = exp ? library.exp : library.log;
      const UnaryRoutine fast = range.routine == Routine::KernelExp   ? kernels->exp
                                : range.routine == Routine::KernelLog ? kernels->log
                                : range.routine == Routine::X87Exp    ? &X87ExpRoutine
                                                                      : &X87LogRoutine;
      Extended batch[64];
      for (int done = 0; done < PerRange; done += 64) {
        for (Extended& x : batch) x = range.draw(g);
        CountFailures(plain, fast, batch, failed[r]);
      }
    });
  }
  for (std::thread& t : workers) t.join();
  for (size_t r = 0; r < RangeCount; ++r) {
    EXPECT_EQ(failed[r].size(), 0u)
        << ranges[r].name << ", first at " << (failed[r].empty() ? Extended(0) : failed[r][0]);
  }
}

}  // namespace
}  // namespace orv
