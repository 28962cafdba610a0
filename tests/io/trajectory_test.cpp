#include "io/trajectory.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <vector>

#include "io/trajectoryreader.h"
#include "support/temp_folder.h"

namespace orv {
namespace {

using test::ReadBytes;
using test::TempFolder;

namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; in >> field;) fields.push_back(field);
  return fields;
}

void Place(GlobalState& s, int j, Extended x, Extended y, Extended z, Extended ux, Extended uy,
           Extended uz) {
  s.TaonPresent[j] = 1;
  s.TaonX[j] = x, s.TaonY[j] = y, s.TaonZ[j] = z;
  s.TaonUX[j] = ux, s.TaonUY[j] = uy, s.TaonUZ[j] = uz;
}

class TrajectoryWriterTest : public ::testing::Test {
 protected:
  std::size_t EntryCount() const { return folder_.Entries().size(); }
  TempFolder folder_;
  const fs::path& dir_ = folder_.path();
};

TEST(TrajectoryNumber, TwentyOneSignificantDigitsWithAFullStop) {
  EXPECT_EQ(FormatTrajectoryNumber(1.0L / 3), "3.33333333333333333342e-01");
  EXPECT_EQ(FormatTrajectoryNumber(-120), "-1.20000000000000000000e+02");
  EXPECT_EQ(FormatTrajectoryNumber(0), "0.00000000000000000000e+00");
  EXPECT_EQ(FormatTrajectoryNumber(std::numeric_limits<Extended>::infinity()), "inf");
  EXPECT_EQ(FormatTrajectoryNumber(std::numeric_limits<Extended>::quiet_NaN()), "nan");
  // Beyond the range of a double: the extended exponent is kept.
  EXPECT_EQ(FormatTrajectoryNumber(1e-4000L), "9.99999999999999999987e-4001");
}

// Each of 200000 random bit patterns over the whole range, denormals
// included, reads back from its text as the same ten bytes.
TEST(TrajectoryNumber, TheTextGivesBackEveryBit) {
  std::mt19937_64 random(300);
  int differing = 0;
  for (int k = 0; k < 200'000; ++k) {
    uint8_t cell[ExtendedBytes];
    const uint64_t bits = random();
    std::memcpy(cell, &bits, 8);
    // Any exponent but that of infinities and NaNs, either sign.
    const uint16_t top = static_cast<uint16_t>(random() % 0x7FFF | (random() & 0x8000));
    cell[8] = static_cast<uint8_t>(top);
    cell[9] = static_cast<uint8_t>(top >> 8);
    // A normal number has its integer bit, a denormal none.
    cell[7] = (top & 0x7FFF) != 0 ? cell[7] | 0x80 : cell[7] & 0x7F;
    const Extended v = LoadExtended(cell);
    const auto back = ParseTrajectoryNumber(FormatTrajectoryNumber(v));
    const bool same = back && std::memcmp(&*back, cell, ExtendedBytes) == 0;
    if (!same && ++differing < 5) ADD_FAILURE() << FormatTrajectoryNumber(v);
  }
  EXPECT_EQ(differing, 0);
  const Extended specials[] = {
      std::numeric_limits<Extended>::infinity(), -std::numeric_limits<Extended>::infinity(),
      std::numeric_limits<Extended>::denorm_min(), -0.0L, std::numeric_limits<Extended>::max()};
  for (const Extended v : specials) {
    const auto back = ParseTrajectoryNumber(FormatTrajectoryNumber(v));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(std::memcmp(&*back, &v, ExtendedBytes), 0) << FormatTrajectoryNumber(v);
  }
  const auto nan =
      ParseTrajectoryNumber(FormatTrajectoryNumber(-std::numeric_limits<Extended>::quiet_NaN()));
  ASSERT_TRUE(nan.has_value());
  EXPECT_TRUE(std::isnan(*nan) && std::signbit(*nan));
}

TEST(TrajectoryNumber, OnlyTheTextOfANumberIsRead) {
  EXPECT_EQ(ParseTrajectoryNumber("+2.5e-1"), 0.25L);
  EXPECT_EQ(ParseTrajectoryNumber("7"), 7);
  EXPECT_EQ(ParseTrajectoryNumber(".5"), 0.5L);
  for (const char* text :
       {"", "-", "1e", "1.5e+00x", " 1", "0x1p3", "nan(12)", "1,5", "e5", "++1"}) {
    EXPECT_FALSE(ParseTrajectoryNumber(text).has_value()) << text;
  }
}

TEST(TrajectoryFrame, CountCommentAndOneRowPerPresentSlotInSlotOrder) {
  GlobalState s;
  s.RunParameters.dt = 0.5L;
  s.RunParameters.G3 = -3;
  s.StepCount = 20;
  Place(s, 100, 1, 2, 3, 4, 5, 6);
  Place(s, 1, 1.0L / 3, -2.5L, 1e-30L, 0, -0.0L, 7e300L);
  Place(s, 51, 0.1L, 0.2L, 0.3L, 0.4L, 0.5L, 0.6L);
  s.TaonX[2] = 99;  // absent slots are left out whatever they hold

  const auto lines = Lines(TrajectoryFrame(s, DefaultSpecies, LawMath::X87));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "3");
  std::string parameters = "5.00000000000000000000e-01";
  for (int k = 1; k < 18; ++k) parameters += " 0.00000000000000000000e+00";
  parameters += " -3.00000000000000000000e+00";
  EXPECT_EQ(lines[1],
            "Properties=species:S:1:pos:R:3:velo:R:3:id:I:1:masses:R:1:momenta:R:3 "
            "Time=1.00000000000000000000e+01 Step=20 Parameters=\"" +
                parameters + "\" Math=x87 pbc=\"F F F\"");
  const Extended expected[3][6] = {{1.0L / 3, -2.5L, 1e-30L, 0, -0.0L, 7e300L},
                                   {0.1L, 0.2L, 0.3L, 0.4L, 0.5L, 0.6L},
                                   {1, 2, 3, 4, 5, 6}};
  const char* groups[3] = {"G1", "G2", "G3"};
  const char* slots[3] = {"1", "51", "100"};
  for (int row = 0; row < 3; ++row) {
    const auto fields = Fields(lines[2 + row]);
    ASSERT_EQ(fields.size(), 12u) << lines[2 + row];
    EXPECT_EQ(fields[0], groups[row]);
    for (int c = 0; c < 6; ++c) EXPECT_EQ(fields[1 + c], FormatTrajectoryNumber(expected[row][c]));
    EXPECT_EQ(fields[7], slots[row]);
    EXPECT_EQ(fields[8], "1");  // the mass, so that ASE's momenta are the velocities
    for (int c = 0; c < 3; ++c) EXPECT_EQ(fields[9 + c], fields[4 + c]);
  }
  EXPECT_EQ(Fields(lines[2])[5], "-0.00000000000000000000e+00");
}

TEST(TrajectoryFrame, GroupsFollowTheSlotCount) {
  GlobalState s;
  s.TaonCount = 60;  // groups 1..10, 11..35, 36..60
  Place(s, 10, 0, 0, 0, 0, 0, 0);
  Place(s, 11, 0, 0, 0, 0, 0, 0);
  Place(s, 36, 0, 0, 0, 0, 0, 0);
  Place(s, 61, 0, 0, 0, 0, 0, 0);  // beyond the slot count: not part of the ensemble
  const auto lines = Lines(TrajectoryFrame(s));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "3");
  EXPECT_EQ(Fields(lines[2])[0], "G1");
  EXPECT_EQ(Fields(lines[3])[0], "G2");
  EXPECT_EQ(Fields(lines[4])[0], "G3");
}

TEST(TrajectoryFrame, ASlotCountBeyondTheArraysListsTheHundredSlots) {
  GlobalState s;
  s.TaonCount = 1000;  // read as 100: nothing beyond the arrays is touched
  Place(s, 100, 0, 0, 0, 0, 0, 0);
  const auto lines = Lines(TrajectoryFrame(s));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "1");
  EXPECT_EQ(Fields(lines[2])[0], "G3");
  s.TaonCount = -5;  // no slots at all
  EXPECT_EQ(Lines(TrajectoryFrame(s))[0], "0");
}

TEST(TrajectoryFrame, EmptyEnsembleAndNonFiniteTimeLeaveNoFloatFlags) {
  GlobalState s;
  s.RunParameters.dt = std::numeric_limits<Extended>::infinity();
  s.StepCount = 0;  // 0 x infinity is an invalid operation
  ClearFloatFlags();
  const auto lines = Lines(TrajectoryFrame(s));
  FloatError::Kind kind;
  EXPECT_FALSE(RaisedFloatError(kind));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "0");
  EXPECT_NE(lines[1].find("nan Step=0 "), std::string::npos) << lines[1];  // 0 x inf is a NaN
}

TEST_F(TrajectoryWriterTest, EveryFrameIsInTheFileOnceWritten) {
  const fs::path file = dir_ / "run.xyz";
  std::ofstream(file) << "an older trajectory";
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  GlobalState s;
  for (int j = 1; j <= 100; ++j) Place(s, j, j, -j, 0.5L * j, 1, 2, 3);
  std::string expected;
  TrajectoryWriter writer(file.string());
  EXPECT_EQ(writer.LastStep(), -1);
  EXPECT_EQ(ReadBytes(file.string()), "an older trajectory");  // until put in place
  writer.PutInPlace();
  EXPECT_EQ(ReadBytes(file.string()), "");
  for (int step = 0; step < 60; ++step) {
    s.StepCount = step;
    s.TaonX[7] = step;
    writer.WriteFrame(s);
    expected += TrajectoryFrame(s);
    ASSERT_EQ(ReadBytes(file.string()), expected) << "frame of step " << step;
  }
  EXPECT_EQ(writer.LastStep(), 59);
  EXPECT_EQ(writer.FrameCount(), 60);
  writer.Close();
  EXPECT_EQ(ReadBytes(file.string()), expected);
  EXPECT_EQ(EntryCount(), 1u);  // no temporary file beside it
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// A file size limit stands in for a full disk: the write that crosses it
// stores part of a frame, and the next one fails.
TEST_F(TrajectoryWriterTest, AFrameThatCannotBeWrittenWholeIsTakenBack) {
  GlobalState s;
  for (int j = 1; j <= 100; ++j) Place(s, j, j, -j, 0.5L * j, 1, 2, 3);
  const std::size_t frameSize = TrajectoryFrame(s).size();
  const fs::path file = dir_ / "run.xyz";
  TrajectoryWriter writer(file.string());
  writer.PutInPlace();
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit = saved;
  limit.rlim_cur = static_cast<rlim_t>(2 * frameSize + frameSize / 2);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  std::string message;
  int written = 0;
  for (int step = 0; step < 5 && message.empty(); ++step) {
    s.StepCount = step;
    try {
      writer.WriteFrame(s);
      ++written;
    } catch (const InOutError& e) {
      message = e.what();
    }
  }
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(written, 2);
  EXPECT_FALSE(message.empty());
  EXPECT_EQ(fs::file_size(file), 2 * frameSize);
  EXPECT_THROW(writer.WriteFrame(s), InOutError);  // the recording has ended
  EXPECT_EQ(fs::file_size(file), 2 * frameSize);
}

TEST_F(TrajectoryWriterTest, TheSpeciesNameTheGroups) {
  GlobalState s;
  Place(s, 1, 0, 0, 0, 0, 0, 0);
  Place(s, 60, 0, 0, 0, 0, 0, 0);
  Place(s, 90, 0, 0, 0, 0, 0, 0);
  const auto lines = Lines(TrajectoryFrame(s, {"H", "He", "Li"}));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(Fields(lines[2])[0], "H");
  EXPECT_EQ(Fields(lines[3])[0], "He");
  EXPECT_EQ(Fields(lines[4])[0], "Li");
  EXPECT_EQ(Fields(Lines(TrajectoryFrame(s))[4])[0], "G3");
}

TEST_F(TrajectoryWriterTest, PlacesThatCannotHoldTheFileFailAtOnceNamingIt) {
  const std::string missing = (dir_ / "no-such-dir" / "run.xyz").string();
  try {
    TrajectoryWriter writer(missing);
    FAIL() << "a missing folder was accepted";
  } catch (const InOutError& e) {
    EXPECT_EQ(e.kind(), InOutError::Kind::FileNotFound);
    EXPECT_EQ(e.path(), missing);
    EXPECT_STREQ(e.what(), "File not found");
  }
  fs::create_directory(dir_ / "taken");
  try {
    TrajectoryWriter writer((dir_ / "taken").string());
    FAIL() << "a folder was accepted as the file";
  } catch (const InOutError& e) {
    EXPECT_EQ(e.kind(), InOutError::Kind::AccessDenied);
  }
  EXPECT_TRUE(fs::is_directory(dir_ / "taken"));
  EXPECT_EQ(EntryCount(), 1u);
}

}  // namespace
}  // namespace orv
