// The document commands that write an ensemble file: Save As of the main
// window, and OK and Save As of the editor dialog. Opening a file is
// app/open.h. A command that fails throws and leaves the state as it was,
// apart from what its description names.
#pragma once

#include <string>

#include "core/global.h"
#include "io/files.h"

namespace orv {

// Save writes CurrentFileName, unless it is a file that was named but could
// not be loaded (UnreadFileName): then it asks for a name as Save As does.
bool SaveNeedsName(const GlobalState& s);

// Saves the ensemble under name and names it in the start file.
// CurrentFileName takes the name once the ensemble file is written, so a
// failed write leaves Save writing the former file; StartFileName changes
// only once the start file has.
PlacedFile SaveEnsembleAs(GlobalState& s, const std::string& name);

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
