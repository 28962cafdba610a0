// Whole runs of orvanta-run against the core's own results.
#include <cstring>
#include <limits>
#include <sstream>

#include "cli/fixture.h"
#include "core/numtext.h"

namespace orv::test {
namespace {

using RunnerRuns = RunnerTest;

TEST_F(RunnerRuns, NoStepsWritesTheFileBackByteForByte) {
  GlobalState s = LivelyEnsemble();
  // A NaN with a payload in an absent slot, and a presence byte of 7.
  const uint8_t payload[10] = {0x21, 0x43, 0x65, 0x87, 0xA9, 0xCB, 0xED, 0xC0, 0xFF, 0xFF};
  // Copying the bytes sets the exact bit pattern, which a floating-point assignment would not
  // spell out. LivelyEnsemble leaves slots 40 and 60 unused.
  std::memcpy(&s.TaonY[40], payload, sizeof payload);
  // A value other than 1 shows that the byte is carried through and not reduced to a plain yes or
  // no.
  s.TaonPresent[60] = 7;
  WriteEnsemble(s, Path("in.ato"));

  const Outcome o = RunIt({"--steps", "0", "-o", Name("out.ato"), Name("in.ato")});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(FileText(Path("out.ato")), FileText(Path("in.ato")));
  // Equal files alone would also pass if both had lost the gap bytes, so the two set by
  // LivelyEnsemble are looked for by value.
  EXPECT_EQ(FileText(Path("out.ato")).substr(190, 2), "\xAB\xCD");
}

// One run told twice: as command line options and as the settings the core is given. Both must
// describe the same run, or the bits differ.
struct SwitchCase {
  std::vector<std::string> args;
  RunSwitches switches;
  Extended dt;  // 0: the file's own
};

// Fields not named here keep the defaults of RunSwitches. The four flags are all bool, so a
// swapped pair compiles without complaint.
RunSwitches Switches(BoundaryMode mode, bool blockade, bool cool, bool exp, bool taoscope) {
  RunSwitches r;
  r.boundary = mode;
  r.Blockade = blockade;
  r.Cool = cool;
  r.law.ExpPartOn = exp;
  r.law.TaoscopeOn = taoscope;
  return r;
}

TEST_F(RunnerRuns, StepsGiveTheCoresOwnBitsForEverySwitch) {
  using B = BoundaryMode;
  // The first case has no options and so pins the defaults: AtomStand with every flag off. The
  // thread options have no counterpart in the expected switches, because the result must be the
  // same bits for any of these counts. The cases also mix "--name value" with "--name=value", and
  // -1e-3 must be taken as a value although it begins with a dash.
  const SwitchCase cases[] = {
      {{}, Switches(B::AtomStand, false, false, false, false), 0},
      {{"--boundary", "hot", "--blockade", "--cool"},
       Switches(B::HotContact, true, true, false, false),
       0},
      {{"--boundary", "cold", "--exp-part", "-j", "3"},
       Switches(B::ColdContact, false, false, true, false),
       0},
      {{"--boundary=elcurrent1", "--taoscope", "-j", "1"},
       Switches(B::ElecCurrent1, false, false, false, true),
       0},
      {{"--boundary", "elcurrent2", "--dt", "0.02", "--threads=2"},
       Switches(B::ElecCurrent2, false, false, false, false),
       0.02L},
      {{"--boundary", "atomstand", "--dt", "-1e-3", "--cool", "--exp-part", "--taoscope"},
       Switches(B::AtomStand, false, true, true, true),
       -1e-3L},
  };
  WriteEnsemble(LivelyEnsemble(), Path("in.ato"));
  const GlobalState start = LoadEnsemble(Path("in.ato"));
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    for (const char* a : {"-q", "-n", "7", "-o"}) args.push_back(a);
    args.push_back(Name("out.ato"));
    args.push_back(Name("in.ato"));
    const Outcome o = RunIt(args);
    ASSERT_EQ(o.status, 0) << o.err;
    // A fresh copy for each case, so that a dt set for one does not reach the next.
    GlobalState expected = start;
    if (c.dt != 0) expected.RunParameters.dt = c.dt;
    // EXPECT_TRUE on a comparison keeps gtest from printing two whole binary records when they
    // differ.
    EXPECT_TRUE(FileText(Path("out.ato")) == RecordAfterSteps(expected, c.switches, 7))
        << "with " << ::testing::PrintToString(c.args);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out, "");
  }
}

TEST_F(RunnerRuns, OutputMayReplaceTheInput) {
  WriteEnsemble(LivelyEnsemble(), Path("in.ato"));
  // Loaded before the run, since the run overwrites this file and the starting state would be
  // gone.
  const GlobalState start = LoadEnsemble(Path("in.ato"));
  const Outcome o = RunIt({"-q", "-n", "3", "-o", Name("in.ato"), Name("in.ato")});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(FileText(Path("in.ato")) == RecordAfterSteps(start, RunSwitches{}, 3));
}

TEST_F(RunnerRuns, SummaryUnlessQuietEvenWhenStandardErrorIsNoTerminal) {
  WriteEnsemble(LivelyEnsemble(), Path("in.ato"));
  // Program sends standard error to a file, which is what makes it no terminal here.
  const Outcome loud = RunIt({"-n", "5", Name("in.ato")});
  EXPECT_EQ(loud.status, 0);
  EXPECT_EQ(loud.out, "");
  // The time and the rate vary from run to run, so only the fixed words around them are checked.
  EXPECT_TRUE(loud.err.starts_with("5 steps in ")) << loud.err;
  EXPECT_NE(loud.err.find(" s, "), std::string::npos) << loud.err;
  EXPECT_TRUE(loud.err.ends_with(" steps/s\n")) << loud.err;
  // A single newline means the summary is the only line, with no progress lines before it.
  EXPECT_EQ(std::count(loud.err.begin(), loud.err.end(), '\n'), 1);

  const Outcome quiet = RunIt({"--quiet", "-n", "5", Name("in.ato")});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
}

TEST_F(RunnerRuns, PrintListsParametersThenPresentSlots) {
  GlobalState s = LivelyEnsemble();
  // Has no finite decimal form, so it shows the rounding of the printout to 15 significant digits.
  s.RunParameters.F2 = 1.0L / 3;
  s.TaonUY[76] = -2.5e-7L;
  s.TaonX[3] = 42;  // absent: not listed
  s.TaonZ[1] = std::numeric_limits<Extended>::infinity();
  WriteEnsemble(s, Path("in.ato"));
  // An untouched twin of the input, compared at the end to show that printing did not change the
  // file.
  WriteEnsemble(s, Path("same.ato"));

  // The printed dt is the 0.5 given here, not the file's 0.001, and the output named by -o is not
  // written.
  const Outcome o = RunIt({"--print", "--dt", "0.5", "-o", Name("unused.ato"), Name("in.ato")});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  std::istringstream lines(o.out);
  std::vector<std::string> got;
  for (std::string line; std::getline(lines, line);) got.push_back(line);
  // Parameters come group by group, then the slots in rising order as number, X, Y, Z, UX, UY, UZ.
  // Slot 76 thus shows its UY of -2.5e-7 in the sixth column, and slot 77 is listed because its
  // presence byte of 255 is not zero.
  const std::vector<std::string> expected = {"dt = 0.5",
                                             "A1 = 1",
                                             "B1 = 1",
                                             "C1 = 2",
                                             "D1 = 3",
                                             "F1 = 4",
                                             "G1 = 5",
                                             "A2 = 1",
                                             "B2 = 1",
                                             "C2 = 2",
                                             "D2 = 3",
                                             "F2 = 0.333333333333333",
                                             "G2 = 5",
                                             "A3 = 1",
                                             "B3 = 1",
                                             "C3 = 2",
                                             "D3 = 3",
                                             "F3 = 4",
                                             "G3 = 5",
                                             "math = correct",
                                             "1 0.5 0 INF 0 0 0",
                                             "2 -0.6 0.3 0.1 0.25 0 0",
                                             "51 0 1.1 -0.2 0 0 -0.5",
                                             "52 0.2 -1 0.4 0 0 0",
                                             "76 1.3 0.9 0.7 0 -2.5E-7 0",
                                             "77 -1.2 -0.8 -0.5 0 0 0"};
  EXPECT_EQ(got, expected);
  EXPECT_FALSE(fs::exists(Path("unused.ato")));
  // A negative zero keeps its sign.
  EXPECT_EQ(RunIt({"--print", "--dt", "-0", Name("in.ato")}).out.substr(0, 9), "dt = -0\nA");
  EXPECT_EQ(FileText(Path("in.ato")), FileText(Path("same.ato")));
}

TEST_F(RunnerRuns, HelpAndVersion) {
  const Outcome help = RunIt({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: orvanta-run [options] FILE.ato\n")) << help.out;
  // Only the options and the names of their arguments are looked for, so the wording and layout of
  // the help may change without breaking this test.
  for (const char* option : {"--steps N", "--output FILE", "--dt X", "--boundary MODE",
                             "--blockade", "--cool", "--exp-part", "--taoscope", "--threads N",
                             "--trajectory FILE", "--every K", "--print", "--quiet", "--version"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  const Outcome version = RunIt({"--version"});
  EXPECT_EQ(version.status, 0);
  // ORVANTA_VERSION must be defined as a string literal, because it is joined to its neighbours at
  // compile time.
  EXPECT_EQ(version.out, "orvanta-run " ORVANTA_VERSION "\n");
  EXPECT_EQ(version.err, "");
}

}  // namespace
}  // namespace orv::test
