// The trajectory that orvanta-run writes: which frames, and what they hold.
#include <cstring>
#include <sstream>

#include "cli/fixture.h"

namespace orv::test {
namespace {

struct Frame {
  int count = 0;
  std::string comment;
  std::vector<std::vector<std::string>> rows;
};

// Reads frame after frame until the text ends. A text that stops inside a frame leaves fewer rows
// than count, which is how a cut frame shows.
std::vector<Frame> Frames(const std::string& text) {
  std::vector<Frame> frames;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    Frame f;
    f.count = std::stoi(line);
    std::getline(in, f.comment);
    for (int i = 0; i < f.count && std::getline(in, line); ++i) {
      std::istringstream fields(line);
      f.rows.emplace_back();
      for (std::string field; fields >> field;) f.rows.back().push_back(field);
    }
    frames.push_back(f);
  }
  return frames;
}

// Takes what stands between " Step=" (6 characters) and the next space. In " Step=10 Parameters"
// at is 0 and the next space is at 8, so 8 - 0 - 6 = 2 characters, "10", are returned.
std::string StepOf(const Frame& f) {
  const auto at = f.comment.find(" Step=");
  return f.comment.substr(at + 6, f.comment.find(' ', at + 1) - at - 6);
}

using RunnerFrames = RunnerTest;

TEST_F(RunnerFrames, FirstEveryKthAndLastStepWithoutDuplicates) {
  WriteEnsemble(LivelyEnsemble(), Path("in.ato"));
  // Step 20 of 20 is both a tenth step and the last, and must come once. With 25 steps the last is
  // off the grid and is added; with every 50 of 4 only the two ends remain.
  const std::pair<std::vector<std::string>, std::vector<std::string>> cases[] = {
      {{"-n", "25", "--every", "10"}, {"0", "10", "20", "25"}},
      {{"-n", "20", "--every", "10"}, {"0", "10", "20"}},
      {{"-n", "3", "--every", "1"}, {"0", "1", "2", "3"}},
      {{"-n", "0"}, {"0"}},
      {{"-n", "4", "--every", "50"}, {"0", "4"}},
      {{"-n", "30"}, {"0", "10", "20", "30"}},  // every 10 unless told
  };
  for (const auto& [options, steps] : cases) {
    std::vector<std::string> args = options;
    for (const char* a : {"-q", "--trajectory"}) args.push_back(a);
    // The cases share t.xyz, so each run has to replace the frames of the run before it.
    args.push_back(Name("t.xyz"));
    args.push_back(Name("in.ato"));
    const Outcome o = RunIt(args);
    ASSERT_EQ(o.status, 0) << o.err;
    std::vector<std::string> got;
    for (const Frame& f : Frames(FileText(Path("t.xyz")))) got.push_back(StepOf(f));
    EXPECT_EQ(got, steps) << ::testing::PrintToString(options);
  }
}

TEST_F(RunnerFrames, FramesHoldTimeGroupsPositionsAndVelocities) {
  WriteEnsemble(LivelyEnsemble(), Path("in.ato"));
  // 12 steps with every 5 give frames 0, 5, 10 and 12. So frames[2] is at 10 * 0.25 = 2.5 and
  // frames[3] at 12 * 0.25 = 3; 0.25 is exact in binary, hence the zeros after it.
  const Outcome o = RunIt({"-q", "-n", "12", "--every", "5", "--dt", "0.25", "--trajectory",
                           Name("t.xyz"), "-o", Name("out.ato"), Name("in.ato")});
  ASSERT_EQ(o.status, 0) << o.err;
  const auto frames = Frames(FileText(Path("t.xyz")));
  ASSERT_EQ(frames.size(), 4u);
  // The dt of --dt, then the file's A1, B1, C1 ...
  const std::string parameters =
      "Parameters=\"2.50000000000000000000e-01 1.00000000000000000000e+00 "
      "1.00000000000000000000e+00 2.00000000000000000000e+00 ";
  EXPECT_EQ(frames[2].comment.rfind(
                "Properties=species:S:1:pos:R:3:velo:R:3:id:I:1:masses:R:1:momenta:R:3 "
                "Time=2.50000000000000000000e+00 Step=10 " +
                    parameters,
                0),
            0u)
      << frames[2].comment;
  EXPECT_NE(frames[3].comment.find(" Time=3.00000000000000000000e+00 Step=12 " + parameters),
            std::string::npos)
      << frames[3].comment;

  // The last frame is the state the output file holds, to the last bit.
  const GlobalState end = LoadEnsemble(Path("out.ato"));
  const int slots[] = {1, 2, 51, 52, 76, 77};
  const char* groups[] = {"G1", "G1", "G2", "G2", "G3", "G3"};
  const Frame& last = frames[3];
  ASSERT_EQ(last.count, 6);
  ASSERT_EQ(last.rows.size(), 6u);
  for (int r = 0; r < 6; ++r) {
    const int j = slots[r];
    // The counts in Properties add up to 1 + 3 + 3 + 1 + 1 + 3 = 12: species at 0, position from
    // 1, velocity from 4, slot number at 7.
    ASSERT_EQ(last.rows[r].size(), 12u);
    EXPECT_EQ(last.rows[r][0], groups[r]);
    EXPECT_EQ(last.rows[r][7], std::to_string(j));
    const Extended values[6] = {end.TaonX[j],  end.TaonY[j],  end.TaonZ[j],
                                end.TaonUX[j], end.TaonUY[j], end.TaonUZ[j]};
    for (int c = 0; c < 6; ++c) {
      const std::string& text = last.rows[r][1 + c];
      EXPECT_EQ(text.size() - (text[0] == '-'), 26u) << text;  // d.(20 digits)e+xx
      const Extended v = std::strtold(text.c_str(), nullptr);
      // Comparing bytes also tells -0 from 0, which == would not.
      EXPECT_EQ(std::memcmp(&v, &values[c], ExtendedBytes), 0) << j << " " << text;
    }
  }
  // The first frame is the file as read.
  EXPECT_EQ(frames[0].rows[1][1], "-6.00000000000000000022e-01");  // -0.6L
  EXPECT_EQ(frames[0].rows[1][4], "2.50000000000000000000e-01");
}

}  // namespace
}  // namespace orv::test
