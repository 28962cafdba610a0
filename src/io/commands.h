// The document commands as changes of the state: opening an ensemble file,
// saving the ensemble under a new name, clearing all velocities, and saving
// what the editor dialog made. A command that fails throws and leaves the
// state as it was, apart from what its description names.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "core/global.h"
#include "core/numtext.h"

namespace orv {

// Makes the named ensemble file the current one: reads its record, names it
// in the start file, unpacks it into the state, leaves the spiral view and
// resets the step counter. All or nothing: when the file cannot be opened or
// read, or the start file cannot be written, InOutError is thrown and the
// state (FileRecord and the start file's name included) is exactly as before.
void OpenEnsemble(GlobalState& s, const std::string& name);

// Saves the ensemble under name and names it in the start file.
// CurrentFileName takes the name first and keeps it when a write fails, so a
// later Save writes there; StartFileName changes only once the start file has.
void SaveEnsembleAs(GlobalState& s, const std::string& name);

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

// The editor's OK: writes the ensemble with the given parameters to name,
// names it in the start file, and only then stores the parameters, makes the
// file current and brings the Next and View copies of every present slot up
// to date. When a write fails, InOutError is thrown and the state is exactly
// as before (an ensemble file already written stays on disk).
void SaveEditedEnsemble(GlobalState& s, const std::string& name, const TRunParameters& params);

// The editor's Save As: writes the ensemble with the given parameters to
// name and then stores the parameters; no name of the state changes. When the
// write fails, InOutError is thrown and the state is exactly as before.
void SaveEnsembleCopy(GlobalState& s, const std::string& name, const TRunParameters& params);

}  // namespace orv
