/*
 * Sets the view flag, then fills the state with the built-in figure or, for taons, the ensemble
 * the start file names; an unreadable start file returns early.
 */
#include "app/viewcommands.h"

#include "app/open.h"
#include "core/filemessage.h"
#include "figures/figures.h"
#include "io/documents.h"

namespace orv {

void ShowSpiral(GlobalState& s) {
  s.SpiralView = true;
  BuildDefaultFigure(s);
}

TaonViewOutcome ShowTaons(GlobalState& s) {
  s.SpiralView = false;
  if (!ReadStartFile(s)) {
    return {TaonViewShown::StartFileUnreadable,
            FileMessage(s.StartFilePath, "The start File not found.")};
  }
  if (s.StartFileName.empty()) {
    BuildDefaultFigure(s);
    s.CurrentFileName = StableStructureTitle;
    s.UnreadFileName = s.CurrentFileName;  // a title, no file: Save asks for a name
    return {TaonViewShown::StableStructure, {}};
  }
  // Made current before the open, since OpenForTaonView does not throw on a missing file.
  s.CurrentFileName = s.StartFileName;
  if (!OpenEnsemble(s, s.CurrentFileName, OpenForTaonView).loaded) {
    BuildDefaultFigure(s);
    return {TaonViewShown::FileNotOpened, {}};
  }
  return {TaonViewShown::FileLoaded, {}};
}

}  // namespace orv
