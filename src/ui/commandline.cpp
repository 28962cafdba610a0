#include "ui/commandline.h"

#include <string_view>

namespace orv {

namespace {

// Help before version, each only before the "--" that ends the options.
WindowCommandLine::Action Answer(int argc, const char* const* argv) {
  bool version = false;
  for (int k = 1; k < argc && std::string_view(argv[k]) != "--"; ++k) {
    const std::string_view arg = argv[k];
    if (arg == "--help") return WindowCommandLine::Action::Help;
    if (arg == "--version") version = true;
  }
  return version ? WindowCommandLine::Action::Version : WindowCommandLine::Action::Start;
}

}  // namespace

WindowCommandLine ParseWindowCommandLine(int argc, const char* const* argv) {
  WindowCommandLine c;
  c.action = Answer(argc, argv);
  if (c.action != WindowCommandLine::Action::Start) return c;
  bool options = true;
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    if (options && arg == "--") {
      options = false;
      continue;
    }
    if (options && arg.size() > 1 && arg[0] == '-') {
      c.error = "unknown option '" + arg.substr(0, arg.find('=')) + "'";
    } else if (!c.file.empty()) {
      c.error = "one ensemble file only; '" + arg + "' is extra";
    } else if (arg.empty()) {
      c.error = "the ensemble file's name is empty";
    } else {
      c.file = arg;
      continue;
    }
    c.action = WindowCommandLine::Action::Refuse;
    c.file.clear();
    return c;
  }
  return c;
}

const char* WindowUsageText() {
  return "Usage: orvanta [options] [FILE.ato]\n"
         "Shows an ensemble of up to 100 taons in a window, runs its dynamics and\n"
         "lets the ensemble be edited and saved.\n"
         "\n"
         "Without FILE.ato the window starts on the ensemble file that the start file\n"
         "names (the file last opened or saved), or on the tetra-spiral. With FILE.ato\n"
         "it starts so and then opens FILE.ato as File > Open does: the ensemble, its\n"
         "commentary and its parameters are shown, the step counter is 0, and the\n"
         "start file names FILE.ato from then on. A file that cannot be opened gives\n"
         "the message Open gives, and the window stays as it started.\n"
         "\n"
         "      --help             show this text and exit\n"
         "      --version          show the version and exit\n"
         "\n"
         "The options of Qt are taken too, for example -platform NAME or -style NAME.\n"
         "\n"
         "Exit status: 0 when the window was closed, or after --help or --version;\n"
         "2 usage error.\n";
}

const char* WindowVersionText() {
  return "orvanta " ORVANTA_VERSION "\n";
}

}  // namespace orv
