// Checkpoints of orvanta-run: a chain of runs through them is one long run.
#include "io/checkpoint.h"

#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "app/open.h"
#include "cli/fixture.h"

namespace orv::test {
namespace {

using RunnerCheckpoints = RunnerTest;

const fs::path Examples = ORVANTA_EXAMPLES_DIR;

struct ChainCase {
  const char* example;
  std::vector<std::string> switches;
};

// 10 runs of 100 steps, each going on from the checkpoint of the one before,
// end in the very bytes of one run of 1000 steps, in every boundary mode.
TEST_F(RunnerCheckpoints, TenRunsOfAHundredStepsAreOneRunOfAThousand) {
  const ChainCase cases[] = {
      {"cloud", {"--boundary", "atomstand"}},
      {"contact", {"--boundary", "hot"}},
      {"contact", {"--boundary", "cold", "--cool"}},
      {"elcurrent1", {"--boundary", "elcurrent1"}},
      {"elcurrent2", {"--boundary", "elcurrent2"}},
      {"blockade", {"--boundary", "hot", "--blockade"}},
  };
  for (const ChainCase& c : cases) {
    const std::string source = (Examples / (std::string(c.example) + ".ato")).string();
    auto run = [&](const std::string& steps, const std::string& from, const std::string& to) {
      std::vector<std::string> args = {"-q", "-j", "2", "-n", steps, "--checkpoint", to};
      args.insert(args.end(), c.switches.begin(), c.switches.end());
      args.push_back(from);
      const Outcome o = RunIt(args);
      ASSERT_EQ(o.status, 0) << o.err;
    };
    run("1000", source, Name("long.ato"));
    run("100", source, Name("chain.ato"));
    for (int k = 1; k < 10; ++k) run("100", Name("chain.ato"), Name("chain.ato"));
    const std::string chain = FileText(Path("chain.ato"));
    EXPECT_EQ(chain.size(), 15324u);
    EXPECT_TRUE(chain == FileText(Path("long.ato"))) << c.example << " " << c.switches[1];
    GlobalState end;
    ASSERT_TRUE(OpenEnsemble(end, Name("chain.ato"), OpenForRunner).checkpoint);
    EXPECT_EQ(end.StepCount, 1000);
  }
}

// Going on from a checkpoint, frames, log lines and the summary count on
// from its step; the output as ensemble file is its record.
TEST_F(RunnerCheckpoints, ARunGoesOnFromTheStepOfTheCheckpoint) {
  WriteEnsemble(LivelyEnsemble(), Path("in.ato"));
  ASSERT_EQ(RunIt({"-q", "-n", "30", "--checkpoint", Name("c.ato"), Name("in.ato")}).status, 0);
  const Outcome o = RunIt({"-n", "25", "--every", "20", "--trajectory", Name("t.xyz"), "--log",
                           Name("e.csv"), "-o", Name("out.ato"), Name("c.ato")});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err.substr(0, 14), "25 steps in 0.") << o.err;
  const std::string frames = FileText(Path("t.xyz"));
  for (const char* step : {" Step=30 ", " Step=40 ", " Step=55 "}) {
    EXPECT_NE(frames.find(step), std::string::npos) << step;
  }
  EXPECT_EQ(frames.find(" Step=0 "), std::string::npos);
  const std::string log = FileText(Path("e.csv"));
  EXPECT_EQ(log.find("\n30,"), log.find('\n', log.find('\n') + 1));

  GlobalState whole = LoadEnsemble(Path("in.ato"));
  EXPECT_EQ(FileText(Path("out.ato")), RecordAfterSteps(whole, RunSwitches{}, 55));
}

// The step counter is 32 bits: a run that would pass its end is refused
// before its first step, and one that reaches it exactly is made.
TEST_F(RunnerCheckpoints, ARunThatWouldPassTheStepCountersEndIsRefused) {
  GlobalState s = LivelyEnsemble();
  s.StepCount = 2147483645;
  WriteBytes(Name("c.ato"), CheckpointBytes(s, LawMath::Correct));
  const Outcome refused = RunIt({"-q", "-n", "5", "--log", Name("e.csv"), Name("c.ato")});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err,
            "orvanta-run: --steps: 5 more steps from step 2147483645 would pass the step "
            "counter's end, 2147483647\n");
  EXPECT_FALSE(fs::exists(Path("e.csv")));
  const Outcome made = RunIt({"-q", "-n", "2", "--log", Name("e.csv"), Name("c.ato")});
  EXPECT_EQ(made.status, 0) << made.err;
  const std::string log = FileText(Path("e.csv"));
  EXPECT_NE(log.find("\n2147483647,"), std::string::npos) << log;
  EXPECT_EQ(log.find("\n-"), std::string::npos) << log;
}

// A damaged checkpoint stops the run before its first step, with the reason,
// and no file is written.
TEST_F(RunnerCheckpoints, ADamagedCheckpointIsRefusedAndWritesNothing) {
  WriteEnsemble(LivelyEnsemble(), Path("in.ato"));
  ASSERT_EQ(RunIt({"-q", "-n", "3", "--checkpoint", Name("c.ato"), Name("in.ato")}).status, 0);
  const std::string good = FileText(Path("c.ato"));
  struct DamageCase {
    int at;
    char byte;
    const char* message;
  };
  const DamageCase cases[] = {
      {7000, static_cast<char>(good[7000] ^ 0x40),
       "the checkpoint's check sum does not match: the file was changed or damaged"},
      // A damaged tag must not pass for a plain ensemble that starts anew.
      {6296, 'o',
       "the file is longer than an ensemble record (6296 bytes) but no checkpoint tag follows "
       "it: it looks like a damaged checkpoint"},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.at);
    std::string bytes = good;
    bytes[static_cast<std::size_t>(c.at)] = c.byte;
    WriteBytes(Name("c.ato"), bytes);
    const Outcome o = RunIt({"-q", "-n", "3", "-o", Name("out.ato"), "--checkpoint", Name("c.ato"),
                             "--trajectory", Name("t.xyz"), Name("c.ato")});
    EXPECT_EQ(o.status, 3);
    EXPECT_EQ(o.err, "orvanta-run: " + Name("c.ato") + ": I/O error: " + c.message + "\n");
    EXPECT_EQ(FileText(Path("c.ato")), bytes);
    EXPECT_FALSE(fs::exists(Path("out.ato")));
    EXPECT_FALSE(fs::exists(Path("t.xyz")));
  }
}

// The output and the checkpoint are written each whatever became of the
// other: the one that fails is reported, and the run ends with status 3.
TEST_F(RunnerCheckpoints, TheOutputAndTheCheckpointAreWrittenEachWithoutTheOther) {
  WriteEnsemble(LivelyEnsemble(), Path("in.ato"));
  // Room for the output's 6296 bytes, not for the checkpoint's 15324.
  const Outcome tooLarge = Program(dir_,
                                   {"-q", "-n", "30", "-o", Name("out.ato"), "--checkpoint",
                                    Name("c.ato"), Name("in.ato")},
                                   -1, -1,
                                   [] {
                                     const rlimit limit{8192, 8192};
                                     setrlimit(RLIMIT_FSIZE, &limit);
                                   })
                               .Wait();
  EXPECT_EQ(tooLarge.status, 3);
  EXPECT_EQ(tooLarge.err, "orvanta-run: " + Name("c.ato") + ": I/O error: File too large\n");
  const GlobalState start = LoadEnsemble(Path("in.ato"));
  EXPECT_TRUE(FileText(Path("out.ato")) == RecordAfterSteps(start, RunSwitches{}, 30));
  EXPECT_FALSE(fs::exists(Path("c.ato")));

  // The output's folder gone during the run: the checkpoint holds its end.
  fs::create_directory(Path("sub"));
  Program program(dir_, {"-q", "-n", "2000000000", "-o", Name("sub/out.ato"), "--checkpoint",
                         Name("c.ato"), Name("in.ato")});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  fs::remove(Path("sub"));
  program.Signal(SIGTERM);
  const Outcome gone = program.Wait();
  EXPECT_EQ(gone.status, 3);
  GlobalState end;
  ASSERT_TRUE(OpenEnsemble(end, Name("c.ato"), OpenForRunner).checkpoint);
  EXPECT_GT(end.StepCount, 0);
  EXPECT_EQ(gone.err, "orvanta-run: interrupted by SIGTERM at step " +
                          std::to_string(end.StepCount) + "\norvanta-run: " + Name("sub/out.ato") +
                          ": File not found\n");
}

TEST_F(RunnerCheckpoints, TheCheckpointIsNoOtherFileOfTheRun) {
  WriteEnsemble(LivelyEnsemble(), Path("in.ato"));
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"-o", Name("x"), "--checkpoint", Name("x")},
       "--checkpoint: '" + Name("x") + "' is the output file too"},
      {{"--trajectory", Name("x"), "--checkpoint", Name("x")},
       "--trajectory: '" + Name("x") + "' is the checkpoint too"},
      {{"--log", Name("x"), "--checkpoint", Name("x")},
       "--log: '" + Name("x") + "' is the checkpoint too"},
  };
  for (const auto& [options, message] : cases) {
    std::vector<std::string> args = options;
    args.push_back(Name("in.ato"));
    const Outcome o = RunIt(args);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, "orvanta-run: " + message + "\n");
    EXPECT_FALSE(fs::exists(Path("x")));
  }
}

}  // namespace
}  // namespace orv::test
