// Changes of the state that read no file: clearing the velocities, the
// numbers of the parameter fields, and one slot stored from the editor.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "core/global.h"
#include "core/numtext.h"

namespace orv {

// Sets every velocity of every slot, present or not, current and next, to 0.
void ZeroVelocities(GlobalState& s);

// The numbers of all texts, converted before any is used: the first text that
// is no number throws ConvertError and nothing is returned.
template <std::size_t N>
std::array<Extended, N> ParseAllExtended(const std::array<std::string, N>& texts, char sep) {
  std::array<Extended, N> values{};
  for (std::size_t k = 0; k < N; ++k) values[k] = ParseExtended(texts[k], sep);
  return values;
}

// The 19 run parameters from their field texts, in the fields' order.
TRunParameters ParseRunParameters(const std::array<std::string, TRunParameters::Count>& texts,
                                  char sep);

// Position x, y, z and velocity ux, uy, uz of one slot, in the editor's order.
using SlotValues = std::array<Extended, 6>;

// Stores the six values and the presence flag of slot p (1..100) into the
// current arrays; the Next and View copies are left alone.
void StoreSlot(GlobalState& s, int p, const SlotValues& values, bool present);

// Converts the six texts of slot p (1..100), in the editor's order, storing
// each value right after its conversion, then the presence flag. The first
// text that is no number throws ConvertError: the values before it are
// stored, the others and the flag keep theirs.
void StoreSlotTexts(GlobalState& s, int p, const std::array<std::string, 6>& texts, char sep,
                    bool present);

}  // namespace orv
