// The boundary rules of the five run modes. They act on the Next arrays only,
// after the copy-back of a step, so their corrections reach the current and
// View arrays with the copy-back of the following step.
#pragma once

#include <optional>
#include <string_view>

#include "core/global.h"

namespace orv {

// The five run modes, each with its own rules below.
enum class BoundaryMode { AtomStand, HotContact, ColdContact, ElecCurrent1, ElecCurrent2 };

// Applies the rules of `mode` to the Next arrays of slots 1..n, in the order
// the mode lists them. No presence test: absent slots are held too. A rule
// that compares a NaN raises the invalid-operation flag (and goes on, as the
// comparison is false); the caller checks the flags.
void ApplyBoundaryRules(GlobalState& state, BoundaryMode mode, int n);

// The mode of a short name, as the runner's --boundary and the Python module
// take it: "atomstand", "hot", "cold", "elcurrent1", "elcurrent2".
std::optional<BoundaryMode> BoundaryModeNamed(std::string_view name);

// Those names, for messages: "atomstand, hot, cold, elcurrent1, elcurrent2".
inline constexpr const char* BoundaryModeNames = "atomstand, hot, cold, elcurrent1, elcurrent2";

}  // namespace orv
