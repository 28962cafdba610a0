// What happens when the main window is created: every default of the state is
// set, the start file is read (and created when missing), and the ensemble it
// names is loaded, or a built-in figure is built instead. The window then
// shows what the result says.
#pragma once

#include <optional>
#include <string>

#include "core/global.h"

namespace orv {

enum class StartState {
  NoStartFile,     // the start file was missing and has been created empty
  EmptyStartFile,  // it names no ensemble file
  FileNotOpened,   // the named file could not be loaded: the default square
  FileLoaded,      // the named ensemble is loaded
};

struct StartupResult {
  StartState state;
  std::string shownFileName;              // the file name (or title) the window shows as current
  bool canRun;                            // whether a run may be started (an ensemble is loaded)
  std::optional<std::string> commentary;  // the commentary text, when one was loaded
  std::optional<std::string> error;       // the input/output error to report, if any
  std::optional<std::string> notice;      // a commentary that was there but not loaded
};

// Performs the start-up on s. windowWidth is the main window's outer width and
// panTop the top edge of its bottom panel; they give the projection centre.
// Errors while reading or creating files are returned, not thrown: start-up
// then falls back as for a file that cannot be opened and still sets every
// default. dt is 0.001 unless an ensemble was loaded, which keeps its own dt.
StartupResult StartUp(GlobalState& s, const std::string& startFilePath, int windowWidth,
                      int panTop);

// v / 2 rounded to the nearest integer, ties to even.
int HalfRoundedToEven(int v);

}  // namespace orv
