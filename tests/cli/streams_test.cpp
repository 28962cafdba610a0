// The runner when the world around it gives way: closed pipes and
// descriptors, the file size limit, refused threads and little memory. Every
// file is written as far as it can be, independently of the others, and the
// failure is an exit status, never a signal.
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "cli/fixture.h"

namespace orv::test {
namespace {

using RunnerStreams = RunnerTest;

// The two ends of a pipe whose reading end is closed already.
struct BrokenPipe {
  BrokenPipe() {
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    close(ends[0]);
    write = ends[1];
  }
  ~BrokenPipe() { close(write); }
  int write = -1;
};

void LimitFileSize(rlim_t bytes) {
  const rlimit limit{bytes, bytes};
  setrlimit(RLIMIT_FSIZE, &limit);
}

// The number of columns that a frame's comment line names in Properties=.
long ColumnsNamed(const std::string& comment) {
  const auto at = comment.find("Properties=");
  if (at == std::string::npos) return -1;
  std::istringstream fields(comment.substr(at + 11, comment.find(' ', at) - at - 11));
  long columns = 0;
  for (std::string name, type, count; std::getline(fields, name, ':') &&
                                      std::getline(fields, type, ':') &&
                                      std::getline(fields, count, ':');) {
    columns += std::stol(count);
  }
  return columns;
}

// The frames of a trajectory: its steps, and false when one is torn.
std::vector<int> FrameSteps(const std::string& text, bool& whole) {
  std::vector<int> steps;
  std::istringstream in(text);
  whole = true;
  for (std::string count; std::getline(in, count);) {
    std::string comment;
    if (!std::getline(in, comment)) return whole = false, steps;
    const auto at = comment.find(" Step=");
    if (at == std::string::npos) return whole = false, steps;
    steps.push_back(std::stoi(comment.substr(at + 6)));
    const long columns = ColumnsNamed(comment);
    for (int row = 0, n = std::stoi(count); row < n; ++row) {
      std::string line;
      if (!std::getline(in, line) || std::count(line.begin(), line.end(), ' ') != columns - 1) {
        return whole = false, steps;
      }
    }
  }
  if (!text.empty() && text.back() != '\n') whole = false;
  return steps;
}

TEST_F(RunnerStreams, TextIntoAClosedPipeIsAWriteError) {
  WriteEnsemble(LivelyEnsemble(), Path("in.ato"));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--print", Name("in.ato")}, {"--help"}, {"--version"}}) {
    SCOPED_TRACE(args[0]);
    BrokenPipe pipe;
    const Outcome o = Program(dir_, args, -1, pipe.write).Wait();
    EXPECT_EQ(o.status, 3);
    EXPECT_EQ(o.err, "orvanta-run: standard output: Broken pipe\n");
  }
}

TEST_F(RunnerStreams, MessagesThatCannotBeSaidStillLeaveEveryFileWritten) {
  WriteEnsemble(LivelyEnsemble(), Path("in.ato"));
  const std::vector<std::string> run = {"-n",    "2000000000",    "--every",      "1000000",
                                        "-o",    Name("out.ato"), "--trajectory", Name("t.xyz"),
                                        "--log", Name("e.csv"),   Name("in.ato")};
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool closed;  // standard error closed, else a broken pipe
  };
  const Case cases[] = {
      {"stopped by SIGTERM, standard error a closed pipe", run, false},
      {"stopped by SIGTERM, standard error closed", run, true},
      {"a short run, standard error closed",
       {"-n", "3", "--every", "1", "-o", Name("out.ato"), "--trajectory", Name("t.xyz"), "--log",
        Name("e.csv"), Name("in.ato")},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(Path("out.ato"));
    BrokenPipe pipe;
    Program program(dir_, c.args, c.closed ? -1 : pipe.write, -1, [&c] {
      if (c.closed) close(STDERR_FILENO);
    });
    const bool longRun = c.args[1] != "3";
    if (longRun) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      program.Signal(SIGTERM);
    }
    const Outcome o = program.Wait();
    // The summary or the interruption could not be said.
    EXPECT_EQ(o.status, 3);
    EXPECT_EQ(FileText(Path("out.ato")).size(), static_cast<std::size_t>(TaonRecordSize));
    bool whole = false;
    const std::vector<int> steps = FrameSteps(FileText(Path("t.xyz")), whole);
    EXPECT_TRUE(whole) << FileText(Path("t.xyz"));
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.front(), 0);
    if (!longRun) {
      EXPECT_EQ(steps, (std::vector<int>{0, 1, 2, 3}));
    }
    const std::string log = FileText(Path("e.csv"));
    EXPECT_EQ(log.find("orvanta-run"), std::string::npos) << log;
    // The math line and the header, then one line per frame.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2 + static_cast<long>(steps.size()));
  }
}

TEST_F(RunnerStreams, TheFileSizeLimitEndsOneFileAndTheOthersAreWritten) {
  WriteEnsemble(LivelyEnsemble(), Path("in.ato"));
  // Room for the output (6296 bytes) but not for 300 lines or frames.
  struct Case {
    std::string option, file, what;
  };
  const Case cases[] = {{"--log", Name("e.csv"), "log"},
                        {"--trajectory", Name("t.xyz"), "trajectory"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome o = Program(dir_,
                              {"-q", "-n", "300", "--every", "1", c.option, c.file, "-o",
                               Name("out.ato"), Name("in.ato")},
                              -1, -1, [] { LimitFileSize(8192); })
                          .Wait();
    EXPECT_EQ(o.status, 3);
    const std::string text = FileText(c.file);
    ASSERT_LE(text.size(), 8192u);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');  // whole lines and frames only
    const int written = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    const int next = c.what == "log" ? written - 2 : written / (2 + 6);
    EXPECT_EQ(o.err, "orvanta-run: " + c.file + ": I/O error: File too large\norvanta-run: the " +
                         c.what + " ends before step " + std::to_string(next) + "\n");
    const GlobalState start = LoadEnsemble(Path("in.ato"));
    EXPECT_TRUE(FileText(Path("out.ato")) == RecordAfterSteps(start, RunSwitches{}, 300));
  }
}

// The address and thread sanitizers need more address space than these
// limits leave.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
void LimitAddressSpace(rlim_t bytes) {
  const rlimit limit{bytes, bytes};
  setrlimit(RLIMIT_AS, &limit);
}

TEST_F(RunnerStreams, ALongLogIsWrittenAsItGrowsNotHeldInMemory) {
  GlobalState lone = LivelyEnsemble();  // one taon: no pairs, quick steps
  for (int j = 2; j <= MaxTaons; ++j) lone.TaonPresent[j] = 0;
  WriteEnsemble(lone, Path("in.ato"));
  // 12 MiB: the runner, but not 50000 lines of some 125 bytes held in memory.
  const Outcome o = Program(dir_,
                            {"-q", "-j", "1", "-n", "50000", "--every", "1", "--log", Name("e.csv"),
                             "-o", Name("out.ato"), Name("in.ato")},
                            -1, -1, [] { LimitAddressSpace(rlim_t{12} << 20); })
                        .Wait();
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string log = FileText(Path("e.csv"));
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 50003);
  EXPECT_EQ(FileText(Path("out.ato")).size(), static_cast<std::size_t>(TaonRecordSize));
}

TEST_F(RunnerStreams, ThreadsThatCannotStartAreDoneWithoutAndTheBitsAreTheSame) {
  WriteEnsemble(LivelyEnsemble(), Path("in.ato"));
  const Outcome alone =
      RunIt({"-q", "-j", "1", "-n", "2000", "-o", Name("alone.ato"), Name("in.ato")});
  ASSERT_EQ(alone.status, 0) << alone.err;
  // 40 MiB: room for the runner and a thread or two, not for eight stacks.
  const Outcome o =
      Program(dir_, {"-q", "-j", "8", "-n", "2000", "-o", Name("limited.ato"), Name("in.ato")}, -1,
              -1, [] { LimitAddressSpace(rlim_t{40} << 20); })
          .Wait();
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  EXPECT_TRUE(FileText(Path("limited.ato")) == FileText(Path("alone.ato")));
}
#endif

}  // namespace
}  // namespace orv::test
