// Whole runs against an independent transcription of the law whose exp and
// ln are MPFR's, correctly rounded: with the correctly rounded math the
// forces of every step are those bits exactly, on any thread count. The
// transcription below is written from the law's formulas on its own, sharing
// no code with core/law.cpp or the fast evaluator.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "core/lawfast.h"
#include "core/math/mpfr_oracle.h"
#include "core/run.h"

namespace orv {
namespace {

// Keeps a reference to the state, not a copy, so Force follows a run as it moves; the state must
// outlive this object. Of the switches it reads only the exponential part and the taoscope, never
// the math.
struct OracleLaw {
  OracleLaw(const GlobalState& state, const LawSwitches& law)
      : s(state), expOn(law.ExpPartOn), taoscope(law.TaoscopeOn) {}

  test::MpfrOracle mpfr;
  const GlobalState& s;
  bool expOn, taoscope;

  // Squares and reciprocals go through exp and ln too. Plain multiplication or division could
  // round differently and change the last bit. The base must be positive for the logarithm to be
  // finite.
  Extended Power(Extended x, Extended y) { return mpfr.Exp(y * mpfr.Log(x)); }

  // Each operation rounds, so the grouping of the factors is part of the result. For q = 2, w = 1,
  // r = 0.5, x is 1 and L is 0: the leading power is 1, the subtracted term vanishes, and about
  // 1.5 * 4 * 0.5 = 3 remains.
  Extended Shape(Extended q, Extended w, Extended r) {
    const Extended x = q * r;
    const Extended L = mpfr.Log(x);
    const Extended V = 2.5L - Power(x, 20);
    return Power(x, V * Power(w * q * r, -1)) *
           ((1 - L) * V * Power(r, -2) * Power(w * q, -1) - L * Power(x, 18) * 200 * q);
  }

  Extended Group(int g, int letter) const { return s.RunParameters.Group(g, letter); }

  // The pair scalar for a partner of group g at distance r.
  Extended Beta(int g, Extended r) {
    const Extended q[5] = {1.029L / Group(g, LetterB), 1.029L / Group(g, LetterC),
                           1.029L / Group(g, LetterD), 1.029L / Group(g, LetterF),
                           1.029L / Group(g, LetterG)};
    Extended t5;
    if (expOn) {
      const Extended A = Group(g, LetterA), G = Group(g, LetterG);
      // At r = G the formula would divide by zero, and below it would take the logarithm of a
      // negative number, so the term is 0 up to and including G.
      t5 = r > G ? A * G * 0.85L * Power(2.72L, -1) * Power(r - G, -2) *
                       mpfr.Exp(Power(2.72L, -1) * -0.5L * G / (r - G))
                 : 0;
    } else {
      t5 = -1.7L * Shape(q[4], 0.065L, r);
    }
    return -0.05L * Shape(q[0], 1, r) - 0.15L * Shape(q[1], 0.5L, r) - 0.2L * Shape(q[2], 0.1L, r) -
           2 * Shape(q[3], 0.15L, r) + t5;
  }

  // Written out again so that the group limits are also independent of the tested code: slot 50 is
  // in group 1, 51 in group 2 and 76 in group 3.
  int GroupOf(int j) const { return j <= 50 ? 1 : j <= 75 ? 2 : 3; }

  // The three components of the force on slot k.
  void Force(int k, Extended f[3]) {
    const Extended scope = taoscope ? 1 : -1;
    f[0] = f[1] = f[2] = 0;
    for (int j = 1; j <= 100; ++j) {
      // Only partners must be present; k itself may be an empty slot. Skipping j == k avoids a
      // distance of zero.
      if (s.TaonPresent[j] == 0 || j == k) continue;
      const Extended d[3] = {s.TaonX[k] - s.TaonX[j], s.TaonY[k] - s.TaonY[j],
                             s.TaonZ[k] - s.TaonZ[j]};
      const Extended r = std::sqrt((d[0] * d[0] + d[1] * d[1]) + d[2] * d[2]);
      const int g = GroupOf(j);
      const Extended A = Group(g, LetterA);
      const Extended beta = Beta(g, r);
      // With the taoscope off, scope is -1 and sigma is -1 for every pair. With it on, sigma is 1
      // when k - j is even and -1 when it is odd.
      const Extended sigma = ((k - j) % 2 == 0 ? 1 : -scope) * scope;
      // The partners are added in ascending slot order; another order could round to other bits.
      for (int c = 0; c < 3; ++c) f[c] = f[c] + A * ((sigma * d[c]) / r) * beta;
    }
  }
};

// Twelve taons spread over the three groups at random places with random
// velocities, each group with parameters of its own near the window's.
GlobalState RandomEnsemble(uint64_t seed) {
  // Every value comes from this one generator, so the order of the draws matters: adding or moving
  // one changes all that follow for the same seed.
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> place(-1.4, 1.4), speed(-0.5, 0.5), factor(0.8, 1.25);
  GlobalState s;
  s.RunParameters.dt = 0.001L;
  for (int g = 1; g <= 3; ++g) {
    const Extended base[6] = {1, 1, 2, 3, 4, 5};
    for (int l = 0; l < 6; ++l) s.RunParameters.Group(g, l) = base[l] * factor(random);
  }
  // Four slots in each group, including both sides of the group limits: 50 and 51, 75 and 76.
  for (int j : {1, 7, 23, 50, 51, 53, 60, 75, 76, 80, 90, 100}) {
    s.TaonPresent[j] = 1;
    s.TaonX[j] = place(random);
    s.TaonY[j] = place(random) / 2;
    s.TaonZ[j] = place(random) / 3;
    s.TaonUX[j] = speed(random);
    s.TaonUY[j] = speed(random);
    s.TaonUZ[j] = speed(random);
    CopyCurrentToNextAndView(s, j);
  }
  return s;
}

std::string Hex(Extended v) {
  uint8_t b[ExtendedBytes];
  std::memcpy(b, &v, ExtendedBytes);
  constexpr const char* Digits = "0123456789abcdef";
  std::string text;
  // From the last byte to the first, so that sign and exponent lead: 1 prints as
  // 3fff8000000000000000.
  for (int i = ExtendedBytes - 1; i >= 0; --i) {
    text += Digits[b[i] >> 4];
    text += Digits[b[i] & 15];
  }
  return text;
}

struct SwitchSet {
  const char* name;
  RunSwitches sw;
};

RunSwitches Switches(BoundaryMode mode, bool exp, bool scope, bool blockade, bool cool) {
  RunSwitches sw;
  sw.boundary = mode;
  sw.law.ExpPartOn = exp;
  sw.law.TaoscopeOn = scope;
  sw.Blockade = blockade;
  sw.Cool = cool;
  return sw;
}

TEST(LawOracle, WholeRunsHaveTheForcesOfTheLawWithMpfrsExpAndLn) {
  const SwitchSet sets[] = {
      {"atomstand", Switches(BoundaryMode::AtomStand, false, false, false, false)},
      {"hot, exp part", Switches(BoundaryMode::HotContact, true, false, false, false)},
      {"cold, taoscope", Switches(BoundaryMode::ColdContact, false, true, false, false)},
      {"elcurrent1, blockade, cool",
       Switches(BoundaryMode::ElecCurrent1, false, false, true, true)},
      {"elcurrent2, exp part, blockade",
       Switches(BoundaryMode::ElecCurrent2, true, false, true, false)},
      {"atomstand, everything", Switches(BoundaryMode::AtomStand, true, true, true, true)},
  };
  constexpr int Steps = 60;
  uint64_t seed = 2027;
  for (const SwitchSet& set : sets) {
    for (int threads : {1, 0}) {
      SCOPED_TRACE(std::string(set.name) + (threads == 1 ? ", one thread" : ", every CPU"));
      // Each of the twelve runs gets its own seed, 2027 to 2038, so the two thread counts of a set
      // start from different ensembles.
      GlobalState s = RandomEnsemble(seed++);
      // The oracle rounds correctly, so equal bits can be demanded only while this is the default
      // math.
      ASSERT_EQ(set.sw.law.math, LawMath::Correct);
      ForceEvaluator evaluator;
      OracleLaw oracle(s, set.sw.law);
      int compared = 0;
      for (int step = 0; step < Steps; ++step) {
        ForceRequest rq = RequestFor(s, set.sw.law);
        // The multiples of 37, slots 37 and 74, start empty and are targets as well, so forces on
        // slots without a taon are also compared.
        for (int j = 1; j <= MaxTaons; ++j) rq.target[j] = s.TaonPresent[j] != 0 || j % 37 == 0;
        ForceResult fast;
        ASSERT_TRUE(evaluator.Evaluate(rq, fast, threads)) << "step " << step;
        for (int k = 1; k <= MaxTaons; ++k) {
          if (!rq.target[k]) continue;
          Extended f[3];
          oracle.Force(k, f);
          const Extended got[3] = {fast.fx[k], fast.fy[k], fast.fz[k]};
          for (int c = 0; c < 3; ++c) {
            ASSERT_TRUE(SameBits(got[c], f[c]))
                << "step " << step << ", slot " << k << ", component " << c << ": " << Hex(got[c])
                << " against " << Hex(f[c]);
          }
          ++compared;
        }
        // Steps only after the comparison, since the oracle reads the live state. The evaluator is
        // reused, so anything it keeps between steps is tested too.
        Step(s, set.sw, evaluator, threads);
      }
      // Guards against a loop that compares too little: twelve taons over 60 steps make 720, and
      // the empty targets must bring it above that.
      EXPECT_GT(compared, Steps * 12);
    }
  }
}

// The comparison has teeth: the x87 math of version 1.1 misses MPFR's bits.
TEST(LawOracle, TheX87MathIsNotCorrectlyRounded) {
  const GlobalState s = RandomEnsemble(7);
  LawSwitches law;
  // Changes the evaluator's side alone; the oracle still takes its exp and ln from MPFR.
  law.math = LawMath::X87;
  ForceRequest rq = RequestFor(s, law);
  for (int j = 1; j <= MaxTaons; ++j) rq.target[j] = s.TaonPresent[j] != 0;
  ForceEvaluator evaluator;
  ForceResult x87;
  ASSERT_TRUE(evaluator.Evaluate(rq, x87, 1));
  OracleLaw oracle(s, law);
  int differ = 0;
  for (int k = 1; k <= MaxTaons; ++k) {
    if (!rq.target[k]) continue;
    Extended f[3];
    oracle.Force(k, f);
    differ += !SameBits(f[0], x87.fx[k]) + !SameBits(f[1], x87.fy[k]) + !SameBits(f[2], x87.fz[k]);
  }
  // One differing component is enough. With none, the exact comparison above could not tell the
  // two kinds of math apart on this ensemble.
  EXPECT_GT(differ, 0);
}

}  // namespace
}  // namespace orv
