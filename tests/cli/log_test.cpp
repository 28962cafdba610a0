// The energy log of orvanta-run (--log): which steps, what each line holds,
// and what a failure leaves.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "cli/fixture.h"
#include "core/energy.h"

namespace orv::test {
namespace {

// The lines of the CSV after its comment line, split at the commas.
std::vector<std::vector<std::string>> CsvLines(const std::string& text) {
  std::vector<std::vector<std::string>> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // Comment lines are dropped wherever they stand, so index 0 of the result is the header row
    // and index 1 the first logged step.
    if (line.starts_with('#')) continue;
    lines.emplace_back();
    std::istringstream fields(line);
    // getline yields nothing after a trailing comma, so "1,2," gives two fields. An empty line
    // gives a row without fields, on which at(0) throws.
    for (std::string field; std::getline(fields, field, ',');) lines.back().push_back(field);
  }
  return lines;
}

// The order matters: the tests below read the total at index 2 and group g at index 2 + g.
const std::vector<std::string> Header = {"step",          "time",          "energy",
                                         "energy_group1", "energy_group2", "energy_group3"};

// The steps of the lines after the header.
std::vector<std::string> LoggedSteps(const std::string& text) {
  std::vector<std::string> steps;
  const auto lines = CsvLines(text);
  // An empty log gives an empty list here, not an error. The steps stay text, so a step written as
  // "10.0" would not match "10".
  for (std::size_t i = 1; i < lines.size(); ++i) steps.push_back(lines[i].at(0));
  return steps;
}

// The 21 significant digits that the log writes give back every bit.
void ExpectLogged(const std::string& field, Extended value) {
  const Extended read = std::strtold(field.c_str(), nullptr);
  // Comparing bytes instead of values tells 0 from -0 and ignores what a long double holds beyond
  // ExtendedBytes.
  EXPECT_EQ(std::memcmp(&read, &value, ExtendedBytes), 0) << field;
}

using RunnerLog = RunnerTest;

TEST_F(RunnerLog, FirstEveryKthAndLastStepAsTheFrames) {
  WriteEnsemble(LivelyEnsemble(), Path("in.ato"));
  // Step 25 is no multiple of 10 but is logged as the last one; step 30 is both and appears once.
  // The case of 30 steps without --every pins the default interval of 10.
  const std::pair<std::vector<std::string>, std::vector<std::string>> cases[] = {
      {{"-n", "25", "--every", "10"}, {"0", "10", "20", "25"}},
      {{"-n", "3", "--every", "1"}, {"0", "1", "2", "3"}},
      {{"-n", "0"}, {"0"}},
      {{"-n", "30"}, {"0", "10", "20", "30"}},
  };
  for (const auto& [options, steps] : cases) {
    std::vector<std::string> args = options;
    for (const std::string& a : {std::string("-q"), std::string("--log"), Name("e.csv"),
                                 std::string("--trajectory"), Name("t.xyz"), Name("in.ato")}) {
      args.push_back(a);
    }
    const Outcome o = RunIt(args);
    ASSERT_EQ(o.status, 0) << o.err;
    const std::string log = FileText(Path("e.csv"));
    EXPECT_EQ(log.substr(0, log.find('\n')), "# math=correct");
    EXPECT_EQ(CsvLines(log).at(0), Header);
    EXPECT_EQ(LoggedSteps(log), steps) << ::testing::PrintToString(options);
  }
}

TEST_F(RunnerLog, LinesHoldTheTimeAndTheEnergyInTotalAndPerGroup) {
  WriteEnsemble(LivelyEnsemble(), Path("in.ato"));
  const Outcome o = RunIt({"-q", "-n", "8", "--every", "4", "--dt", "0.002", "--cool", "--log",
                           Name("e.csv"), Name("in.ato")});
  ASSERT_EQ(o.status, 0) << o.err;
  const auto lines = CsvLines(FileText(Path("e.csv")));
  // The header, then steps 0, 4 and 8.
  ASSERT_EQ(lines.size(), 4u);

  // The expected values come from the core itself, started from the same file and stepped
  // alongside the log with the same dt and switches.
  GlobalState core = LoadEnsemble(Path("in.ato"));
  core.RunParameters.dt = 0.002L;
  RunSwitches cool;
  cool.Cool = true;
  for (int line = 1; line <= 3; ++line) {
    SCOPED_TRACE(line);
    const auto& fields = lines[line];
    ASSERT_EQ(fields.size(), 6u);
    EXPECT_EQ(fields[0], std::to_string(core.StepCount));
    // The time is one product, not a sum of dt over the steps, whose rounding could differ in the
    // last bits.
    ExpectLogged(fields[1], core.StepCount * 0.002L);
    const KineticEnergy energy = ComputeKineticEnergy(core);
    // Slots 2 and 51 start with a speed, so groups 1 and 2 must show energy; this keeps the
    // comparison from passing on zeros alone.
    EXPECT_GT(energy.group[1], 0);
    EXPECT_GT(energy.group[2], 0);
    ExpectLogged(fields[2], energy.total);
    for (int g = 1; g <= 3; ++g) ExpectLogged(fields[2 + g], energy.group[g]);
    for (int i = 0; i < 4; ++i) Step(core, cool, 1);
  }
}

TEST_F(RunnerLog, APlaceThatCannotBeWrittenFailsBeforeTheRunAndKeepsTheOldLog) {
  WriteEnsemble(LivelyEnsemble(), Path("in.ato"));
  fs::create_directory(Path("taken"));
  std::ofstream(Path("old.csv")) << "old lines";
  // In the last case the log itself could be written and only the output is refused, yet the old
  // log must survive.
  ExpectRefusedBeforeTheRun({
      {{"--log", Name("nodir/e.csv")}, Name("nodir/e.csv") + ": File not found"},
      {{"--log", Name("taken")}, Name("taken") + ": File access denied"},
      {{"--log", Name("old.csv"), "-o", Name("taken")}, Name("taken") + ": File access denied"},
  });
  EXPECT_TRUE(fs::is_empty(Path("taken")));
  EXPECT_EQ(FileText(Path("old.csv")), "old lines");
  EXPECT_FALSE(fs::exists(Path("nodir")));
}

TEST_F(RunnerLog, AFailingStepEndsTheLogAtTheStepBefore) {
  GlobalState s = LivelyEnsemble();
  s.RunParameters.C3 = 0;  // every evaluation of the law divides by zero
  WriteEnsemble(s, Path("in.ato"));
  const Outcome o =
      RunIt({"-q", "-n", "20", "--every", "1", "--log", Name("e.csv"), Name("in.ato")});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "orvanta-run: Floating point division by zero at step 1\n");
  // With --every 1 a completed step 1 would have its own line; the line of step 0 stays in the
  // file despite the failure.
  EXPECT_EQ(LoggedSteps(FileText(Path("e.csv"))), std::vector<std::string>{"0"});
}

}  // namespace
}  // namespace orv::test
