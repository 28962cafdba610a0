// Ctrl-C, SIGTERM and SIGHUP during a run, and the progress bar on a terminal.
#include <chrono>
#include <thread>

#include "cli/fixture.h"

namespace orv::test {
namespace {

class RunnerInterrupt : public RunnerTest {
 protected:
  void ExpectOutputsOfAnInterruptedRun(int signal, int status, const char* by);
};

// Returns -1 when the message is absent, which fails the callers' check for a step above 0. A
// non-empty `by` must end in a space, as it is joined directly to "at step ".
int InterruptedStep(const std::string& err, const std::string& by = "") {
  const std::string mark = "orvanta-run: interrupted " + by + "at step ";
  const auto at = err.find(mark);
  if (at == std::string::npos) return -1;
  return std::stoi(err.substr(at + mark.size()));
}

TEST_F(RunnerInterrupt, ASignalWritesOutputAndTrajectoryAsOfTheLastStep) {
  struct Case {
    int signal;
    int status;
    const char* by;
  };
  // The status is 128 plus the signal number: 2, 15 and 1 here. Wait() reports the same sum for a
  // child killed by the signal, so it is the message and the files that show an orderly end.
  const Case cases[] = {
      {SIGINT, 130, ""}, {SIGTERM, 143, "by SIGTERM "}, {SIGHUP, 129, "by SIGHUP "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.by);
    ExpectOutputsOfAnInterruptedRun(c.signal, c.status, c.by);
  }
}

void RunnerInterrupt::ExpectOutputsOfAnInterruptedRun(int signal, int status, const char* by) {
  WriteEnsemble(LivelyEnsemble(), Path("in.ato"));
  // Far more steps than can finish, so only the signal ends the run. The wait below has to be long
  // enough for at least one step.
  Program run(dir_, {"-n", "2000000000", "--every", "1000000", "-o", Name("out.ato"),
                     "--trajectory", Name("t.xyz"), Name("in.ato")});
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  run.Signal(signal);
  const Outcome o = run.Wait();
  ASSERT_EQ(o.status, status) << o.err;
  const int step = InterruptedStep(o.err, by);
  ASSERT_GT(step, 0) << o.err;
  EXPECT_NE(o.err.find("\n" + std::to_string(step) + " steps in "), std::string::npos) << o.err;

  const GlobalState start = LoadEnsemble(Path("in.ato"));
  // Repeats the same number of steps in this process. EXPECT_TRUE on == keeps the binary records
  // out of the failure message.
  EXPECT_TRUE(FileText(Path("out.ato")) == RecordAfterSteps(start, RunSwitches{}, step));
  const std::string frames = FileText(Path("t.xyz"));
  EXPECT_NE(frames.find(" Step=0 "), std::string::npos);
  EXPECT_NE(frames.find(" Step=" + std::to_string(step) + " "), std::string::npos);
  // Two frames of a count line, a comment line and 6 rows make 16 lines. This holds while the
  // signal comes before step 1000000, where a third frame would be due.
  EXPECT_EQ(std::count(frames.begin(), frames.end(), '\n'), 2 * (2 + 6));
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"child.err", "child.out", "in.ato", "out.ato",
                                             "t.xyz"}));  // no temporary file
}

TEST_F(RunnerInterrupt, QuietRunStillSaysItWasInterrupted) {
  WriteEnsemble(LivelyEnsemble(), Path("in.ato"));
  Program run(dir_, {"-q", "-n", "2000000000", Name("in.ato")});
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  run.Signal(SIGINT);
  const Outcome o = run.Wait();
  EXPECT_EQ(o.status, 130);
  const int step = InterruptedStep(o.err);
  EXPECT_GT(step, 0);
  // The whole text is compared, so a summary after the message would fail too.
  EXPECT_EQ(o.err, "orvanta-run: interrupted at step " + std::to_string(step) + "\n");
}

// Runs with standard error on a pseudo-terminal and returns what it showed.
std::string TerminalError(const fs::path& dir, const std::vector<std::string>& args, int& status) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  EXPECT_GE(master, 0);
  grantpt(master);
  unlockpt(master);
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  EXPECT_GE(slave, 0);
  Program run(dir, args, slave);
  // The child has its own copy. While this one stayed open, the read below would not end when the
  // child exits.
  close(slave);
  std::string shown;
  char chunk[4096];
  // Drained before Wait(), since a child that fills the terminal's buffer blocks until someone
  // reads. The loop ends on 0 or on an error; Linux reports EIO once the last slave descriptor is
  // closed.
  for (ssize_t n; (n = read(master, chunk, sizeof chunk)) > 0;) shown.append(chunk, n);
  close(master);
  status = run.Wait().status;
  return shown;
}

TEST_F(RunnerInterrupt, ProgressBarOnlyOnATerminalAndNotWhenQuiet) {
  WriteEnsemble(LivelyEnsemble(), Path("in.ato"));
  int status = -1;
  const std::string shown = TerminalError(dir_, {"-n", "300", Name("in.ato")}, status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(shown.find("300/300 steps"), std::string::npos) << shown;
  EXPECT_NE(shown.find(" left"), std::string::npos) << shown;
  EXPECT_NE(shown.find("[########################]"), std::string::npos) << shown;
  // The bar is wiped before the summary, which stands on a line of its own.
  EXPECT_NE(shown.find("\r\033[K300 steps in "), std::string::npos) << shown;

  const std::string quiet = TerminalError(dir_, {"-q", "-n", "300", Name("in.ato")}, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(quiet, "");
}

}  // namespace
}  // namespace orv::test
