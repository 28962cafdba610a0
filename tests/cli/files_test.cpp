// The files at the edges of a run: what the runner refuses to write over or
// read from, before step 1, and what it leaves when a signal ends it.
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "cli/fixture.h"

namespace orv::test {
namespace {

using RunnerFiles = RunnerTest;

// Waits at most `seconds` for the program, then kills it: a run that blocks
// shows as status 128 + SIGKILL instead of hanging the test.
Outcome WaitAtMost(Program& run, int seconds) {
  // `WNOWAIT` leaves the ended child to be collected, so that `run.Wait()` can still get its
  // status. With `WNOHANG` the call also returns 0 while the child is running, and only a nonzero
  // `si_pid` shows that it has ended, which is why `info` starts out zeroed.
  auto ended = [&run] {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(run.pid()), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid != 0;
  };
  // A hundred sleeps of 10 ms make about a second, so a limit of 5 allows 500 polls. A run that
  // ends early is noticed at the next poll.
  for (int waited = 0; waited < seconds * 100 && !ended(); ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The state is asked for once more because the run may have ended during the last sleep. SIGKILL
  // cannot be caught or ignored, so the wait that follows does not hang on a blocked run.
  if (!ended()) run.Signal(SIGKILL);
  return run.Wait();
}

// What the folder holds, file names and kinds, so that a test can show that a
// refused run replaced, added or removed nothing.
std::map<std::string, std::string> Listing(const fs::path& dir) {
  // The map is ordered by name, so two listings compare equal whatever order the directory is read
  // in.
  std::map<std::string, std::string> entries;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename();
    // The captured output changes with each run and would make every comparison fail.
    if (name == "child.out" || name == "child.err") continue;
    // The type is that of the entry itself, not of what a link points to, so a dangling link is
    // listed as a link and a link replaced by a file shows up.
    const auto type = fs::symlink_status(e.path()).type();
    std::string what = std::to_string(static_cast<int>(type));
    // Only regular files are read: opening a FIFO here would block the test. Folders are noted by
    // their type alone, without their contents.
    if (type == fs::file_type::regular) what += ":" + FileText(e.path());
    if (type == fs::file_type::symlink) what += "->" + fs::read_symlink(e.path()).string();
    entries[name] = what;
  }
  return entries;
}

// `what` only labels a failure. `target` is both the option's value and the start of the expected
// message, so the two cannot differ.
struct TargetCase {
  const char* what;
  std::string option;  // "-o" or "--trajectory"
  std::string target;
  std::string message;  // after "<target>: "
};

// Each kind of bad target is tried with all three options that name a file to write. Every run
// must end with status 3, name the target and leave the folder as it was.
TEST_F(RunnerFiles, TargetsThatCanNeverBePutInPlaceFailBeforeStepOne) {
  WriteEnsemble(LivelyEnsemble(), Path("in.ato"));
  std::ofstream(Path("file")) << "a file";
  std::ofstream(Path("ro.ato")) << "read-only";
  fs::permissions(Path("ro.ato"), fs::perms::owner_read | fs::perms::group_read);
  ASSERT_EQ(mkfifo(Name("fifo").c_str(), 0644), 0);
  // The link leads into a folder that does not exist, so the file cannot be created through it
  // either.
  fs::create_symlink("missing/out.ato", Path("dangling.ato"));
  // Where a socket or a device cannot be made, its rows are left out and the other cases still
  // run.
  const bool socketMade = MakeSocket(Name("sock"));
  const bool deviceMade = MakeDevice(Name("null"));
  // 256 characters and the extension make 260, more than the 255 that a file name may have.
  const std::string tooLong = Name(std::string(256, 'n') + ".ato");
  std::vector<TargetCase> cases;
  for (const char* option : {"-o", "--trajectory", "--log"}) {
    cases.push_back({"parent is a file", option, Name("file/out"), "File not found"});
    cases.push_back({"name too long", option, tooLong, "I/O error: File name too long"});
    cases.push_back({"dangling link", option, Name("dangling.ato"), "File not found"});
    cases.push_back({"read-only", option, Name("ro.ato"), "File access denied"});
    cases.push_back({"FIFO", option, Name("fifo"), "I/O error: a FIFO is not a regular file"});
    if (socketMade) {
      cases.push_back(
          {"socket", option, Name("sock"), "I/O error: a socket is not a regular file"});
    }
    if (deviceMade) {
      cases.push_back(
          {"device", option, Name("null"), "I/O error: a device is not a regular file"});
    }
  }
  // Taken once, after all the special files are made. It is compared after each run, so a change
  // is reported under the case that caused it.
  const auto before = Listing(dir_);
  for (const TargetCase& c : cases) {
    SCOPED_TRACE(c.option + " " + c.what);
    // A run of 2^31 steps: only a check before step 1 ends it in time.
    Program run(dir_, {"-q", "-n", "2000000000", c.option, c.target, Name("in.ato")});
    const Outcome o = WaitAtMost(run, 5);
    EXPECT_EQ(o.status, 3);
    EXPECT_EQ(o.err, "orvanta-run: " + c.target + ": " + c.message + "\n");
    EXPECT_EQ(Listing(dir_), before);
  }
  struct stat info {};
  // `lstat` looks at the entry itself. A writer that renames a new file over the target would
  // leave a regular file in place of the FIFO.
  ASSERT_EQ(lstat(Name("fifo").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  if (deviceMade) {
    ASSERT_EQ(lstat(Name("null").c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
  }
}

// The input is named in three ways: by the same path, by a path with an extra `.`, and through a
// link, so comparing the text of the names is not enough. new.ato and e.csv do not exist yet, so
// two options that name the same future file must be caught as well.
TEST_F(RunnerFiles, ATrajectoryOrLogNamingAnotherFileOfTheRunIsAUsageError) {
  WriteEnsemble(LivelyEnsemble(), Path("in.ato"));
  std::ofstream(Path("out.ato")) << "old output";
  fs::create_symlink("in.ato", Path("link.ato"));
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--trajectory", Name("in.ato")},
       "--trajectory: '" + Name("in.ato") + "' is the input file"},
      {{"--trajectory", dir_ / "." / "in.ato"},
       "--trajectory: '" + (dir_ / "." / "in.ato").string() + "' is the input file"},
      {{"--trajectory", Name("link.ato")},
       "--trajectory: '" + Name("link.ato") + "' is the input file"},
      {{"-o", Name("out.ato"), "--trajectory", Name("out.ato")},
       "--trajectory: '" + Name("out.ato") + "' is the output file too"},
      {{"-o", Name("new.ato"), "--trajectory", Name("new.ato")},
       "--trajectory: '" + Name("new.ato") + "' is the output file too"},
      {{"--log", Name("in.ato")}, "--log: '" + Name("in.ato") + "' is the input file"},
      {{"-o", Name("out.ato"), "--log", Name("out.ato")},
       "--log: '" + Name("out.ato") + "' is the output file too"},
      {{"--trajectory", Name("e.csv"), "--log", Name("e.csv")},
       "--log: '" + Name("e.csv") + "' is the trajectory file too"},
  };
  // The listing includes the text of in.ato and out.ato, so a file opened for writing and emptied
  // before the refusal would show.
  const auto before = Listing(dir_);
  for (const auto& [options, message] : cases) {
    std::vector<std::string> args = options;
    args.push_back(Name("in.ato"));
    const Outcome o = RunIt(args);
    EXPECT_EQ(o.status, 2) << message;
    EXPECT_EQ(o.err, "orvanta-run: " + message + "\n");
    EXPECT_EQ(Listing(dir_), before);
  }
}

// Writing through a link must replace the file it points to and keep the link, and the new file
// must have the permissions of the old one. Renaming a new file over the link itself would fail
// the first check.
TEST_F(RunnerFiles, WritersFollowLinksKeepPermissionsAndTakeTheLongestName) {
  WriteEnsemble(LivelyEnsemble(), Path("in.ato"));
  fs::create_directory(Path("real"));
  std::ofstream(Path("real/out.ato")) << "old";
  std::ofstream(Path("real/t.xyz")) << "old";
  // Mode 0640, set explicitly so that the files do not simply have the permissions that a new file
  // would get.
  const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::permissions(Path("real/out.ato"), mode);
  fs::permissions(Path("real/t.xyz"), mode);
  fs::create_symlink("real/out.ato", Path("out.ato"));
  fs::create_symlink("real/t.xyz", Path("t.xyz"));
  const Outcome o = RunIt(
      {"-q", "-n", "3", "-o", Name("out.ato"), "--trajectory", Name("t.xyz"), Name("in.ato")});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(fs::is_symlink(Path("out.ato")) && fs::is_symlink(Path("t.xyz")));
  // The old text has 3 bytes, so the size of a full record shows that the target of the link was
  // written.
  EXPECT_EQ(FileText(Path("real/out.ato")).size(), static_cast<std::size_t>(TaonRecordSize));
  EXPECT_NE(FileText(Path("real/t.xyz")).find(" Step=3 "), std::string::npos);
  EXPECT_EQ(fs::status(Path("real/out.ato")).permissions(), mode);
  EXPECT_EQ(fs::status(Path("real/t.xyz")).permissions(), mode);

  // Names of 255 characters, the most the file system takes.
  const std::string longOut = Name(std::string(251, 'o') + ".ato");
  const std::string longTrajectory = Name(std::string(251, 't') + ".xyz");
  for (int twice = 0; twice < 2; ++twice) {  // new, then replaced
    const Outcome l =
        RunIt({"-q", "-n", "2", "-o", longOut, "--trajectory", longTrajectory, Name("in.ato")});
    EXPECT_EQ(l.status, 0) << l.err;
    EXPECT_EQ(FileText(longOut).size(), static_cast<std::size_t>(TaonRecordSize));
    EXPECT_NE(FileText(longTrajectory).find(" Step=2 "), std::string::npos);
  }
}

// All of these inputs can be found by name but are no regular files, and both a run and `--print`
// must refuse them with the same message.
TEST_F(RunnerFiles, InputsThatAreNoRegularFileAreRefusedWithoutBlocking) {
  // Opening a FIFO for reading waits for a writer, and none ever comes here, so a program that
  // simply opened it would hang until `WaitAtMost` kills it.
  ASSERT_EQ(mkfifo(Name("fifo.ato").c_str(), 0644), 0);
  std::vector<std::string> inputs = {Name("fifo.ato")};
  // /dev/zero never comes to an end, and it is reached through a link, so the check must look at
  // what the link points to.
  fs::create_symlink("/dev/zero", Path("zero.ato"));
  inputs.push_back(Name("zero.ato"));
  if (MakeSocket(Name("sock.ato"))) inputs.push_back(Name("sock.ato"));
  for (const std::string& input : inputs) {
    for (const char* action : {"-n", "--print"}) {
      SCOPED_TRACE(input + " " + action);
      std::vector<std::string> args = {action, input};
      // The value has to stand directly after `-n`, giving `-n 3 FILE`; `--print` is followed by
      // the file at once.
      if (std::string(action) == "-n") args.insert(args.begin() + 1, "3");
      Program run(dir_, args);
      const Outcome o = WaitAtMost(run, 5);
      EXPECT_EQ(o.status, 3);
      EXPECT_EQ(o.err, "orvanta-run: " + input + ": I/O error: not a regular file\n");
      EXPECT_EQ(o.out, "");
    }
  }
}

// These three actions have their text as their only result, so losing it must end in status 3 and
// not in success.
TEST_F(RunnerFiles, TextThatCannotReachStandardOutputIsAFailure) {
  WriteEnsemble(LivelyEnsemble(), Path("in.ato"));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--print", Name("in.ato")}, {"--help"}, {"--version"}}) {
    SCOPED_TRACE(args[0]);
    // Every write to /dev/full fails for lack of space, which gives the error without filling a
    // disk.
    const int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    const Outcome o = Program(dir_, args, -1, full).Wait();
    close(full);
    EXPECT_EQ(o.status, 3);
    EXPECT_EQ(o.err, "orvanta-run: standard output: No space left on device\n");
  }
}

TEST_F(RunnerFiles, SpeciesNameTheGroupsOfTheTrajectory) {
  WriteEnsemble(LivelyEnsemble(), Path("in.ato"));
  // With 0 steps the trajectory holds just the starting frame, so the rows can be compared with
  // the positions of the ensemble.
  const Outcome o = RunIt(
      {"-q", "-n", "0", "--species", "H,He,Li", "--trajectory", Name("t.xyz"), Name("in.ato")});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string frame = FileText(Path("t.xyz"));
  // The newline ties each name to the start of a row, and the blank after it keeps H from matching
  // He. The numbers are only the first digits of the coordinate.
  for (const char* row :
       {"\nH 5.0", "\nH -6.0", "\nHe 0.0", "\nHe 2.0", "\nLi 1.29", "\nLi -1.2"}) {
    EXPECT_NE(frame.find(row), std::string::npos) << row << " in\n" << frame;
  }
  // The default group names begin with G, so none of them may be left once names are given.
  EXPECT_EQ(frame.find("\nG"), std::string::npos);
}

// A NaN where the hot contact compares positions: step 1 fails and the
// output holds the ensemble as read.
TEST_F(RunnerFiles, ANaNTheBoundaryRulesCompareEndsTheRunAtStepOne) {
  GlobalState s = LivelyEnsemble();
  s.TaonX[2] = std::numeric_limits<Extended>::quiet_NaN();
  WriteEnsemble(s, Path("in.ato"));
  // The same ensemble without `--boundary` must run to its end: a quiet NaN passes through
  // arithmetic without an error. This shows that the failure below comes from the comparison and
  // not from the NaN alone.
  const Outcome atomstand = RunIt({"-q", "-n", "3", Name("in.ato")});
  EXPECT_EQ(atomstand.status, 0) << atomstand.err;
  const Outcome o =
      RunIt({"-q", "-n", "3", "--boundary", "hot", "-o", Name("out.ato"), Name("in.ato")});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "orvanta-run: Invalid floating point operation at step 1\n");
  // Step 1 never finished and no option changed a parameter, so the output must equal the input
  // byte for byte.
  EXPECT_TRUE(FileText(Path("out.ato")) == FileText(Path("in.ato")));
}

// A file size limit stands in for a full disk: the trajectory ends with the
// frames before the one that did not fit, while the run and its output go on.
TEST_F(RunnerFiles, AFrameThatCannotBeWrittenEndsTheTrajectoryNotTheRun) {
  WriteEnsemble(LivelyEnsemble(), Path("in.ato"));
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Only the soft limit is lowered. The hard limit stays, so the test may raise its own limit
  // again afterwards.
  rlimit limit = saved;
  limit.rlim_cur = 8000;  // room for the output, and for a few frames
  // Going over the limit raises SIGXFSZ, which ends a process by default. An ignored signal stays
  // ignored in the started program, where the write then fails with "File too large" instead.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  Program run(dir_, {"-q", "-n", "100", "--every", "1", "-o", Name("out.ato"), "--trajectory",
                     Name("t.xyz"), Name("in.ato")});
  // The child has its own copy of the limit and of the signal setting once it is started, so both
  // are put back here before the test does anything else.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  const Outcome o = run.Wait();
  EXPECT_EQ(o.status, 3);
  const std::string frames = FileText(Path("t.xyz"));
  const auto lines = std::count(frames.begin(), frames.end(), '\n');
  ASSERT_GT(lines, 0);
  // A frame has two heading lines and six rows, 8 lines in all. A remainder would mean that part
  // of the frame that did not fit was left in the file.
  EXPECT_EQ(lines % (2 + 6), 0);  // whole frames only
  // With a frame at every step starting from 0, the count is also the first step that is absent:
  // 24 lines are 3 frames, for steps 0, 1 and 2, and the message names step 3.
  const int kept = static_cast<int>(lines / (2 + 6));
  EXPECT_EQ(o.err,
            "orvanta-run: " + Name("t.xyz") +
                ": I/O error: File too large\norvanta-run: the trajectory ends before step " +
                std::to_string(kept) + "\n");
  const GlobalState start = LoadEnsemble(Path("in.ato"));
  // The output must match all 100 steps, although the trajectory ended long before.
  EXPECT_TRUE(FileText(Path("out.ato")) == RecordAfterSteps(start, RunSwitches{}, 100));
}

// Frames are in the file while the run goes on, and a killed run leaves its
// whole frames and no temporary file.
TEST_F(RunnerFiles, FramesAreInTheFileWhileTheRunGoesOn) {
  WriteEnsemble(LivelyEnsemble(), Path("in.ato"));
  // The run is far too long to end by itself, so any frame seen below was written while it was
  // going on.
  Program run(dir_, {"-q", "-n", "2000000000", "--every", "100", "-o", Name("out.ato"),
                     "--trajectory", Name("t.xyz"), Name("in.ato")});
  std::string frames;
  // Polls for at most 1200 times 50 ms, about a minute, and stops as soon as the frame of step 200
  // is there.
  for (int waited = 0; waited < 1200 && frames.find(" Step=200 ") == std::string::npos; ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    frames = FileText(Path("t.xyz"));
  }
  run.Signal(SIGKILL);
  run.Wait();
  EXPECT_NE(frames.find(" Step=0 "), std::string::npos);
  EXPECT_NE(frames.find(" Step=200 "), std::string::npos);
  // Read again after the kill, since more frames may have been written after the last poll. The
  // kill can come at any moment, and the file must still end at a whole frame.
  const std::string left = FileText(Path("t.xyz"));
  EXPECT_EQ(std::count(left.begin(), left.end(), '\n') % (2 + 6), 0);  // whole frames only
  // out.ato must be absent because the run never reached its end, and a temporary file would count
  // as a third entry.
  EXPECT_EQ(Listing(dir_).size(), 2u) << "in.ato and t.xyz, nothing else";
}

// A trajectory or log starts as a new file put in place by name: the file
// it replaces is never emptied, so a hard link keeps the old content, and two
// runs given the same names leave one whole file of one of them.
TEST_F(RunnerFiles, TrajectoryAndLogReplaceTheOldFileByName) {
  WriteEnsemble(LivelyEnsemble(), Path("in.ato"));
  std::ofstream(Path("t.xyz")) << "old frames";
  std::ofstream(Path("e.csv")) << "old lines";
  // A hard link shares the content of the file. Emptying or overwriting t.xyz in place would
  // change kept.xyz too, while a new file put under the name leaves it alone.
  fs::create_hard_link(Path("t.xyz"), Path("kept.xyz"));
  fs::create_hard_link(Path("e.csv"), Path("kept.csv"));
  const Outcome o = RunIt(
      {"-q", "-n", "2", "--trajectory", Name("t.xyz"), "--log", Name("e.csv"), Name("in.ato")});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(FileText(Path("kept.xyz")), "old frames");
  EXPECT_EQ(FileText(Path("kept.csv")), "old lines");
  EXPECT_NE(FileText(Path("t.xyz")).find(" Step=2 "), std::string::npos);

  // Which of the two runs puts its files in place last is a matter of timing, so the race is
  // repeated and the checks accept either result.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // Frames of different lengths, so that a mix of the two shows.
    std::vector<std::string> args = {"-q",          "-n",           "400",         "--every",
                                     "1",           "--trajectory", Name("t.xyz"), "--log",
                                     Name("e.csv"), Name("in.ato")};
    Program first(dir_, args);
    // The species names mark the frames of the second run and the other `dt` marks its log, so the
    // owner of each file can be told from its content.
    args.insert(args.begin(), {"--species", "Hydrogen,Helium,Lithium", "--dt", "0.002"});
    Program second(dir_, args);
    // Both runs must have ended before the files are read, or a file could still be replaced
    // between two checks.
    const Outcome firstEnd = first.Wait(), secondEnd = second.Wait();
    // A run whose file the other replaced says so and ends with 3.
    const bool hydrogenFrames = FileText(Path("t.xyz")).find("\nHydrogen ") != std::string::npos;
    const std::string lines = FileText(Path("e.csv"));
    // With the `dt` of 0.002, the second column of the second run's line for step 1 is close to 2.
    // It may be printed from just below or just above, so both beginnings count.
    const bool secondLog = lines.find("\n1,1.99999") != std::string::npos ||
                           lines.find("\n1,2.00000") != std::string::npos;
    // A run ends with 0 only if both files are its own. If the trajectory is from one run and the
    // log from the other, each has lost a file and both must end with 3.
    EXPECT_EQ(firstEnd.status, !hydrogenFrames && !secondLog ? 0 : 3) << firstEnd.err;
    EXPECT_EQ(secondEnd.status, hydrogenFrames && secondLog ? 0 : 3) << secondEnd.err;
    if (firstEnd.status == 3) {
      EXPECT_NE(firstEnd.err.find(": I/O error: the file written is no longer under this name"),
                std::string::npos);
    }
    const std::string frames = FileText(Path("t.xyz"));
    const bool hydrogen = frames.find("\nHydrogen ") != std::string::npos;
    // The last group must carry a name from the same run as the first, and the next check allows
    // no name from the other run anywhere.
    EXPECT_NE(frames.find(hydrogen ? "\nLithium " : "\nG3 "), std::string::npos);
    EXPECT_EQ(frames.find(hydrogen ? "\nG" : "\nH"), std::string::npos);
    // Steps 0 to 400 make 401 frames of 8 lines, 3208 lines in all. A mix of two runs or a cut
    // file would give another number.
    EXPECT_EQ(std::count(frames.begin(), frames.end(), '\n'), 401 * (2 + 6));
    for (const int step : {0, 1, 200, 400}) {
      const std::string label = " Step=" + std::to_string(step) + " ";
      const auto at = frames.find(label);
      EXPECT_NE(at, std::string::npos) << label;
      // The search goes on one character past the first match, so a frame written twice is found.
      EXPECT_EQ(frames.find(label, at + 1), std::string::npos) << label << " twice";
    }
    const std::string log = FileText(Path("e.csv"));
    // Two heading lines and one line for each step from 0 to 400 make 403.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2 + 401);
    EXPECT_EQ(log.rfind("# math=correct\nstep,", 0), 0u);
    // The first heading line takes 15 characters with its newline, so the column names begin at
    // 15. Searching from 16 passes over them and finds only a second heading.
    EXPECT_EQ(log.find("step,", 16), std::string::npos);
  }
}

}  // namespace
}  // namespace orv::test
