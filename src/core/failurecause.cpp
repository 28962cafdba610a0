#include "core/failurecause.h"

#include <cmath>

namespace orv {

namespace {

constexpr const char* Letters = "ABCDFG";

std::string ParameterName(int group, int letter) {
  return std::string(1, Letters[letter]) + std::to_string(group);
}

bool GroupHasTaon(const GlobalState& s, int group, int n) {
  for (int j = 1; j <= n; ++j) {
    if (s.TaonPresent[j] != 0 && GroupOf(j, n) == group) return true;
  }
  return false;
}

// The reciprocals 1.029 / P of all fifteen are taken at every evaluation,
// so a zero fails whatever slots are present.
std::string ParameterCause(const GlobalState& s, const RunSwitches& sw, int n) {
  for (int g = 1; g <= 3; ++g) {
    for (int letter = LetterA; letter <= LetterG; ++letter) {
      const Extended v = s.RunParameters.Group(g, letter);
      if (!std::isfinite(v)) return ParameterName(g, letter) + " is not a finite number";
      if (letter != LetterA && v == 0) {
        return ParameterName(g, letter) +
               " is 0: B, C, D, F and G of every group must not be 0, even in a group "
               "without taons";
      }
    }
  }
  for (int g = 1; g <= 3; ++g) {
    const int last = sw.law.ExpPartOn ? LetterF : LetterG;
    for (int letter = LetterB; letter <= last; ++letter) {
      if (s.RunParameters.Group(g, letter) < 0 && GroupHasTaon(s, g, n)) {
        return ParameterName(g, letter) + " is below 0, and group " + std::to_string(g) +
               " has taons: its shape terms take the logarithm of a negative number";
      }
    }
  }
  if (!std::isfinite(s.RunParameters.dt)) return "dt is not a finite number";
  return {};
}

bool SamePlace(const GlobalState& s, int a, int b) {
  return s.TaonX[a] == s.TaonX[b] && s.TaonY[a] == s.TaonY[b] && s.TaonZ[a] == s.TaonZ[b];
}

bool FinitePlace(const GlobalState& s, int k) {
  return std::isfinite(s.TaonX[k]) && std::isfinite(s.TaonY[k]) && std::isfinite(s.TaonZ[k]);
}

// Without the blockade every slot moves, so an empty slot feels the taons
// at the place it keeps; with it only present slots do.
std::string PlaceCause(const GlobalState& s, const RunSwitches& sw, int n) {
  for (int k = 1; k <= n; ++k) {
    const bool present = s.TaonPresent[k] != 0;
    if (!present && sw.Blockade) continue;
    if (present && !FinitePlace(s, k))
      return "the position of slot " + std::to_string(k) + " is not finite";
    for (int j = 1; j <= n; ++j) {
      if (j == k || s.TaonPresent[j] == 0 || !SamePlace(s, k, j)) continue;
      if (present && j > k) {
        return "the taons of slots " + std::to_string(k) + " and " + std::to_string(j) +
               " are at one place";
      }
      if (!present) {
        return "empty slot " + std::to_string(k) + " is at the place of the taon of slot " +
               std::to_string(j) +
               ": empty slots move and feel the taons too (except with blockade), so give "
               "them places of their own";
      }
    }
  }
  return {};
}

}  // namespace

std::string FailureCause(const GlobalState& state, const RunSwitches& sw) {
  const int n = LawSlotCount(state);
  std::string cause = ParameterCause(state, sw, n);
  if (cause.empty()) cause = PlaceCause(state, sw, n);
  return cause;
}

}  // namespace orv
