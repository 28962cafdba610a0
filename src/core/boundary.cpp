#include "core/boundary.h"

#include <array>
#include <cfenv>
#include <cmath>

namespace orv {

namespace {

using Array = SlotArray<Extended>;

// The rules' comparisons. A comparison with a NaN is an invalid operation,
// which the program counts as an error; the compiler may compare quietly, so
// the flag is raised here for the step's check to find.
bool Above(Extended a, Extended b) {
  if (std::isunordered(a, b)) std::feraiseexcept(FE_INVALID);
  return a > b;
}

bool Below(Extended a, Extended b) {
  if (std::isunordered(a, b)) std::feraiseexcept(FE_INVALID);
  return a < b;
}

// Velocity limit L/K: above L loses K, then below -L gains K.
void LimitVelocity(Extended& v, Extended limit, Extended kick) {
  if (Above(v, limit)) v = v - kick;
  if (Below(v, -limit)) v = v + kick;
}

// Holds NextX of slots first..last inside [low, high]: below low moves up by
// 0.05, then above high moves down by 0.05.
void HoldX(GlobalState& s, int first, int last, Extended low, Extended high) {
  for (int i = first; i <= last; ++i) {
    if (Below(s.NextX[i], low)) s.NextX[i] = s.NextX[i] + 0.05L;
    if (Above(s.NextX[i], high)) s.NextX[i] = s.NextX[i] - 0.05L;
  }
}

// Reflects a position beyond +-limit back by step with its velocity reversed.
void Reflect(Extended& x, Extended& u, Extended limit, Extended step) {
  if (Above(x, limit)) {
    u = -u;
    x = x - step;
  }
  if (Below(x, -limit)) {
    u = -u;
    x = x + step;
  }
}

// Keeps NextY of slots first..last in [low, high] by reflection with 0.01.
void BandY(GlobalState& s, int first, int last, Extended low, Extended high) {
  for (int i = first; i <= last; ++i) {
    if (Below(s.NextY[i], low)) {
      s.NextUY[i] = -s.NextUY[i];
      s.NextY[i] = s.NextY[i] + 0.01L;
    }
    if (Above(s.NextY[i], high)) {
      s.NextUY[i] = -s.NextUY[i];
      s.NextY[i] = s.NextY[i] - 0.01L;
    }
  }
}

void LimitAll(GlobalState& s, int i, Extended yzLimit, Extended yzKick) {
  LimitVelocity(s.NextUX[i], 100, 5);
  LimitVelocity(s.NextUY[i], yzLimit, yzKick);
  LimitVelocity(s.NextUZ[i], yzLimit, yzKick);
}

void HotContact(GlobalState& s, int n) {
  for (int i = 1; i <= n - 50; ++i) {
    if (Above(s.NextX[i], 3.3L)) s.NextX[i] = 0.5L - s.NextX[i];
    LimitAll(s, i, 100, 5);
  }
  for (int i = 1; i <= n - 50; ++i) {
    if (Below(s.NextX[i], -3.3L)) s.NextX[i] = -s.NextX[i] - 0.5L;
    Reflect(s.NextY[i], s.NextUY[i], 1.3L, 0.001L);
    Reflect(s.NextZ[i], s.NextUZ[i], 1.3L, 0.001L);
  }
  HoldX(s, 51, n - 45, -1, -0.945L);
}

void ColdContact(GlobalState& s, int n) {
  for (int i = 1; i <= n - 50; ++i) {
    if (Above(s.NextX[i], 3.3L)) {
      s.NextUX[i] = -s.NextUX[i];
      s.NextX[i] = s.NextX[i] - 0.001L;
    }
    LimitAll(s, i, 100, 5);
  }
  for (int i = 1; i <= n - 50; ++i) {
    if (Below(s.NextX[i], -3.3L)) {
      s.NextUX[i] = -s.NextUX[i];
      s.NextX[i] = s.NextX[i] + 0.001L;
    }
    Reflect(s.NextY[i], s.NextUY[i], 1.3L, 0.001L);
    Reflect(s.NextZ[i], s.NextUZ[i], 1.3L, 0.001L);
  }
  HoldX(s, 51, n - 45, -1, -0.945L);
}

// The rules both electric-current modes share: x folded back at +-xLimit,
// velocity limits, z reflected at +-zLimit, and the y bands that follow the
// levels of slots 57 and 67.
void ElecCurrentCommon(GlobalState& s, int n, Extended xLimit, Extended zLimit) {
  for (int i = 1; i <= n - 50; ++i) {
    if (Above(s.NextX[i], xLimit)) s.NextX[i] = 0.05L - s.NextX[i];
    if (Below(s.NextX[i], -xLimit)) s.NextX[i] = -s.NextX[i] - 0.05L;
    LimitAll(s, i, 50, 25);
  }
  for (int i = 1; i <= n - 50; ++i) Reflect(s.NextZ[i], s.NextUZ[i], zLimit, 0.01L);
  const Extended y57 = s.NextY[57];
  const Extended y67 = s.NextY[67];
  BandY(s, 1, n - 75, y57, y57 + 0.5L);
  BandY(s, 26, n - 50, y67 - 0.5L, y67);
}

void ElecCurrent1(GlobalState& s, int n) {
  ElecCurrentCommon(s, n, 1.11L, 0.44L);
  HoldX(s, 50, n - 46, -1, -0.945L);
  HoldX(s, 60, n - 36, -1, -0.945L);
}

void ElecCurrent2(GlobalState& s, int n) {
  ElecCurrentCommon(s, n, 1, 0.4L);
  HoldX(s, 55, n - 40, -0.3L, -0.245L);
  HoldX(s, 65, n - 30, 0.3L, 0.355L);
}

}  // namespace

void ApplyBoundaryRules(GlobalState& state, BoundaryMode mode, int n) {
  switch (mode) {
    case BoundaryMode::AtomStand:
      return;
    case BoundaryMode::HotContact:
      return HotContact(state, n);
    case BoundaryMode::ColdContact:
      return ColdContact(state, n);
    case BoundaryMode::ElecCurrent1:
      return ElecCurrent1(state, n);
    case BoundaryMode::ElecCurrent2:
      return ElecCurrent2(state, n);
  }
}

namespace {

struct BoundaryName {
  std::string_view name;
  BoundaryMode mode;
};

constexpr std::array<BoundaryName, 5> BoundaryNameTable = {
    {{"atomstand", BoundaryMode::AtomStand},
     {"hot", BoundaryMode::HotContact},
     {"cold", BoundaryMode::ColdContact},
     {"elcurrent1", BoundaryMode::ElecCurrent1},
     {"elcurrent2", BoundaryMode::ElecCurrent2}}};

}  // namespace

std::optional<BoundaryMode> BoundaryModeNamed(std::string_view name) {
  for (const auto& b : BoundaryNameTable) {
    if (b.name == name) return b.mode;
  }
  return std::nullopt;
}

}  // namespace orv
