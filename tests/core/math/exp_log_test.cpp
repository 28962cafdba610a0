// CorrectExp and CorrectLog against MPFR: random arguments over the ranges the
// law uses and over the whole format, the hard cases (next to 1, next to
// multiples of ln 2, integers, the thresholds, the published worst cases of
// exp), the slow level forced, and the flags of the special values.
//
// The program takes --count=N, the random arguments per function (10^6 by
// default; the long check runs it with 10^7), and prints how often the fast
// level leaves an argument to the slow one.
#include "core/math/exp_log.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/math/levels.h"
#include "mpfr_oracle.h"

namespace orv {
namespace {

// main may replace this before the tests run. RunFamilies scales it by a family's share and a
// pass's fraction, so at the default a share of 0.6 draws 600000 arguments, and at a fraction of
// 0.05 about 30000. The fixed cases do not depend on it.
long long randomCount = 1000000;

// Inexact and underflow are left out, so a rounded or denormal result counts as raising no flag.
constexpr int ErrorFlags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

// Built at the first call and shared by all tests. Its constructor narrows MPFR's exponent range,
// a setting that outlasts the constructor and so also governs the MPFR calls of MultipleOfLn2.
test::MpfrOracle& Oracle() {
  static test::MpfrOracle oracle;
  return oracle;
}

// The raw bits go beside the hexadecimal value because different encodings can print alike. The
// significand is the low eight bytes and the sign with the exponent field the next two, so 1 ends
// in [3fff 8000000000000000].
std::string Describe(Extended x) {
  uint64_t m;
  uint16_t se;
  std::memcpy(&m, &x, 8);
  std::memcpy(&se, reinterpret_cast<const char*>(&x) + 8, 2);
  char text[96];
  std::snprintf(text, sizeof text, "%La [%04x %016" PRIx64 "]", x, se, m);
  return text;
}

// Builds encodings that arithmetic does not deliver, such as unnormals. The significand's integer
// bit is explicit, bit 63 of m, and must be set for a normal number: FromBits(0x3fff, 1 << 63) is
// 1.
Extended FromBits(uint16_t se, uint64_t m) {
  Extended x = 0;
  std::memcpy(&x, &m, 8);
  std::memcpy(reinterpret_cast<char*>(&x) + 8, &se, 2);
  return x;
}

// The four-argument forms as one-argument functions: x in lane 0 beside the
// three arguments before it, whose lanes must equal the one-argument form,
// then x in all four lanes, whose flags are x's alone.
template <void (*Four)(const Extended*, Extended*), Extended (*One)(Extended)>
Extended FourAtOnce(Extended x) {
  // Each instantiation has its own history, carried from call to call. The starting values are
  // positive, so that ln can take them as well as exp.
  static Extended before[3] = {0.5L, 1.5L, 2.5L};
  const Extended in[4] = {x, before[0], before[1], before[2]};
  Extended out[4];
  Four(in, out);
  // Starts at lane 1: x's own result reaches the caller through the second call below.
  for (int i = 1; i < 4; ++i) {
    EXPECT_TRUE(SameBits(out[i], One(in[i]))) << "lane " << i << " of " << Describe(in[i]);
  }
  // Newest first: after calls with a and then b the history is b, a, 0.5.
  before[2] = before[1];
  before[1] = before[0];
  before[0] = x;
  // The calls above may have raised flags for the three neighbours. Check reads the flags once
  // this function returns, so they must be cleared here for x alone to answer for them. The second
  // call also works in place, with one array as input and output.
  std::feclearexcept(FE_ALL_EXCEPT);
  Extended same[4] = {x, x, x, x};
  Four(same, same);
  return same[0];
}

// One function under test with its oracle and how many levels it needed.
struct Subject {
  const char* name;
  Extended (*function)(Extended);
  Extended (test::MpfrOracle::*oracle)(Extended);
  // Null where no levels are counted, as for the forced slow level and the four-argument forms;
  // Tally then skips the counts and their part of the report.
  int (*levels)(Extended);
  int infinityFlag;  // the flag a finite argument's infinite result raises
};

const Subject Exp{"exp", CorrectExp, &test::MpfrOracle::Exp, math::ExpLevelsNeeded, FE_OVERFLOW};
const Subject Log{"ln", CorrectLog, &test::MpfrOracle::Log, math::LogLevelsNeeded, FE_DIVBYZERO};
const Subject ExpSlow{"exp (slow level)", math::CorrectExpSlow, &test::MpfrOracle::Exp, nullptr,
                      FE_OVERFLOW};
const Subject LogSlow{"ln (slow level)", math::CorrectLogSlow, &test::MpfrOracle::Log, nullptr,
                      FE_DIVBYZERO};
const Subject Exp4{"exp (four at once)", FourAtOnce<CorrectExp4, CorrectExp>,
                   &test::MpfrOracle::Exp, nullptr, FE_OVERFLOW};
const Subject Log4{"ln (four at once)", FourAtOnce<CorrectLog4, CorrectLog>, &test::MpfrOracle::Log,
                   nullptr, FE_DIVBYZERO};

// Mismatches and the levels needed over one family of arguments.
class Tally {
 public:
  Tally(const Subject& subject, std::string family)
      : subject_(subject), family_(std::move(family)) {}
  // Reporting happens when the tally goes out of scope, so one declared in a loop body reports
  // each round, and several in one scope report in reverse order of declaration. The expectation
  // fails the test that is running at that moment.
  ~Tally() {
    std::printf("%-18s %-34s %10lld checked, %lld mismatches", subject_.name, family_.c_str(),
                checked_, mismatches_);
    // Indices 2 to 4 count as leaving the fast level, 3 and 4 as reaching the slow one, so the
    // second figure is part of the first. The test of checked_ avoids 0/0 when a small --count
    // leaves a family without arguments.
    if (subject_.levels) {
      std::printf(", fast level fell back %lld times (%.2g), slow level %lld",
                  levels_[2] + levels_[3] + levels_[4],
                  checked_ ? double(levels_[2] + levels_[3] + levels_[4]) / double(checked_) : 0.0,
                  levels_[3] + levels_[4]);
    }
    std::printf("\n");
    EXPECT_EQ(mismatches_, 0) << subject_.name << " " << family_;
  }

  // Fits arguments for which the function is defined: the expected flags never include FE_INVALID,
  // so ln of a negative number would be tallied as a mismatch. The families for ln therefore draw
  // positive values only.
  void Check(Extended x) {
    std::feclearexcept(FE_ALL_EXCEPT);
    const Extended got = subject_.function(x);
    // Read before the oracle runs, so that no flag raised by its conversions is charged to the
    // function.
    const int flags = std::fetestexcept(ErrorFlags);
    const Extended want = (Oracle().*subject_.oracle)(x);
    // Only an infinity made from a finite argument calls for a flag: exp(11357) must raise
    // overflow, while exp(+inf) must raise nothing.
    const int wantFlags = std::isinf(want) && std::isfinite(x) ? subject_.infinityFlag : 0;
    ++checked_;
    // levels_ has five entries, so a subject's levels function must return 0 to 4.
    if (subject_.levels) ++levels_[subject_.levels(x)];
    if (SameBits(got, want) && flags == wantFlags) return;
    // Only the first ten mismatches are described; the count goes on, and the destructor fails the
    // test on the total.
    if (mismatches_++ < 10) {
      ADD_FAILURE() << subject_.name << "(" << Describe(x) << ") = " << Describe(got) << ", MPFR "
                    << Describe(want) << "; flags " << flags << ", expected " << wantFlags;
    }
  }

 private:
  // A reference, so the subject must outlive the tally; the subjects used are constants at
  // namespace scope.
  const Subject& subject_;
  std::string family_;
  long long checked_ = 0, mismatches_ = 0;
  long long levels_[5] = {};
};

// Random arguments: uniform in [a, b], or with a uniform exponent in
// [lowExponent, highExponent] and random significand bits.
class Arguments {
 public:
  explicit Arguments(uint64_t seed) : bits_(seed) {}
  // A 64-bit draw fits the significand exactly, and the scaling puts it in [0, 1). A draw of 2^63
  // over [-60, 60] gives -60 + 120 * 0.5 = 0, a value RunFamilies passes over.
  Extended Uniform(Extended a, Extended b) {
    return a + (b - a) * (static_cast<Extended>(bits_()) * 0x1p-64L);
  }
  // Setting the top bit puts the significand in [2^63, 2^64), so the result lies in [2^e,
  // 2^(e+1)). A highExponent of 13 thus reaches to just below 2^14.
  Extended Spread(int lowExponent, int highExponent) {
    const int e = std::uniform_int_distribution<int>(lowExponent, highExponent)(bits_);
    return std::ldexp(static_cast<Extended>(bits_() | uint64_t{1} << 63), e - 63);
  }
  bool Coin() { return bits_() & 1; }
  uint64_t Bits() { return bits_(); }

 private:
  std::mt19937_64 bits_;
};

struct Family {
  const char* name;
  // The shares of each list below add up to 1, so a pass at fraction 1 draws about randomCount
  // arguments in all.
  double share;  // of the random count
  std::function<Extended(Arguments&)> next;
};

std::vector<Family> ExpFamilies() {
  return {
      {"[-60, 60]", 0.6, [](Arguments& a) { return a.Uniform(-60, 60); }},
      {"60 <= |x| < 11356.6", 0.1,
       [](Arguments& a) {
         // The upper end lies a little above ln of the largest finite value, about 11356.52, so a
         // few positive draws overflow; the negated ones near that end give denormal results.
         const Extended x = a.Uniform(60, 11356.6L);
         return a.Coin() ? -x : x;
       }},
      {"denormal results [-11400, -11355]", 0.1,
       [](Arguments& a) { return a.Uniform(-11400, -11355); }},
      {"2^-65 <= |x| < 1, any bits", 0.1,
       [](Arguments& a) {
         const Extended x = a.Spread(-65, -1);
         return a.Coin() ? -x : x;
       }},
      {"2^-70 <= |x| < 2^14, any bits", 0.1,
       [](Arguments& a) {
         const Extended x = a.Spread(-70, 13);
         return a.Coin() ? -x : x;
       }},
  };
}

std::vector<Family> LogFamilies() {
  return {
      {"distances [0.05, 50]", 0.4, [](Arguments& a) { return a.Uniform(0.05L, 50); }},
      {"products [2^-14, 2^14), any bits", 0.2, [](Arguments& a) { return a.Spread(-14, 13); }},
      {"next to 1: 1 +- 2^-(1..64)", 0.2,
       [](Arguments& a) {
         // d is in [2^-64, 1). Below 1 the format's spacing is half of that above, so halving d
         // keeps both sides equally many ulps away, and also keeps the argument from falling under
         // 1/2.
         const Extended d = a.Spread(-64, -1);
         return a.Coin() ? 1 + d : 1 - d / 2;
       }},
      {"every finite x > 0, any bits", 0.2,
       [](Arguments& a) {
         const uint64_t b = a.Bits();
         // The remainder is at most 0x7ffe, so the exponent field of infinities and NaNs never
         // comes up. With field 0 the shift clears the integer bit and gives a denormal or zero;
         // with any other field the bit must be set, or the value would be an unnormal.
         const uint16_t field = static_cast<uint16_t>(b % 0x7fff);
         const uint64_t m = a.Bits();
         return FromBits(field, field == 0 ? m >> 1 : m | uint64_t{1} << 63);
       }},
  };
}

// Each family gets a generator of its own, seeded one higher than the last, so a run repeats
// exactly. Callers space their first seeds by 100, which keeps the passes from sharing a sequence.
void RunFamilies(const Subject& subject, const std::vector<Family>& families, double fraction,
                 uint64_t seed) {
  for (const Family& family : families) {
    Arguments arguments(seed++);
    Tally tally(subject, family.name);
    const auto n = static_cast<long long>(family.share * fraction * double(randomCount));
    for (long long i = 0; i < n; ++i) {
      const Extended x = family.next(arguments);
      // A zero still uses up one of the n rounds; the special values cover both zeros.
      if (x != 0) tally.Check(x);
    }
  }
}

TEST(CorrectExp, MatchesMpfrOnRandomArguments) {
  RunFamilies(Exp, ExpFamilies(), 1, 1);
}
TEST(CorrectLog, MatchesMpfrOnRandomArguments) {
  RunFamilies(Log, LogFamilies(), 1, 101);
}

// The slow level forced, on a twentieth as many arguments.
TEST(CorrectExp, SlowLevelMatchesMpfr) {
  RunFamilies(ExpSlow, ExpFamilies(), 0.05, 201);
}
TEST(CorrectLog, SlowLevelMatchesMpfr) {
  RunFamilies(LogSlow, LogFamilies(), 0.05, 301);
}

// The four-argument forms, on a tenth as many arguments.
TEST(CorrectExp, FourAtOnceMatchesMpfrAndOneAtATime) {
  RunFamilies(Exp4, ExpFamilies(), 0.1, 401);
}
TEST(CorrectLog, FourAtOnceMatchesMpfrAndOneAtATime) {
  RunFamilies(Log4, LogFamilies(), 0.1, 501);
}

// x and its neighbours up to `reach` ulps either side.
template <typename F>
void AroundEach(Extended x, int reach, F check) {
  // Calls check 2 * reach + 1 times. Near the ends of the format the walk can arrive at zero or an
  // infinity, which a caller must filter if its check cannot take them.
  Extended down = x, up = x;
  check(x);
  for (int i = 0; i < reach; ++i) {
    down = std::nextafter(down, -HUGE_VALL);
    up = std::nextafter(up, HUGE_VALL);
    check(down);
    check(up);
  }
}

// k ln 2 / 2^shift rounded to the format.
Extended MultipleOfLn2(long k, int shift) {
  mpfr_t v;
  mpfr_init2(v, 64);
  mpfr_const_log2(v, MPFR_RNDN);
  mpfr_t w;
  // The product and the division are done in 256 bits, and only the copy into the 64-bit v rounds
  // to the format. Rounding ln 2 first would multiply its error by k. For k = 256 and shift = 8
  // the result is ln 2 itself, rounded.
  mpfr_init2(w, 256);
  mpfr_const_log2(w, MPFR_RNDN);
  mpfr_mul_si(w, w, k, MPFR_RNDN);
  mpfr_div_2ui(w, w, static_cast<unsigned long>(shift), MPFR_RNDN);
  mpfr_set(v, w, MPFR_RNDN);
  const Extended x = mpfr_get_ld(v, MPFR_RNDN);
  mpfr_clear(v);
  mpfr_clear(w);
  return x;
}

TEST(CorrectExp, MatchesMpfrNextToMultiplesOfLn2) {
  for (const Subject* s : {&Exp, &ExpSlow}) {
    Tally whole(*s, "next to k ln 2");
    // The results run from 2^-16446, half the smallest denormal, to 2^16384, just past the largest
    // finite value.
    for (long k = -16446; k <= 16384; ++k) {
      AroundEach(MultipleOfLn2(k, 0), 2, [&](Extended x) { whole.Check(x); });
    }
    // 22200 ln 2 / 256 is about 60.1, so the finer steps cover [-60, 60]. k = 0 is left out
    // because the loop above has already been there.
    Tally steps(*s, "next to k ln2/256, |k| <= 22200");
    for (long k = -22200; k <= 22200; ++k) {
      if (k != 0) AroundEach(MultipleOfLn2(k, 8), 2, [&](Extended x) { steps.Check(x); });
    }
  }
}

TEST(CorrectExp, MatchesMpfrAtIntegersAndThresholds) {
  Tally integers(Exp, "integers -11400..11357");
  for (int n = -11400; n <= 11357; ++n) integers.Check(n);
  Tally thresholds(Exp, "2000 ulps about each threshold");
  // Overflow, the first denormal result, the last nonzero one, where the
  // fast level takes every result as 0 (2^-16447), and where its reduction
  // meets 1 + x.
  const Extended max = std::numeric_limits<Extended>::max();
  const Extended min = std::numeric_limits<Extended>::min();
  // The logarithms are themselves rounded, so the true border lies between neighbouring values;
  // the walk on either side crosses it.
  for (Extended t : {Oracle().Log(max), Oracle().Log(min), MultipleOfLn2(-16446, 0),
                     MultipleOfLn2(-16447, 0), 0x1p-65L, -0x1p-65L}) {
    AroundEach(t, 1000, [&](Extended x) { thresholds.Check(x); });
  }
}

// Published worst cases of binary80 exp (see data/README).
TEST(CorrectExp, MatchesMpfrOnPublishedWorstCases) {
  std::ifstream in(ORVANTA_MATH_DATA_DIR "/expl.wc");
  // An assertion, so that the test stops here when the file cannot be opened.
  ASSERT_TRUE(in) << "cannot read " ORVANTA_MATH_DATA_DIR "/expl.wc";
  std::vector<Extended> cases;
  for (std::string line; std::getline(in, line);) {
    // Blank lines and those starting with # are skipped; strtold takes the number at the start of
    // a line and ignores what follows it.
    if (!line.empty() && line[0] != '#') cases.push_back(std::strtold(line.c_str(), nullptr));
  }
  // Keeps a truncated or mostly empty file from passing with hardly any cases checked.
  EXPECT_GT(cases.size(), 150000u);
  for (const Subject* s : {&Exp, &ExpSlow}) {
    Tally tally(*s, "published worst cases");
    for (Extended x : cases) tally.Check(x);
  }
}

TEST(CorrectLog, MatchesMpfrNextToOne) {
  for (const Subject* s : {&Log, &LogSlow}) {
    Tally tally(*s, "1 +- j ulps, j <= 20000");
    Extended up = 1, down = 1;
    // The steps are 2^-63 upwards and 2^-64 downwards, so the walk ends at 1 + 20000 * 2^-63 and 1
    // - 20000 * 2^-64. It moves before it checks, so 1 itself is not among the arguments.
    for (int j = 0; j < 20000; ++j) {
      up = std::nextafter(up, 2.0L);
      down = std::nextafter(down, 0.0L);
      tally.Check(up);
      tally.Check(down);
    }
  }
}

TEST(CorrectLog, MatchesMpfrAtPowersOfTwoIntegersAndDenormals) {
  Tally powers(Log, "2^e and neighbours, every e");
  for (int e = -16445; e <= 16383; ++e) {
    AroundEach(std::ldexp(1.0L, e), 1, [&](Extended x) {
      // The neighbour below 2^-16445, the smallest denormal, is 0, which is dropped here.
      if (x > 0 && std::isfinite(x)) powers.Check(x);
    });
  }
  Tally integers(Log, "integers 2..100000");
  for (int n = 2; n <= 100000; ++n) integers.Check(n);
  Tally denormals(Log, "j 2^-16445, j <= 100000");
  // With exponent field 0 the significand counts units of 2^-16445, so j is the encoding itself.
  for (int j = 1; j <= 100000; ++j) denormals.Check(FromBits(0, uint64_t(j)));
  Tally largest(Log, "largest finite values");
  // Starts at infinity, and the first step toward 0 gives the largest finite value, so infinity is
  // never checked.
  Extended x = HUGE_VALL;
  for (int i = 0; i < 1000; ++i) largest.Check(x = std::nextafter(x, 0.0L));
}

// A special value, what each function gives and the error flags it raises.
struct Special {
  const char* name;
  Extended x;
  Extended exp, log;  // the results; a NaN stands for any NaN
  int expFlags, logFlags;
};

bool SameResult(Extended got, Extended want) {
  return std::isnan(want) ? std::isnan(got) : SameBits(got, want);
}

TEST(CorrectExpAndLog, SpecialValuesGiveTheirResultsAndFlags) {
  const Extended inf = HUGE_VALL, nan = std::numeric_limits<Extended>::quiet_NaN();
  const Extended max = std::numeric_limits<Extended>::max();
  const Extended tiny = std::numeric_limits<Extended>::denorm_min();
  // Unnormals, pseudo-infinities and pseudo-NaNs have a nonzero exponent field without the integer
  // bit; the x87 takes them as invalid operands, hence NaN and FE_INVALID. A pseudo-denormal has
  // field 0 with the integer bit set and equals the number with field 1, from which its expected
  // ln is computed.
  const Special specials[] = {
      {"+0", 0.0L, 1, -inf, 0, FE_DIVBYZERO},
      {"-0", -0.0L, 1, -inf, 0, FE_DIVBYZERO},
      {"+inf", inf, inf, inf, 0, 0},
      {"-inf", -inf, 0, nan, 0, FE_INVALID},
      {"quiet NaN", nan, nan, nan, 0, 0},
      {"negative quiet NaN", -nan, nan, nan, 0, 0},
      {"signalling NaN", FromBits(0x7fff, 0xa000000000000000ull), nan, nan, FE_INVALID, FE_INVALID},
      {"unnormal", FromBits(0x3fff, 0x4000000000000000ull), nan, nan, FE_INVALID, FE_INVALID},
      {"pseudo-infinity", FromBits(0x7fff, 0), nan, nan, FE_INVALID, FE_INVALID},
      {"pseudo-NaN", FromBits(0x7fff, 0x4000000000000000ull), nan, nan, FE_INVALID, FE_INVALID},
      {"pseudo-denormal", FromBits(0, 0x8000000000000000ull), 1,
       Oracle().Log(FromBits(1, 1ull << 63)), 0, 0},
      {"smallest denormal", tiny, 1, Oracle().Log(tiny), 0, 0},
      {"-1", -1.0L, Oracle().Exp(-1), nan, 0, FE_INVALID},
      {"-smallest denormal", -tiny, 1, nan, 0, FE_INVALID},
      {"1", 1.0L, Oracle().Exp(1), 0.0L, 0, 0},
      {"largest finite", max, inf, Oracle().Log(max), FE_OVERFLOW, 0},
      {"-largest finite", -max, 0, nan, 0, FE_INVALID},
      {"11357", 11357.0L, inf, Oracle().Log(11357), FE_OVERFLOW, 0},
      {"-11400", -11400.0L, 0, nan, 0, FE_INVALID},
  };
  for (const Special& s : specials) {
    // Flags accumulate until cleared, so each of the four calls in this loop needs a clear before
    // it and a read after it.
    std::feclearexcept(FE_ALL_EXCEPT);
    const Extended e = CorrectExp(s.x);
    const int expFlags = std::fetestexcept(ErrorFlags);
    std::feclearexcept(FE_ALL_EXCEPT);
    const Extended l = CorrectLog(s.x);
    const int logFlags = std::fetestexcept(ErrorFlags);
    EXPECT_TRUE(SameResult(e, s.exp)) << s.name << ": exp " << Describe(e);
    EXPECT_TRUE(SameResult(l, s.log)) << s.name << ": ln " << Describe(l);
    EXPECT_EQ(expFlags, s.expFlags) << s.name << ": exp's flags";
    EXPECT_EQ(logFlags, s.logFlags) << s.name << ": ln's flags";
    Extended four[4] = {s.x, s.x, s.x, s.x};
    std::feclearexcept(FE_ALL_EXCEPT);
    CorrectExp4(four, four);
    // Compared with the one-argument result and not with the table, so here even a NaN must agree
    // in its bits.
    EXPECT_TRUE(SameBits(four[3], e)) << s.name << ": exp of four";
    EXPECT_EQ(std::fetestexcept(ErrorFlags), s.expFlags) << s.name << ": exp of four's flags";
    Extended fourLogs[4] = {s.x, s.x, s.x, s.x};
    std::feclearexcept(FE_ALL_EXCEPT);
    CorrectLog4(fourLogs, fourLogs);
    EXPECT_TRUE(SameBits(fourLogs[3], l)) << s.name << ": ln of four";
    EXPECT_EQ(std::fetestexcept(ErrorFlags), s.logFlags) << s.name << ": ln of four's flags";
  }
}

// A NaN passes with its payload, quieted.
TEST(CorrectExpAndLog, NanKeepsItsPayload) {
  // Bit 62 of the significand marks a NaN as quiet. Setting it in 0x8000000000001234 gives
  // 0xc000000000001234, with the sign and the low bits unchanged.
  const Extended signalling = FromBits(0xffff, 0x8000000000001234ull);
  const Extended quiet = FromBits(0xffff, 0xc000000000001234ull);
  EXPECT_TRUE(SameBits(CorrectExp(signalling), quiet));
  EXPECT_TRUE(SameBits(CorrectLog(quiet), quiet));
}

}  // namespace
}  // namespace orv

int main(int argc, char** argv) {
  // Takes GoogleTest's own options out of argv first, leaving the rest to the loop.
  testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    // The last --count wins. Text that is not a number reads as 0, and the random families then
    // check nothing.
    if (std::strncmp(argv[i], "--count=", 8) == 0) orv::randomCount = std::atoll(argv[i] + 8);
  }
  return RUN_ALL_TESTS();
}
