// What orvanta-run says and leaves behind when it cannot do what it is asked.
#include "cli/fixture.h"

namespace orv::test {
namespace {

using RunnerErrors = RunnerTest;

// One row of the table: `args` go between the options that every run gets and the ensemble file,
// and the test adds the program's prefix and the newline around `message`.
struct UsageCase {
  std::vector<std::string> args;  // before the ensemble file
  std::string message;            // the whole line after "orvanta-run: "
};

// Each row is run with an output and a trajectory that could be written, so only the row's own
// arguments can be at fault. A usage error gives status 2, exactly one line on stderr and nothing
// on stdout.
TEST_F(RunnerErrors, UsageErrorsNameTheOptionAndTouchNothing) {
  // Messages give the long option even where the row uses the short one, so `-n` is reported as
  // `--steps`. The limits are tried from just outside: 2147483648 is one more than the largest
  // step count. Literals such as `"\x9b" "2J"` are split because a hex escape takes in every hex
  // digit that follows, and the 2 would become part of it.
  const UsageCase cases[] = {
      {{"--frobnicate"}, "unknown option '--frobnicate'"},
      {{"--frob=1"}, "unknown option '--frob'"},
      {{"-x"}, "unknown option '-x'"},
      {{"-n", "abc"}, "--steps: 'abc' is not a valid integer value"},
      {{"--steps=1.5"}, "--steps: '1.5' is not a valid integer value"},
      {{"-n", "-1"}, "--steps: '-1' must be 0 or more"},
      {{"--steps", "99999999999"}, "--steps: '99999999999' is too large (at most 2147483647)"},
      {{"-n", "2147483648"}, "--steps: '2147483648' is too large (at most 2147483647)"},
      {{"--every", "+99999999999"}, "--every: '+99999999999' is too large (at most 2147483647)"},
      {{"--dt", "nan"}, "--dt: 'nan' is not a finite number"},
      {{"--dt", "inf"}, "--dt: 'inf' is not a finite number"},
      {{"--dt", "-inf"}, "--dt: '-inf' is not a finite number"},
      {{"--every", "0"}, "--every: '0' must be at least 1"},
      {{"--every", "-10"}, "--every: '-10' must be at least 1"},
      {{"-j", "0"}, "--threads: '0' must be at least 1"},
      {{"--threads", "-2"}, "--threads: '-2' must be at least 1"},
      {{"--dt", "fast"}, "--dt: 'fast' is not a valid floating point value"},
      {{"--dt", "0,5"}, "--dt: '0,5' is not a valid floating point value"},
      {{"--dt", "1e5000"},
       "--dt: '1e5000' is too large for extended precision (at most about 1.19e4932)"},
      {{"--dt", "1e-5000"},
       "--dt: '1e-5000' is too small for extended precision and would be 0 (the least is "
       "about 3.65e-4951)"},
      {{"--dt", "-0.5e-4999"},
       "--dt: '-0.5e-4999' is too small for extended precision and would be 0 (the least is "
       "about 3.65e-4951)"},
      {{"--dt", "0x1p99999"}, "--dt: '0x1p99999' is not a valid floating point value"},
      {{"--species", "H,\x1b[2J,Li"}, "--species: 'H,\\x1b[2J,Li' holds an empty name or a blank"},
      {{"--boundary",
        "\x9b"
        "2J"},
       "--boundary: '\\x9b2J' is not one of atomstand, hot, cold, elcurrent1, elcurrent2"},
      {{"--\x9b"
        "2J"},
       "unknown option '--\\x9b2J'"},
      {{"--species", "\xff,b,c"}, "--species: '\xff,b,c' is not UTF-8 text"},
      {{"--boundary", "warm"},
       "--boundary: 'warm' is not one of atomstand, hot, cold, elcurrent1, elcurrent2"},
      {{"--cool=yes"}, "--cool: takes no value"},
      {{"-o", ""}, "--output: an empty file name"},
      {{"--output="}, "--output: an empty file name"},
      {{"--trajectory", ""}, "--trajectory: an empty file name"},
      {{"--log", ""}, "--log: an empty file name"},
      {{"--species", "H,He"}, "--species: 'H,He' is not three names A,B,C"},
      {{"--species", "H,He,Li,Be"}, "--species: 'H,He,Li,Be' is not three names A,B,C"},
      {{"--species", "H,,Li"}, "--species: 'H,,Li' holds an empty name or a blank"},
      {{"--species", "H,H e,Li"}, "--species: 'H,H e,Li' holds an empty name or a blank"},
      {{Name("first.ato")}, "one ensemble file only; '" + Name("in.ato") + "' is extra"},
  };
  // The input is a good ensemble, so no row can fail because of the file itself. Its bytes are
  // kept for the comparison after the loop.
  WriteEnsemble(LivelyEnsemble(), Path("in.ato"));
  const std::string before = FileText(Path("in.ato"));
  for (const auto& c : cases) {
    // The row's arguments come after these, so a row with `-o ""` gives the option a second time
    // and must still be refused. In the last row first.ato takes the place of the ensemble file
    // and in.ato becomes the extra one; first.ato is never created, so the count of files has to
    // be checked before any is opened.
    std::vector<std::string> args = {"-o", Name("out.ato"), "--trajectory", Name("t.xyz")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(Name("in.ato"));
    const Outcome o = RunIt(args);
    EXPECT_EQ(o.status, 2) << c.message;
    EXPECT_EQ(o.err, "orvanta-run: " + c.message + "\n");
    EXPECT_EQ(o.out, "");
  }
  // These are checked once for all rows: a file left by any of the runs is still there now, though
  // the failure does not tell which row made it.
  EXPECT_FALSE(fs::exists(Path("out.ato")));
  EXPECT_FALSE(fs::exists(Path("t.xyz")));
  EXPECT_EQ(FileText(Path("in.ato")), before);
}

// An option at the very end has no argument left to take as its value. This test writes no in.ato,
// so the option error has to be reported before the input is looked for.
TEST_F(RunnerErrors, MissingFileArgumentOrOptionValue) {
  const Outcome none = RunIt({"-n", "5"});
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.err, "orvanta-run: missing the ensemble file (FILE.ato)\n");
  const Outcome value = RunIt({"in.ato", "--steps"});
  EXPECT_EQ(value.status, 2);
  EXPECT_EQ(value.err, "orvanta-run: --steps: missing value\n");
  const Outcome shortValue = RunIt({"in.ato", "-o"});
  EXPECT_EQ(shortValue.status, 2);
  EXPECT_EQ(shortValue.err, "orvanta-run: --output: missing value\n");
}

// Each bad input is tried both with a run and with `--print`, and both must end with status 3 and
// the same message. An output file that already exists must come through all of these runs
// unchanged.
TEST_F(RunnerErrors, InputThatCannotBeReadNamesTheFileAndKeepsTheOutput) {
  std::ofstream(Path("out.ato")) << "precious";
  // One byte less than a full record, so that only the end of the read can show that the file is
  // too short.
  std::string shortRecord = RecordBytes(LivelyEnsemble()).substr(0, TaonRecordSize - 1);
  std::ofstream(Path("short.ato"), std::ios::binary) << shortRecord;
  // A folder does exist under this name, so the message must differ from the one for a missing
  // file.
  fs::create_directory(Path("folder.ato"));
  const std::pair<std::string, std::string> cases[] = {
      {Name("missing.ato"), "File not found"},
      {Name("short.ato"), "Read beyond end of file"},
      {Name("nodir/in.ato"), "File not found"},
      {Name("folder.ato"), "File access denied"},
  };
  // A name's control characters are shown escaped, never sent to the terminal.
  const std::pair<std::string, std::string> escaped[] = {
      {Name("in\x1b]0;title\a\n.ato"), Name("in\\x1b]0;title\\x07\\n.ato")},
      {Name("in\t\x7f\xc2\x9b.ato"), Name("in\\t\\x7f\\u009b.ato")},
      {Name("caf\xc3\xa9.ato"), Name("caf\xc3\xa9.ato")},
      // A stray byte 0x9b is CSI to an 8-bit terminal; a stray 0xe9 is no control.
      {Name("a\x9b"
            "2Jb.ato"),
       Name("a\\x9b2Jb.ato")},
      {Name("a\xe0\x9b"
            "2J\xe9.ato"),
       Name("a\xe0\\x9b2J\xe9.ato")},
      {Name("a\xe2\x80\x9b.ato"), Name("a\xe2\x80\x9b.ato")},  // U+201B, no control
  };
  // None of these files exists, so the error is the same for each and only the way the name is
  // shown differs. Bytes of a valid UTF-8 character stay as they are even if one of them is 0x9b,
  // as in e2 80 9b. After a broken start such as e0 9b the 0x9b stands alone and is escaped.
  for (const auto& [name, shown] : escaped) {
    const Outcome o = RunIt({"-n", "3", name});
    EXPECT_EQ(o.status, 3);
    EXPECT_EQ(o.err, "orvanta-run: " + shown + ": File not found\n");
  }
  for (const auto& [input, message] : cases) {
    for (const char* action : {"-n", "--print"}) {
      std::vector<std::string> args = {"-o", Name("out.ato"), input};
      // `-n` needs a value and `--print` takes none, so the two argument lists are built
      // separately.
      if (std::string(action) == "-n") args.insert(args.begin(), {"-n", "3"});
      if (std::string(action) == "--print") args.insert(args.begin(), "--print");
      const Outcome o = RunIt(args);
      EXPECT_EQ(o.status, 3) << input;
      // NOLINTNEXTLINE(performance-inefficient-string-concatenation): the message as read
      EXPECT_EQ(o.err, "orvanta-run: " + input + ": " + message + "\n");
      EXPECT_EQ(o.out, "");
    }
  }
  EXPECT_EQ(FileText(Path("out.ato")), "precious");
  EXPECT_EQ(FileText(Path("short.ato")), shortRecord);
}

TEST_F(RunnerErrors, OutputOrTrajectoryThatCannotBeWrittenFailsBeforeTheRun) {
  WriteEnsemble(LivelyEnsemble(), Path("in.ato"));
  fs::create_directory(Path("taken"));
  std::ofstream(Path("t.xyz")) << "old frames";
  ExpectRefusedBeforeTheRun({
      {{"-o", Name("nodir/out.ato")}, Name("nodir/out.ato") + ": File not found"},
      {{"-o", Name("taken")}, Name("taken") + ": File access denied"},
      {{"--trajectory", Name("nodir/t.xyz")}, Name("nodir/t.xyz") + ": File not found"},
      {{"--trajectory", Name("taken"), "--every", "1"}, Name("taken") + ": File access denied"},
      {{"--trajectory", Name("t.xyz"), "-o", Name("taken")},
       Name("taken") + ": File access denied"},
  });
  EXPECT_TRUE(fs::is_directory(Path("taken")));
  // An empty folder shows that no temporary file was left inside the target either.
  EXPECT_TRUE(fs::is_empty(Path("taken")));
  EXPECT_EQ(FileText(Path("t.xyz")), "old frames");
  // Nothing but the files made here and the captured output is left behind.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
  // A directory iterator gives entries in no fixed order, so the names are sorted before they are
  // compared with the sorted list.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names,
            (std::vector<std::string>{"child.err", "child.out", "in.ato", "t.xyz", "taken"}));
}

// Slot 1 alone is present, at the origin. Absent slot 2 comes at it from far
// away, where the law gives no force, at 100 per step, and lands on it exactly;
// the step after that divides by zero. The other absent slots stay far off.
GlobalState CollisionEnsemble() {
  GlobalState s;
  DefaultParameters(s, 1);
  s.TaonPresent[1] = 1;
  // The absent slots get different places, 1030, 1040 and so on, so no two of them coincide. Slot
  // 2 is moved by the next line.
  for (int j = 2; j <= MaxTaons; ++j) s.TaonX[j] = 1000 + 10 * j;
  // 300 less 100 per step gives 200, 100 and then exactly 0. A start that is no multiple of 100
  // would miss the origin, and nothing would divide by zero.
  s.TaonX[2] = 300;
  s.TaonUX[2] = -100;
  return s;
}

// The test first steps the ensemble itself to find the failing step and the record before it, then
// expects the program to report and write the same. The step number is therefore not fixed here.
TEST_F(RunnerErrors, FloatErrorReportsTheStepAndWritesTheStepBefore) {
  WriteEnsemble(CollisionEnsemble(), Path("in.ato"));
  // Loading the file, rather than using the ensemble in memory, starts this loop from the same
  // values that the program reads.
  GlobalState core = LoadEnsemble(Path("in.ato"));
  int failing = 0;
  std::string message;
  std::string before;
  for (int i = 0; i < 50 && failing == 0; ++i) {
    // The record is packed and saved ahead of every step. When `Step` throws, `before` holds the
    // state of the step before, whatever the failing step has done to `core`.
    PackTaonRecord(core);
    before = RecordBytes(core);
    try {
      Step(core, RunSwitches{}, 1);
    } catch (const StepFailure& f) {
      failing = f.step();
      message = f.what();
    }
  }
  // A failure at step 1 would make the step before it the file as read, which is the case of the
  // next test.
  ASSERT_GT(failing, 1) << "the ensemble should fail after a few steps";
  ASSERT_EQ(message, "Floating point division by zero");

  // 100 is more than the 50 steps asked for, so the interval gives only the frame of step 0. The
  // frame of step `failing - 1` checked below must come from the way the run ends.
  const Outcome o = RunIt({"-n", "50", "-o", Name("out.ato"), "--trajectory", Name("t.xyz"),
                           "--every", "100", Name("in.ato")});
  EXPECT_EQ(o.status, 1);
  const std::string line =
      "orvanta-run: Floating point division by zero at step " + std::to_string(failing) + "\n";
  // Without `-q` more text follows the error line, so only the start is compared, and the count of
  // finished steps is looked for in the rest.
  EXPECT_TRUE(o.err.starts_with(line)) << o.err;
  EXPECT_NE(o.err.find(std::to_string(failing - 1) + " steps in "), std::string::npos) << o.err;
  EXPECT_TRUE(FileText(Path("out.ato")) == before);
  const std::string frames = FileText(Path("t.xyz"));
  EXPECT_NE(frames.find(" Step=0 "), std::string::npos);
  EXPECT_NE(frames.find(" Step=" + std::to_string(failing - 1) + " "), std::string::npos);
  // The blanks around the label keep step 1 from matching step 10. The failing step itself must
  // have no frame.
  EXPECT_EQ(frames.find(" Step=" + std::to_string(failing) + " "), std::string::npos);
}

TEST_F(RunnerErrors, FloatErrorAtTheFirstStepWritesTheFileAsRead) {
  GlobalState s = LivelyEnsemble();
  s.RunParameters.C3 = 0;  // every evaluation of the law divides by zero
  WriteEnsemble(s, Path("in.ato"));
  // `-q` leaves the error line as the only text, so it can be compared whole.
  const Outcome o = RunIt({"-q", "-o", Name("out.ato"), "--dt", "0.25", Name("in.ato")});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "orvanta-run: Floating point division by zero at step 1\n");
  GlobalState expected = LoadEnsemble(Path("in.ato"));
  // The option changes the ensemble before step 1, so the file written is the one read, with the
  // new `dt`. 0.25 is a power of two and therefore exact, which makes a comparison byte by byte
  // possible.
  expected.RunParameters.dt = 0.25L;
  PackTaonRecord(expected);
  EXPECT_TRUE(FileText(Path("out.ato")) == RecordBytes(expected));
}

}  // namespace
}  // namespace orv::test
