#include "core/law.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/lawtest.h"
#include "support/states.h"

namespace orv {
namespace {

using test::Axis;
using test::DefaultState;
using test::Force;

// Sign/exponent and mantissa of an extended value.
std::string Bits(Extended v) {
  uint8_t b[ExtendedBytes];
  StoreExtended(v, b);
  char text[32];
  std::snprintf(text, sizeof text, "%02X%02X %02X%02X%02X%02X%02X%02X%02X%02X", b[9], b[8], b[7],
                b[6], b[5], b[4], b[3], b[2], b[1], b[0]);
  return text;
}

TEST(Law, ConstantsHaveTheirExtendedBits) {
  EXPECT_EQ(Bits(LawScale), "3FFF 83B645A1CAC08312");
  EXPECT_EQ(Bits(ShapeWeight[0]), "3FFA CCCCCCCCCCCCCCCD");  // 0.05
  EXPECT_EQ(Bits(ShapeWidth[2]), "3FFB CCCCCCCCCCCCCCCD");   // 0.1
  EXPECT_EQ(Bits(ShapeWidth[4]), "3FFB 851EB851EB851EB8");   // 0.065
  EXPECT_EQ(Bits(ShapeWidth[3]), "3FFC 999999999999999A");   // 0.15
  EXPECT_EQ(Bits(ShapeWeight[2]), "3FFC CCCCCCCCCCCCCCCD");  // 0.2
  EXPECT_EQ(Bits(ExpWeight), "3FFE D99999999999999A");       // 0.85
  EXPECT_EQ(Bits(ShapeWeight[4]), "3FFF D99999999999999A");  // 1.7
  EXPECT_EQ(Bits(ExpBase), "4000 AE147AE147AE147B");
  EXPECT_EQ(Bits(ShapeWeight[4] * 0.5L), Bits(ExpWeight));
}

// The published values: slot 1 at the origin, one partner on an axis at
// distance r, A..G = 1, 1, 2, 3, 4, 5 unless a case changes A3.
struct LawCase {
  const char* name;
  int partner;
  Extended r;
  bool expPart, taoscope;
  Extended a3;
  int slot;  // whose force
  Axis axis;
  Extended expected;
  int digits;  // significant digits the value is published with
};

const LawCase kLawCases[] = {
    {"r=1", 2, 1, false, false, 1, 1, Axis::X, 0.463279755325459L, 15},
    {"r=1 partner", 2, 1, false, false, 1, 2, Axis::X, -0.463279755325459L, 15},
    {"r=2", 2, 2, false, false, 1, 1, Axis::X, 0.661225585037764L, 15},
    {"r=0.5", 2, 0.5L, false, false, 1, 1, Axis::X, -0.0320239347714003L, 15},
    {"r=1.5", 2, 1.5L, false, false, 1, 1, Axis::X, -0.159540870946533L, 15},
    {"r=4", 2, 4, false, false, 1, 1, Axis::X, 3.00513117092646L, 15},
    {"r=5", 2, 5, false, false, 1, 1, Axis::X, -0.343588493237021L, 15},
    {"r=6", 2, 6, false, false, 1, 1, Axis::X, 1.89e-72L, 3},
    {"y axis", 2, 1, false, false, 1, 1, Axis::Y, 0.463279755325459L, 15},
    {"exp r=6", 2, 6, true, false, 1, 1, Axis::X, 0.623235672985956L, 15},
    {"exp r=4", 2, 4, true, false, 1, 1, Axis::X, 3.00803890379390L, 15},
    {"exp r=G", 2, 5, true, false, 1, 1, Axis::X, 6.02e-83L, 3},
    {"taoscope odd", 2, 1, false, true, 1, 1, Axis::X, 0.463279755325459L, 15},
    {"taoscope even", 3, 1, false, true, 1, 1, Axis::X, -0.463279755325459L, 15},
    {"A3=2 on 1", 80, 1, false, false, 2, 1, Axis::X, 0.926559510650918L, 15},
    {"A3=2 on 80", 80, 1, false, false, 2, 80, Axis::X, -0.463279755325459L, 15},
    {"A3=2 exp on 1", 80, 6, true, false, 2, 1, Axis::X, 2.49294269194383L, 15},
    {"A3=2 exp on 80", 80, 6, true, false, 2, 80, Axis::X, -0.623235672985956L, 15},
};

TEST(Law, MeetsThePublishedValuesToEveryDigit) {
  for (const LawCase& c : kLawCases) {
    SCOPED_TRACE(c.name);
    GlobalState s = DefaultState();
    s.RunParameters.A3 = c.a3;
    s.TaonPresent[1] = s.TaonPresent[c.partner] = 1;
    (c.axis == Axis::Y ? s.TaonY : s.TaonX)[c.partner] = c.r;
    LawSwitches sw{c.expPart, c.taoscope};
    const Extended got = Force(s, c.slot, c.axis, sw);
    char text[64], want[64];
    std::snprintf(text, sizeof text, "%.*Lg", c.digits, got);
    std::snprintf(want, sizeof want, "%.*Lg", c.digits, c.expected);
    EXPECT_STREQ(text, want);
    // The other two components of an on-axis pair vanish.
    for (Axis other : {Axis::X, Axis::Y, Axis::Z}) {
      if (other != c.axis) {
        EXPECT_EQ(Force(s, c.slot, other, sw), 0);
      }
    }
  }
}

TEST(Law, PairSignFollowsTheTaoscopeAndTheSlotDistance) {
  const LawSwitches off{false, false}, on{false, true};
  EXPECT_EQ(TaoscopeSign(off), -1);
  EXPECT_EQ(TaoscopeSign(on), 1);
  // sigma = PairSign * TaoscopeSign for even and odd differences.
  EXPECT_EQ(PairSign(5, 3, off) * TaoscopeSign(off), -1);
  EXPECT_EQ(PairSign(5, 2, off) * TaoscopeSign(off), -1);
  EXPECT_EQ(PairSign(3, 5, on) * TaoscopeSign(on), 1);
  EXPECT_EQ(PairSign(2, 5, on) * TaoscopeSign(on), -1);
}

TEST(Law, TheGroupIsThatOfThePartnerAcrossEachBoundary) {
  // A of group g is g, so the force at r = 1 is g times the unit force.
  const Extended unit = 0.463279755325459L;
  const struct { int partner, group; } cases[] = {{50, 1}, {51, 2}, {75, 2}, {76, 3}, {100, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.partner);
    GlobalState s = DefaultState();
    s.RunParameters.A1 = 1, s.RunParameters.A2 = 2, s.RunParameters.A3 = 3;
    s.TaonPresent[1] = s.TaonPresent[c.partner] = 1;
    s.TaonX[c.partner] = 1;
    EXPECT_NEAR(ForceX(s, 1, {}), c.group * unit, 1e-15L);
    EXPECT_NEAR(ForceX(s, c.partner, {}), -unit, 1e-15L);  // slot 1 is in group 1
  }
}

TEST(Law, AbsentSlotsAndTheSlotItselfContributeNothing) {
  GlobalState s = DefaultState();
  s.TaonPresent[1] = 1;
  EXPECT_EQ(ForceX(s, 1, {}), 0);  // alone
  s.TaonX[2] = 1;                  // absent slot 2
  s.TaonX[3] = 0;                  // absent slot 3 on top of slot 1: no error either
  EXPECT_EQ(ForceX(s, 1, {}), 0);
  // The force on an absent slot is that at its stored position.
  EXPECT_NEAR(ForceX(s, 2, {}), -0.463279755325459L, 1e-15L);
}

TEST(Law, ZeroLengthParameterDividesByZeroInEveryCall) {
  for (int k = 1; k < TRunParameters::Count; ++k) {
    if ((k - 1) % 6 == LetterA) continue;
    for (bool expPart : {false, true}) {
      SCOPED_TRACE(testing::Message() << "parameter " << k << " exp " << expPart);
      GlobalState s = DefaultState();
      s.TaonPresent[1] = s.TaonPresent[2] = 1;  // only group 1 present
      s.TaonX[2] = 1;
      s.RunParameters[k] = 0;
      try {
        ForceY(s, 1, {expPart, false});
        ADD_FAILURE() << "no error";
      } catch (const FloatError& e) {
        EXPECT_EQ(e.kind(), FloatError::Kind::DivisionByZero);
        EXPECT_STREQ(e.what(), "Floating point division by zero");
      }
    }
  }
}

TEST(Law, FailuresRaiseTheirErrors) {
  using K = FloatError::Kind;
  const struct {
    const char* name;
    int letter;  // parameter of group 1 to change, or -1
    Extended value;
    Extended r;
    bool expPart;
    K kind;
  } cases[] = {
      {"two taons on one point", -1, 0, 0, false, K::DivisionByZero},
      {"negative B", LetterB, -1, 1, false, K::InvalidOperation},
      {"negative F", LetterF, -4, 1, false, K::InvalidOperation},
      {"negative G", LetterG, -5, 1, false, K::InvalidOperation},
      {"x beyond 4e246", LetterD, 1e-250L, 1, false, K::Overflow},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GlobalState s = DefaultState();
    s.TaonPresent[1] = s.TaonPresent[2] = 1;
    s.TaonX[2] = c.r;
    if (c.letter >= 0) s.RunParameters.Group(1, c.letter) = c.value;
    try {
      ForceX(s, 1, {c.expPart, false});
      ADD_FAILURE() << "no error";
    } catch (const FloatError& e) {
      EXPECT_EQ(e.kind(), c.kind);
    }
  }
}

TEST(Law, NegativeParameterOfAnUnusedGroupAndNegativeGWithExpPartPass) {
  GlobalState s = DefaultState();
  s.TaonPresent[1] = s.TaonPresent[2] = 1;
  s.TaonX[2] = 1;
  s.RunParameters.B3 = -1;  // group 3 has no present taon
  EXPECT_NEAR(ForceX(s, 1, {}), 0.463279755325459L, 1e-15L);
  s.RunParameters.G1 = -5;  // G only drives the exponential part
  EXPECT_TRUE(std::isfinite(ForceX(s, 1, {true, false})));
}

TEST(Law, AStaleFlagDoesNotFailAnEvaluation) {
  GlobalState s = DefaultState();
  s.TaonPresent[1] = s.TaonPresent[2] = 1;
  s.TaonX[2] = 1;
  std::feraiseexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
  EXPECT_NEAR(ForceX(s, 1, {}), 0.463279755325459L, 1e-15L);
}

TEST(Law, TinyPowersUnderflowWithoutError) {
  // Far beyond every length the powers of x underflow to 0 silently.
  GlobalState s = DefaultState();
  s.TaonPresent[1] = s.TaonPresent[2] = 1;
  s.TaonX[2] = 100;
  EXPECT_EQ(ForceX(s, 1, {}), 0);
}

}  // namespace
}  // namespace orv
