// Opening an ensemble file: the one way every front end loads an ensemble
// into the state. Start-up, the "Taons" view command, the Open command and
// the runner differ only in what else happens around the read, which the
// caller says with OpenWay.
#pragma once

#include <optional>
#include <string>

#include "core/errors.h"
#include "core/global.h"
#include "core/lawmath.h"

namespace orv {

struct OpenWay {
  // A file that cannot be opened throws InOutError ("File not found", ...);
  // otherwise it is reported as not loaded and nothing changes.
  bool missingThrows = false;
  // The start file names the file afterwards; when it cannot be written,
  // InOutError is thrown and the state is exactly as before.
  bool namesInStartFile = false;
  // The step counter starts again from 0.
  bool resetsStepCount = false;
  // The commentary file beside it is read too.
  bool readsCommentary = false;
  // A checkpoint (io/checkpoint.h) is taken whole: its Next and View arrays
  // and its step counter too, which then is kept. Otherwise only the record
  // at the start of any file is read.
  bool continuesCheckpoint = false;
};

// The four callers side by side. Start-up and the "Taons" command fall back
// to a built-in figure when the file is missing; Open and the runner report
// it. Only Open names the file in the start file. The "Taons" command keeps
// the step counter and leaves the commentary memo as it is. Only the runner
// goes on from a checkpoint; the window opens one as the record it starts
// with.
inline constexpr OpenWay OpenAtStartUp{.readsCommentary = true};
inline constexpr OpenWay OpenForTaonView{};
inline constexpr OpenWay OpenByCommand{.missingThrows = true,
                                       .namesInStartFile = true,
                                       .resetsStepCount = true,
                                       .readsCommentary = true};
inline constexpr OpenWay OpenForRunner{
    .missingThrows = true, .resetsStepCount = true, .continuesCheckpoint = true};

struct OpenedEnsemble {
  bool loaded = false;                    // false: the file could not be opened, nothing changed
  std::optional<std::string> commentary;  // the commentary, when asked for and read
  // A commentary file that was there but not read (too long), in words.
  std::optional<std::string> commentaryNotice;
  // Reading the commentary failed after its file was opened: the ensemble is
  // loaded all the same, and the caller reports this when it has shown it.
  std::optional<InOutError> commentaryError;
  bool checkpoint = false;                    // the file was a checkpoint, taken whole
  LawMath checkpointMath = LawMath::Correct;  // the math that made it, when it was
  // A file longer than its record that is no whole, valid checkpoint, when
  // only the record was asked for: "NAME: the reason; only its first 6296
  // bytes were opened, as an ensemble", for the caller to show.
  std::optional<std::string> damagedCheckpointNotice;
};

// Reads the record of the file `name` and unpacks it into the current, Next
// and View arrays; the file becomes CurrentFileName and the taon view is on
// (SpiralView false). A failure after the open, a short file or a damaged
// checkpoint included, throws InOutError and leaves the state as it was. For a
// way that does not throw on a missing file, the caller has already made the
// name current; a file that is not loaded is then noted as UnreadFileName, so
// that Save does not write over it. A file loaded is the user's to save again.
OpenedEnsemble OpenEnsemble(GlobalState& s, std::string name, const OpenWay& way);

}  // namespace orv
