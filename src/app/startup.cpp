#include "app/startup.h"

#include <sys/stat.h>

#include "app/open.h"
#include "core/filemessage.h"
#include "figures/figures.h"
#include "io/documents.h"

namespace orv {

namespace {

constexpr const char* SpiralTitle = "ThetraSpiral";
constexpr const char* DesignFileTitle = "File Name";
constexpr const char* SquareFileTitle = "The easy square";

void SetViewDefaults(GlobalState& s, int windowWidth, int panTop) {
  s.ScreenCenterX = HalfRoundedToEven(windowWidth);
  s.ScreenCenterY = HalfRoundedToEven(panTop);
  s.ViewScale = 120;
  s.DeltaTeta = s.DeltaPsi = s.DeltaPhi = 0;
  s.SpiralView = true;
  s.TaonCount = MaxTaons;
  s.FigureKind = 1;
  s.RotationMatrix = IdentityMatrix;
}

void ShowSpiral(GlobalState& s, StartupResult& result) {
  BuildDefaultFigure(s);
  s.CurrentFileName = SpiralTitle;
  result.shownFileName = DesignFileTitle;
}

// A missing start file is created empty, with its folder. One that exists but
// could not be opened is left as it is.
void CreateStartFile(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) return;
  MakeFolders(FolderOf(path));
  WriteFileAtomically(path, {});
}

// Loads the ensemble the start file names, with its commentary; falls back to
// the default square when it cannot be opened or read.
void LoadNamedEnsemble(GlobalState& s, StartupResult& result) {
  s.SpiralView = false;
  result.canRun = true;
  s.CurrentFileName = s.StartFileName;
  result.shownFileName = s.StartFileName;
  OpenedEnsemble opened;
  try {
    opened = OpenEnsemble(s, s.CurrentFileName, OpenAtStartUp);
  } catch (const InOutError& e) {
    result.error = FileMessage(e);
  }
  if (!opened.loaded) {
    BuildDefaultFigure(s);
    result.shownFileName = SquareFileTitle;
    result.state = StartState::FileNotOpened;
    return;
  }
  result.state = StartState::FileLoaded;
  result.commentary = opened.commentary;
  result.notice = opened.commentaryNotice;
  if (opened.commentaryError) result.error = FileMessage(*opened.commentaryError);
}

void ReadStartFileAndLoad(GlobalState& s, StartupResult& result) {
  bool opened = false;
  try {
    opened = ReadStartFile(s);
  } catch (const InOutError& e) {
    // Unreadable: treated as naming no file, and not overwritten.
    result.error = FileMessage(e);
    result.state = StartState::EmptyStartFile;
    ShowSpiral(s, result);
    return;
  }
  if (!opened) {
    result.state = StartState::NoStartFile;
    ShowSpiral(s, result);
    try {
      CreateStartFile(s.StartFilePath);
    } catch (const InOutError& e) {
      // Said whole: without a start file the program starts with the spiral
      // and Open, which names its file there, cannot open one.
      std::string startFile = FileMessage(s.StartFilePath, "");
      startFile.resize(startFile.size() - 2);  // the full name, without ": "
      result.error = FileMessage(e) + ". The start file " + startFile +
                     " could not be made, so no ensemble is opened at start-up, and Open cannot "
                     "open one until it can be written.";
    }
  } else if (s.StartFileName.empty()) {
    result.state = StartState::EmptyStartFile;
    ShowSpiral(s, result);
  } else {
    LoadNamedEnsemble(s, result);
  }
}

}  // namespace

int HalfRoundedToEven(int v) {
  int half = v >> 1;                  // floor(v / 2)
  if ((v & 1) && (half & 1)) ++half;  // a tie goes to the even neighbour
  return half;
}

StartupResult StartUp(GlobalState& s, const std::string& startFilePath, int windowWidth,
                      int panTop) {
  StartupResult result{
      StartState::NoStartFile, DesignFileTitle, false, std::nullopt, std::nullopt, std::nullopt};
  SetViewDefaults(s, windowWidth, panTop);
  s.StartFilePath = startFilePath;
  ReadStartFileAndLoad(s, result);

  s.ShiftStep = 5;
  s.ScaleStep = 3;
  s.AngleStep = 0.01L;
  s.RunIdle = true;
  // A loaded ensemble keeps its own time step, so the field and the run agree.
  if (result.state != StartState::FileLoaded) s.RunParameters.dt = 0.001L;
  return result;
}

}  // namespace orv
