// The "Spiral" and "Taons" view commands on the state: which structure is
// shown and under which name. The window then enables its controls, shows the
// name and paints what the outcome says.
#pragma once

#include <string>

#include "core/global.h"

namespace orv {

// The title shown for the built-in structure that no file holds.
inline constexpr const char* StableStructureTitle = "This is a stabil structur of taons";

enum class TaonViewShown {
  StartFileUnreadable,  // nothing changed but the view flag; `message` says why
  StableStructure,      // the start file names no file: the built-in structure
  FileNotOpened,        // the named file could not be opened: the built-in structure
  FileLoaded,           // the ensemble the start file names
};

struct TaonViewOutcome {
  TaonViewShown shown = TaonViewShown::StartFileUnreadable;
  std::string message;  // for StartFileUnreadable: what the user is told
};

// The spiral view: the flag on and the built-in figure built.
void ShowSpiral(GlobalState& s);

// The taon view: the flag off, the start file read and the ensemble it names
// opened (OpenForTaonView), the built-in structure where it names none or the
// file cannot be opened. The step counter and the commentary stay as they
// are. A failure after the file was opened throws InOutError, as OpenEnsemble
// does, with the file's name already current.
TaonViewOutcome ShowTaons(GlobalState& s);

}  // namespace orv
