// The command line of the window program: at most one ensemble file to open
// once the window is up, or --help / --version, which answer on standard
// output without a window.
#pragma once

#include <string>

namespace orv {

struct WindowCommandLine {
  enum class Action { Start, Help, Version, Refuse };
  Action action = Action::Start;
  std::string file;         // Start: the ensemble file to open; empty for none
  std::string error;        // Refuse: what is wrong, naming the argument at fault
  bool styleGiven = false;  // Qt's -style option was given
  std::string platform;     // the value of Qt's -platform option; empty without one
};

// Reads the arguments after the program name. --help, then --version, wins
// wherever it stands before "--", even beside arguments that would be
// refused: the program can then answer before the toolkit (and a display)
// is set up, and while the toolkit's own options are still in argv.
// Qt's own options (-platform NAME, -style NAME, -reverse ...) are passed
// over, so that the whole command line is judged before the toolkit, and a
// display, is set up. Otherwise every argument that starts with '-' before
// "--" is refused, and so is a second file name.
WindowCommandLine ParseWindowCommandLine(int argc, const char* const* argv);

// Whether the window has nowhere to be shown: no platform chosen (neither
// -platform nor QT_QPA_PLATFORM) and neither an X11 nor a Wayland display in
// the environment. Qt would abort there with a hint that misleads; the
// program says so in one line (NoDisplayText) instead. The arguments are
// the values of QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY, or null.
bool DisplayMissing(const WindowCommandLine& command, const char* platformVariable,
                    const char* x11Display, const char* waylandDisplay);
const char* NoDisplayText();

// The text of --help and of --version.
const char* WindowUsageText();
const char* WindowVersionText();

}  // namespace orv
