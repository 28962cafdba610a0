#include "io/trajectoryreader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <random>

#include "io/trajectory.h"
#include "support/temp_folder.h"

namespace orv {
namespace {

using test::TempFolder;
using test::WriteBytes;

bool SameBits(Extended a, Extended b) {
  return std::memcmp(&a, &b, ExtendedBytes) == 0;
}

// Random finite values with all 64 bits in use in a few present slots of
// every group, and random parameters.
GlobalState RandomState(std::mt19937_64& random) {
  GlobalState s;
  auto value = [&] {
    uint8_t cell[ExtendedBytes];
    const uint64_t bits = random() | (uint64_t{1} << 63);
    std::memcpy(cell, &bits, 8);
    const uint16_t top = static_cast<uint16_t>((0x3FF0 + random() % 32) | (random() & 0x8000));
    cell[8] = static_cast<uint8_t>(top), cell[9] = static_cast<uint8_t>(top >> 8);
    return LoadExtended(cell);
  };
  for (int j : {1, 7, 50, 51, 75, 76, 100}) {
    s.TaonPresent[j] = 1;
    for (int a = 0; a < 6; ++a) (s.*EnsembleArrays[a])[j] = value();
  }
  for (int k = 0; k < TRunParameters::Count; ++k) s.RunParameters[k] = value();
  return s;
}

TEST(TrajectoryReader, FramesReadBackAsTheBitsTheyWereWrittenFrom) {
  TempFolder dir;
  std::mt19937_64 random(9);
  std::vector<GlobalState> states;
  {
    TrajectoryWriter writer(dir / "t.xyz", {"H", "He", "Li"});
    writer.PutInPlace();
    for (int32_t step : {0, 10, -7}) {
      states.push_back(RandomState(random));
      states.back().StepCount = step;
      writer.WriteFrame(states.back());
    }
    writer.Close();
  }
  TrajectoryReader reader(dir / "t.xyz");
  TrajectoryFrameData frame;
  for (const GlobalState& s : states) {
    ASSERT_TRUE(reader.Next(frame));
    EXPECT_EQ(frame.step, s.StepCount);
    ASSERT_TRUE(frame.time && frame.parameters);
    EXPECT_TRUE(SameBits(*frame.time, s.StepCount * s.RunParameters.dt));
    for (int k = 0; k < TRunParameters::Count; ++k) {
      EXPECT_TRUE(SameBits((*frame.parameters)[k], s.RunParameters[k])) << k;
    }
    ASSERT_EQ(frame.rows.size(), 7u);
    const char* species[7] = {"H", "H", "H", "He", "He", "Li", "Li"};
    for (std::size_t r = 0; r < frame.rows.size(); ++r) {
      const TrajectoryRow& row = frame.rows[r];
      const int j = row.slot;
      EXPECT_EQ(row.species, species[r]);
      ASSERT_TRUE(j >= 1 && j <= MaxTaons && s.TaonPresent[j]);
      for (int c = 0; c < 3; ++c) {
        EXPECT_TRUE(SameBits(row.position[c], (s.*EnsembleArrays[c])[j])) << j << " " << c;
        EXPECT_TRUE(SameBits(row.velocity[c], (s.*EnsembleArrays[3 + c])[j])) << j << " " << c;
      }
    }
  }
  EXPECT_FALSE(reader.Next(frame));
}

// Frames that other programs write: columns found by name, other columns
// passed over, no slot numbers or parameters, line ends of any system.
TEST(TrajectoryReader, ColumnsAreFoundByTheirNames) {
  TempFolder dir;
  WriteBytes(dir / "t.xyz",
             "2\r\nProperties=velo:R:3:tag:I:1:pos:R:3 Lattice=\"1 0 0 0 1 0 0 0 1\" note\r\n"
             "1 2 3 9 4 5 6\r\n-1 -2 -3 9 -4 -5 -6\r\n\n \n");
  TrajectoryReader reader(dir / "t.xyz");
  TrajectoryFrameData frame;
  ASSERT_TRUE(reader.Next(frame));
  EXPECT_FALSE(frame.step || frame.time || frame.parameters);
  ASSERT_EQ(frame.rows.size(), 2u);
  EXPECT_EQ(frame.rows[1].position[2], -6);
  EXPECT_EQ(frame.rows[1].velocity[0], -1);
  EXPECT_EQ(frame.rows[0].slot, 0);
  EXPECT_EQ(frame.rows[0].species, "");
  EXPECT_FALSE(reader.Next(frame));  // blank lines after the last frame end the file
}

TEST(TrajectoryReader, TextThatIsNoWholeFrameNamesItsLine) {
  TempFolder dir;
  const std::string good = "1\nProperties=species:S:1:pos:R:3:velo:R:3:id:I:1 Step=3\n";
  const std::pair<std::string, std::string> cases[] = {
      {"x\n", "line 1: 'x' is not the count of a frame's rows"},
      {"\x1b]0;title\x07\n", "line 1: '\\x1b]0;title\\x07' is not the count of a frame's rows"},
      {"\x9b"
       "2J\n",
       "line 1: '\\x9b2J' is not the count of a frame's rows"},
      {good + "H\xff 1 2 3 4 5 6 1\n", "line 3: the species 'H\\xff' is not UTF-8 text"},
      {"1\nProperties=pos:R:3:velo:R:3:pos:R:3\n", "line 2: Properties names the column pos twice"},
      {good + "H 1 2 3 4 5 6\n", "line 3: 7 columns where Properties names 8"},
      {good + "H 1 2 3 4 five 6 1\n", "line 3: 'five' is not a number"},
      {good + "H 1 2 3 4 5 6 101\n", "line 3: '101' is not a slot number 1..100"},
      {"1\nProperties=species:S:1:pos:R:3\nH 1 2 3\n", "line 2: the frame has no velo column"},
      {"1\nProperties=pos:R:2:velo:R:3\n", "line 2: the column pos is not R:3"},
      {"1\nProperties=pos:R\n", "line 2: Properties is not a list of name:type:columns"},
      {"0\nStep=1e3\n", "line 2: Step '1e3' is not a step number"},
      {"0\nParameters=\"1 2\"\n", "line 2: Parameters holds 2 numbers, not 19"},
      {"0\nTime=\"1\n", "line 2: a quote of the comment line is not closed"},
  };
  for (const auto& [text, message] : cases) {
    WriteBytes(dir / "t.xyz", text);
    TrajectoryReader reader(dir / "t.xyz");
    TrajectoryFrameData frame;
    try {
      while (reader.Next(frame)) {
      }
      ADD_FAILURE() << "read whole: " << message;
    } catch (const InOutError& e) {
      EXPECT_EQ(std::string(e.what()), "I/O error: " + message);
      EXPECT_EQ(e.path(), dir / "t.xyz");
    }
  }
}

// The frames of the file read whole, and what CutShort said at the end.
std::pair<int, std::optional<std::string>> ReadAll(const std::string& path) {
  TrajectoryReader reader(path);
  TrajectoryFrameData read;
  int whole = 0;
  while (reader.Next(read)) ++whole;
  return {whole, reader.CutShort()};
}

// What a writer killed in the middle of a frame leaves: every whole frame is
// read, and the cut one is told with the line it starts on.
TEST(TrajectoryReader, ALastFrameCutShortEndsTheFramesAndIsTold) {
  TempFolder dir;
  GlobalState s;
  for (int j = 1; j <= 3; ++j) s.TaonPresent[j] = 1, s.TaonX[j] = j;
  const std::string frame = TrajectoryFrame(s);
  const std::string two = frame + frame;
  const std::size_t rows = frame.find('\n', frame.find('\n') + 1) + 1;  // count and comment
  struct Cut {
    std::size_t length;  // of the third frame
    const char* reason;
  };
  const Cut cuts[] = {
      {2, "the frame ends before its comment line"},
      {rows - 1, "the frame ends after 0 of its 3 rows"},  // inside the comment line
      {rows + 40, "3 columns where Properties names 12"},  // inside a row
      {frame.find("\nG1 ", rows + 5) + 1, "the frame ends after 1 of its 3 rows"},
  };
  for (const Cut& c : cuts) {
    SCOPED_TRACE(c.length);
    WriteBytes(dir / "t.xyz", two + frame.substr(0, c.length));
    const auto [whole, cut] = ReadAll(dir / "t.xyz");
    EXPECT_EQ(whole, 2);
    EXPECT_EQ(cut, std::string("line 11: the last frame is cut short (") + c.reason + ")");
  }
  // A last row that lacks only its line end still reads whole.
  WriteBytes(dir / "t.xyz", two + frame.substr(0, frame.size() - 1));
  EXPECT_EQ(ReadAll(dir / "t.xyz"), std::make_pair(3, std::optional<std::string>()));
  WriteBytes(dir / "t.xyz", two);
  EXPECT_EQ(ReadAll(dir / "t.xyz"), std::make_pair(2, std::optional<std::string>()));
}

TEST(TrajectoryReader, OnlyARegularFileIsOpened) {
  TempFolder dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  const std::pair<std::string, std::string> cases[] = {
      {dir / "missing.xyz", "File not found"},
      {dir.path().string(), "File access denied"},
      {dir / "fifo", "I/O error: not a regular file"},  // without waiting for a writer
  };
  for (const auto& [path, message] : cases) {
    try {
      TrajectoryReader reader(path);
      ADD_FAILURE() << "opened " << path;
    } catch (const InOutError& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
}

}  // namespace
}  // namespace orv
