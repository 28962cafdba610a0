#include "cli/options.h"

#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/boundary.h"
#include "core/numtext.h"
#include "core/printable.h"

namespace orv::cli {

namespace {

// Values of the options that have no short letter.
enum LongOnly {
  OptDt = 256,
  OptBoundary,
  OptBlockade,
  OptCool,
  OptExpPart,
  OptTaoscope,
  OptTrajectory,
  OptEvery,
  OptLog,
  OptCheckpoint,
  OptSpecies,
  OptMath,
  OptForces,
  OptPrint,
  OptHelp,
  OptVersion
};

constexpr const char* ShortOptions = ":n:o:j:q";

const option LongOptions[] = {{"steps", required_argument, nullptr, 'n'},
                              {"output", required_argument, nullptr, 'o'},
                              {"dt", required_argument, nullptr, OptDt},
                              {"boundary", required_argument, nullptr, OptBoundary},
                              {"blockade", no_argument, nullptr, OptBlockade},
                              {"cool", no_argument, nullptr, OptCool},
                              {"exp-part", no_argument, nullptr, OptExpPart},
                              {"taoscope", no_argument, nullptr, OptTaoscope},
                              {"threads", required_argument, nullptr, 'j'},
                              {"trajectory", required_argument, nullptr, OptTrajectory},
                              {"every", required_argument, nullptr, OptEvery},
                              {"log", required_argument, nullptr, OptLog},
                              {"checkpoint", required_argument, nullptr, OptCheckpoint},
                              {"species", required_argument, nullptr, OptSpecies},
                              {"math", required_argument, nullptr, OptMath},
                              {"forces", no_argument, nullptr, OptForces},
                              {"print", no_argument, nullptr, OptPrint},
                              {"quiet", no_argument, nullptr, 'q'},
                              {"help", no_argument, nullptr, OptHelp},
                              {"version", no_argument, nullptr, OptVersion},
                              {nullptr, 0, nullptr, 0}};

// The name of an option in messages: its long name where it has one.
std::string OptionName(int value) {
  for (const option* o = LongOptions; o->name != nullptr; ++o) {
    if (o->val == value) return std::string("--") + o->name;
  }
  return std::string("-") + static_cast<char>(value);
}

// True for digits alone after an optional sign: an integer, if one too long
// for the counters.
bool AllDigits(std::string_view text) {
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int32_t IntegerArgument(int value, const char* text, int32_t least) {
  int32_t n = 0;
  try {
    n = ParseInteger(text);
  } catch (const ConvertError& e) {
    if (AllDigits(text) && text[0] != '-') {
      throw UsageError(OptionName(value) + ": '" + text + "' is too large (at most 2147483647)");
    }
    throw UsageError(OptionName(value) + ": " + e.what());
  }
  if (n < least) {
    throw UsageError(OptionName(value) + ": '" + text + "' must be " +
                     (least == 0 ? "0 or more" : "at least " + std::to_string(least)));
  }
  return n;
}

// True when the digits before any exponent hold one that is not 0, so that
// the text names a number other than zero.
bool NamesNonZero(std::string_view text) {
  for (const char c : text) {
    if (c == 'e' || c == 'E') break;
    if (c >= '1' && c <= '9') return true;
  }
  return false;
}

// A real number; one too large for extended precision and one so small that
// it would become 0 are both refused, each saying so, since neither is the
// number typed.
Extended RealArgument(int value, const char* text) {
  Extended v = 0;
  try {
    v = ParseExtended(text, '.');
  } catch (const ConvertError& e) {
    errno = 0;
    char* end = nullptr;
    const Extended typed = std::strtold(text, &end);
    if (*text != '\0' && *end == '\0' && std::isinf(typed) && errno == ERANGE &&
        std::strpbrk(text, "xX") == nullptr) {
      throw UsageError(OptionName(value) + ": '" + text +
                       "' is too large for extended precision (at most about 1.19e4932)");
    }
    throw UsageError(OptionName(value) + ": " + e.what());
  }
  // A time step that is no number makes every position NaN, and an infinite
  // one ends the run at once: neither is a run.
  if (std::isnan(v) || std::isinf(v)) {
    throw UsageError(OptionName(value) + ": '" + text + "' is not a finite number");
  }
  if (v == 0 && NamesNonZero(text)) {
    throw UsageError(OptionName(value) + ": '" + text +
                     "' is too small for extended precision and would be 0 (the least is about "
                     "3.65e-4951)");
  }
  return v;
}

BoundaryMode BoundaryArgument(const char* text) {
  if (const auto mode = BoundaryModeNamed(text)) return *mode;
  throw UsageError(std::string("--boundary: '") + text + "' is not one of " + BoundaryModeNames);
}

LawMath MathArgument(const char* text) {
  if (const auto math = LawMathNamed(text)) return *math;
  throw UsageError(std::string("--math: '") + text + "' is not one of correct | x87");
}

// A file name; an empty one would silently write nothing.
std::string FileArgument(int value, const char* text) {
  if (text[0] == '\0') throw UsageError(OptionName(value) + ": an empty file name");
  return text;
}

// Three names separated by commas ("H,He,Li"), each one word of printable
// characters, since a frame's columns are separated by blanks.
TrajectorySpecies SpeciesArgument(const char* text) {
  const std::string_view all(text);
  TrajectorySpecies species;
  std::size_t start = 0;
  for (std::size_t k = 0; k < species.size(); ++k) {
    const std::size_t comma = all.find(',', start);
    const bool last = k + 1 == species.size();
    if (last != (comma == std::string_view::npos)) {
      throw UsageError(std::string("--species: '") + text + "' is not three names A,B,C");
    }
    species[k] = all.substr(start, last ? std::string_view::npos : comma - start);
    const bool printable = std::all_of(species[k].begin(), species[k].end(), [](char c) {
      return static_cast<unsigned char>(c) > ' ' && c != '\x7F';
    });
    if (species[k].empty() || !printable) {
      throw UsageError(std::string("--species: '") + text + "' holds an empty name or a blank");
    }
    // Names are text: a reader gives them back as strings.
    if (!IsUtf8(species[k])) {
      throw UsageError(std::string("--species: '") + text + "' is not UTF-8 text");
    }
    start = comma + 1;
  }
  return species;
}

bool IsKnown(int value) {
  for (const option* o = LongOptions; o->name != nullptr; ++o) {
    if (o->val == value) return true;
  }
  return false;
}

// The message for what getopt refused ('?' or ':'). A long option leaves
// optopt 0 when unknown, or its value when it got a value it takes none of.
std::string Refusal(int value, int argc, char** argv) {
  if (value == ':') return OptionName(optopt) + ": missing value";
  if (optopt != 0 && IsKnown(optopt)) return OptionName(optopt) + ": takes no value";
  if (optopt != 0) return std::string("unknown option '-") + static_cast<char>(optopt) + "'";
  std::string typed = optind - 1 < argc ? argv[optind - 1] : "";
  return "unknown option '" + typed.substr(0, typed.find('=')) + "'";
}

void Apply(RunOptions& o, int value, const char* arg) {
  switch (value) {
    case 'n':
      o.steps = IntegerArgument(value, arg, 0);
      break;
    case 'o':
      o.output = FileArgument(value, arg);
      break;
    case OptDt:
      o.dt = RealArgument(value, arg);
      break;
    case OptBoundary:
      o.switches.boundary = BoundaryArgument(arg);
      break;
    case OptBlockade:
      o.switches.Blockade = true;
      break;
    case OptCool:
      o.switches.Cool = true;
      break;
    case OptExpPart:
      o.switches.law.ExpPartOn = true;
      break;
    case OptTaoscope:
      o.switches.law.TaoscopeOn = true;
      break;
    case 'j':
      o.threads = IntegerArgument(value, arg, 1);
      break;
    case OptTrajectory:
      o.trajectory = FileArgument(value, arg);
      break;
    case OptEvery:
      o.every = IntegerArgument(value, arg, 1);
      break;
    case OptLog:
      o.log = FileArgument(value, arg);
      break;
    case OptCheckpoint:
      o.checkpoint = FileArgument(value, arg);
      break;
    case OptSpecies:
      o.species = SpeciesArgument(arg);
      break;
    case OptMath:
      o.math = MathArgument(arg);
      break;
    case OptForces:
      o.forces = true;
      break;
    case OptPrint:
      o.action = Action::Print;
      break;
    case 'q':
      o.quiet = true;
      break;
  }
}

}  // namespace

RunOptions ParseRunOptions(int argc, char** argv) {
  RunOptions o;
  bool help = false, version = false;
  opterr = 0;  // the messages below name the option in our own words
  optind = 0;  // full restart of getopt's scan
  for (;;) {
    const int value = getopt_long(argc, argv, ShortOptions, LongOptions, nullptr);
    if (value == -1) break;
    if (value == '?' || value == ':') throw UsageError(Refusal(value, argc, argv));
    if (value == OptHelp) help = true;
    if (value == OptVersion) version = true;
    Apply(o, value, optarg);
  }
  if (help || version) {
    o.action = help ? Action::Help : Action::Version;
    return o;
  }
  if (optind >= argc) throw UsageError("missing the ensemble file (FILE.ato)");
  if (argc - optind > 1) {
    throw UsageError(std::string("one ensemble file only; '") + argv[optind + 1] + "' is extra");
  }
  o.input = argv[optind];
  if (o.forces && o.trajectory.empty() && o.action == Action::Run) {
    throw UsageError("--forces: there is no --trajectory to write them into");
  }
  return o;
}

const char* UsageText() {
  return "Usage: orvanta-run [options] FILE.ato\n"
         "Runs the ensemble of FILE.ato without a window; a checkpoint as FILE.ato goes on\n"
         "exactly where its run stopped, step counter included.\n"
         "\n"
         "  -n, --steps N          steps to run (default 1000; 0 is allowed and runs none)\n"
         "  -o, --output FILE      write the final ensemble as an ensemble file (the record\n"
         "                         only: a run from it starts the boundary rules' corrections\n"
         "                         and the step counter anew)\n"
         "      --checkpoint FILE  write the final state as a checkpoint: an ensemble file\n"
         "                         that a run continues exactly, bit for bit\n"
         "      --dt X             time step (default: the dt stored in the file); also stored\n"
         "                         into the output\n"
         "      --boundary MODE    atomstand (default) | hot | cold | elcurrent1 | elcurrent2\n"
         "      --blockade         the blockade form of the step\n"
         "      --cool             velocity damping\n"
         "      --exp-part         the exponential part in place of the G shape term\n"
         "      --taoscope         the Taoscope sign rule\n"
         "      --math MATH        correct (default): exp and ln correctly rounded, the same\n"
         "                         bits on every x86-64 CPU; x87: the bits of version 1.1,\n"
         "                         from the CPU's x87 instructions (a checkpoint goes on with\n"
         "                         the math that made it unless this is given)\n"
         "  -j, --threads N        at most N worker threads for the law (default: as many as\n"
         "                         the step's work pays for, at most the usable CPUs)\n"
         "      --trajectory FILE  write frames in extended XYZ\n"
         "      --every K          one frame every K steps (default 10), plus the first and the\n"
         "                         last\n"
         "      --log FILE.csv     write the step, the time and the kinetic energy (total and\n"
         "                         per group) at the steps of the frames, with a header line\n"
         "      --species A,B,C    the species of the three groups in the trajectory\n"
         "                         (default G1,G2,G3; chemical symbols such as H,He,Li\n"
         "                         for ASE)\n"
         "      --forces           the force on each taon in the trajectory too (a forces\n"
         "                         column of 21 digits)\n"
         "      --print            print the ensemble (parameters, then one row per present\n"
         "                         slot) and exit\n"
         "  -q, --quiet            no progress and no summary\n"
         "      --help             show this text and exit\n"
         "      --version          show the version and exit\n"
         "\n"
         "Exit status: 0 done, 1 floating-point error during the run, 2 usage error,\n"
         "3 a file could not be read or written, 128 + the signal when stopped by one\n"
         "(130 Ctrl-C, 143 SIGTERM, 129 SIGHUP).\n";
}

}  // namespace orv::cli
