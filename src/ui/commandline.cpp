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

// The options that Qt takes out of the command line itself, each with or
// without a value after it (also written "--name" or "-name=value").
struct ToolkitOption {
  std::string_view name;
  bool value;
};
constexpr ToolkitOption ToolkitOptions[] = {
    {"platform", true},        {"platformpluginpath", true},
    {"platformtheme", true},   {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true},
    {"qwindowtitle", true},    {"display", true},
    {"geometry", true},        {"session", true},
    {"style", true},           {"stylesheet", true},
    {"qmljsdebugger", true},   {"reverse", false},
    {"widgetcount", false},    {"nograb", false},
    {"dograb", false},
};

// How many arguments from argv[k] on are one of Qt's options: 0 when
// argv[k] is none, 1 for a flag or "-name=value", 2 for "-name value", and
// -1 for an option whose value is missing (Qt would abort on it).
int ToolkitOptionLength(int k, int argc, const char* const* argv, WindowCommandLine& c) {
  std::string_view arg = argv[k];
  if (arg.size() < 2 || arg[0] != '-') return 0;
  arg.remove_prefix(arg.size() > 2 && arg[1] == '-' ? 2 : 1);
  const size_t equals = arg.find('=');
  const std::string_view name = arg.substr(0, equals);
  for (const ToolkitOption& option : ToolkitOptions) {
    if (option.name != name) continue;
    if (name == "style") c.styleGiven = true;
    if (!option.value) return 1;
    if (equals != std::string_view::npos) {
      if (name == "platform") c.platform = arg.substr(equals + 1);
      return 1;
    }
    if (k + 1 >= argc) return -1;
    if (name == "platform") c.platform = argv[k + 1];
    return 2;
  }
  return 0;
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
    const int length = options ? ToolkitOptionLength(k, argc, argv, c) : 0;
    if (length > 0) {
      k += length - 1;
      continue;
    }
    if (length < 0) {
      c.error = "option '" + arg + "' needs a value";
    } else if (options && arg.size() > 1 && arg[0] == '-') {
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

bool DisplayMissing(const WindowCommandLine& command, const char* platformVariable,
                    const char* x11Display, const char* waylandDisplay) {
  const auto empty = [](const char* text) { return text == nullptr || *text == '\0'; };
  return command.platform.empty() && empty(platformVariable) && empty(x11Display) &&
         empty(waylandDisplay);
}

const char* NoDisplayText() {
  return "no display to show the window on: set DISPLAY (X11) or WAYLAND_DISPLAY, or start it "
         "with -platform offscreen";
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
         "The options of Qt are taken too, for example -platform NAME, or -style NAME\n"
         "for another look than the program's own (Fusion), in which the controls may\n"
         "not show all their colours.\n"
         "\n"
         "Exit status: 0 when the window was closed, or after --help or --version;\n"
         "1 when --help or --version could not be written; 2 usage error; 3 no display\n"
         "(neither DISPLAY nor WAYLAND_DISPLAY set, and no platform chosen).\n";
}

const char* WindowVersionText() {
  return "orvanta " ORVANTA_VERSION "\n";
}

}  // namespace orv
