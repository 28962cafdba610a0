#include "app/startup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "app/commands.h"
#include "figures/figures.h"
#include "io/documents.h"
#include "io/record.h"
#include "support/temp_folder.h"

namespace orv {
namespace {

using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;
namespace fs = std::filesystem;

class StartUpTest : public ::testing::Test {
 protected:
  StartupResult Start() { return StartUp(s, startFile, 801, 575); }

  // An ensemble file of three taons with its own dt and parameters.
  std::string WriteEnsemble(const std::string& name) {
    GlobalState e;
    e.RunParameters.dt = 0.005L;
    for (int k = 1; k < TRunParameters::Count; ++k) e.RunParameters[k] = k;
    for (int j = 1; j <= 3; ++j) {
      e.TaonPresent[j] = 1;
      e.TaonX[j] = j;
      e.TaonUY[j] = -j;
    }
    PackTaonRecord(e);
    WriteTaonFile(e, dir / name);
    return dir / name;
  }

  // Every default that start-up sets, whichever way it went.
  void ExpectDefaults() {
    EXPECT_EQ(s.ScreenCenterX, 400);  // 400.5 goes to the even 400
    EXPECT_EQ(s.ScreenCenterY, 288);  // 287.5 goes to the even 288
    EXPECT_EQ(s.ViewScale, 120);
    EXPECT_EQ(s.RotationMatrix, IdentityMatrix);
    EXPECT_EQ(s.TaonCount, 100);
    EXPECT_EQ(s.FigureKind, 1);
    EXPECT_EQ(s.ShiftStep, 5);
    EXPECT_EQ(s.ScaleStep, 3);
    EXPECT_EQ(s.AngleStep, 0.01L);
    EXPECT_TRUE(s.RunIdle);
    EXPECT_EQ(s.StartFilePath, startFile);
  }

  void ExpectSpiral(const StartupResult& r) {
    ExpectDefaults();
    EXPECT_TRUE(s.SpiralView);
    EXPECT_FALSE(r.canRun);
    EXPECT_EQ(r.shownFileName, "File Name");
    EXPECT_EQ(s.CurrentFileName, "ThetraSpiral");
    EXPECT_EQ(s.RunParameters.dt, 0.001L);
    for (int k = 1; k < TRunParameters::Count; ++k) EXPECT_EQ(s.RunParameters[k], 0) << k;
    GlobalState spiral;
    BuildDefaultFigure(spiral);
    for (int j = 1; j <= MaxTaons; ++j) EXPECT_EQ(s.ViewZ[j], spiral.ViewZ[j]) << j;
    EXPECT_EQ(r.commentary, std::nullopt);
  }

  void ExpectSquare(const StartupResult& r, const std::string& name) {
    ExpectDefaults();
    EXPECT_EQ(r.state, StartState::FileNotOpened);
    EXPECT_FALSE(s.SpiralView);
    EXPECT_TRUE(r.canRun);
    EXPECT_EQ(r.shownFileName, "The easy square");
    EXPECT_EQ(s.CurrentFileName, name);
    EXPECT_EQ(s.StartFileName, name);
    EXPECT_EQ(s.RunParameters.dt, 0.001L);
    EXPECT_EQ(s.RunParameters.B2, 2.718L);
    EXPECT_EQ(s.TaonX[3], -0.212L);
    EXPECT_EQ(s.TaonPresent[4], 1);
    EXPECT_EQ(s.TaonPresent[5], 0);
  }

  TempFolder dir;
  std::string startFile = dir / "config/orvanta/Start.-am-";
  GlobalState s;
};

TEST_F(StartUpTest, NoStartFileCreatesItEmptyAndShowsTheSpiral) {
  const auto r = Start();
  EXPECT_EQ(r.state, StartState::NoStartFile);
  EXPECT_EQ(r.error, std::nullopt);
  ExpectSpiral(r);
  ASSERT_TRUE(fs::is_regular_file(startFile));
  EXPECT_EQ(fs::file_size(startFile), 0u);
  EXPECT_EQ(s.StartFileName, "");
}

TEST_F(StartUpTest, EmptyStartFileShowsTheSpiral) {
  fs::create_directories(fs::path(startFile).parent_path());
  WriteBytes(startFile, "");
  const auto r = Start();
  EXPECT_EQ(r.state, StartState::EmptyStartFile);
  EXPECT_EQ(r.error, std::nullopt);
  ExpectSpiral(r);
  EXPECT_EQ(ReadBytes(startFile), "");
}

TEST_F(StartUpTest, MissingEnsembleGivesTheEasySquare) {
  fs::create_directories(fs::path(startFile).parent_path());
  const std::string name = dir / "gone.ato";
  WriteBytes(startFile, name);
  const auto r = Start();
  EXPECT_EQ(r.error, std::nullopt);
  ExpectSquare(r, name);
  EXPECT_EQ(ReadBytes(startFile), name);
}

TEST_F(StartUpTest, ReadableEnsembleIsLoadedWithItsCommentaryAndItsDt) {
  fs::create_directories(fs::path(startFile).parent_path());
  const std::string name = WriteEnsemble("ring.ato");
  WriteBytes(dir / "ring.txt", "A ring\r\nof three\r\n");
  // Only the first line of the start file names the ensemble.
  WriteBytes(startFile, name + "\r\n" + (dir / "other.ato") + "\r\n");
  const auto r = Start();

  ExpectDefaults();
  EXPECT_EQ(r.state, StartState::FileLoaded);
  EXPECT_EQ(r.error, std::nullopt);
  EXPECT_FALSE(s.SpiralView);
  EXPECT_TRUE(r.canRun);
  EXPECT_EQ(r.shownFileName, name);
  EXPECT_EQ(s.CurrentFileName, name);
  EXPECT_EQ(r.commentary, "A ring\nof three");
  EXPECT_EQ(s.RunParameters.dt, 0.005L);  // the file's own time step
  EXPECT_EQ(s.RunParameters.G3, 18);
  EXPECT_EQ(s.TaonPresent[3], 1);
  EXPECT_EQ(s.TaonPresent[4], 0);
  EXPECT_EQ(s.NextX[2], 2);
  EXPECT_EQ(s.ViewX[3], 3);
  EXPECT_EQ(s.NextUY[3], -3);
}

TEST_F(StartUpTest, EnsembleWithoutCommentaryGivesNoText) {
  fs::create_directories(fs::path(startFile).parent_path());
  WriteBytes(startFile, WriteEnsemble("plain.ato"));
  const auto r = Start();
  EXPECT_EQ(r.state, StartState::FileLoaded);
  EXPECT_EQ(r.commentary, std::nullopt);
}

// A named file too short to hold a record is reported, and start-up falls
// back to the square with every default in place.
TEST_F(StartUpTest, ShortEnsembleIsReportedAndFallsBackToTheSquare) {
  fs::create_directories(fs::path(startFile).parent_path());
  const std::string name = dir / "short.ato";
  WriteBytes(name, std::string(100, '\x7F'));
  WriteBytes(startFile, name);
  const auto r = Start();
  EXPECT_EQ(r.error, name + ": Read beyond end of file");  // which file, in full
  ExpectSquare(r, name);
  EXPECT_EQ(s.FileRecord, GlobalState().FileRecord);  // the short file left no trace
  EXPECT_EQ(ReadBytes(name), std::string(100, '\x7F'));
  EXPECT_EQ(ReadBytes(startFile), name);
}

// A file named at start that cannot be loaded is noted, so that Save asks for
// a name instead of writing the square over it, until the user names it.
TEST_F(StartUpTest, AFileThatCouldNotBeLoadedIsNotSavedOver) {
  fs::create_directories(fs::path(startFile).parent_path());
  const std::string shortName = dir / "short.ato";
  WriteBytes(shortName, std::string(TaonRecordSize - 1, '\x11'));
  const std::string missing = dir / "gone.ato";
  for (const std::string& name : {shortName, missing}) {
    SCOPED_TRACE(name);
    WriteBytes(startFile, name);
    GlobalState t;
    StartUp(t, startFile, 801, 575);
    EXPECT_EQ(t.UnreadFileName, name);
    EXPECT_TRUE(SaveNeedsName(t));
    // Named by the user, it is written from now on.
    SaveEnsembleAs(t, name);
    EXPECT_FALSE(SaveNeedsName(t));
    EXPECT_EQ(fs::file_size(name), static_cast<std::uintmax_t>(TaonRecordSize));
  }
  // A file that loads is the user's to save again.
  WriteBytes(startFile, WriteEnsemble("ring.ato"));
  GlobalState u;
  u.UnreadFileName = dir / "ring.ato";
  StartUp(u, startFile, 801, 575);
  EXPECT_FALSE(SaveNeedsName(u));
}

// A name with a line end in it comes back whole at the next start, not as
// the file its first line names.
TEST_F(StartUpTest, ANameWithALineEndLoadsItsOwnFile) {
  fs::create_directories(fs::path(startFile).parent_path());
  const std::string text(10000, 't');
  WriteBytes(dir / "victim", text);
  const std::string name = WriteEnsemble("victim\nx.ato");
  GlobalState before;
  before.StartFilePath = startFile;
  before.StartFileName = name;
  WriteStartFile(before);
  const auto r = Start();
  EXPECT_EQ(r.state, StartState::FileLoaded);
  EXPECT_EQ(r.error, std::nullopt);
  EXPECT_EQ(s.CurrentFileName, name);
  EXPECT_EQ(s.RunParameters.dt, 0.005L);
  EXPECT_EQ(ReadBytes(dir / "victim"), text);
}

TEST_F(StartUpTest, StartFileThatCannotBeCreatedIsReported) {
  WriteBytes(dir / "config", "a file where the folder should be");
  const auto r = Start();
  EXPECT_EQ(r.state, StartState::NoStartFile);
  EXPECT_EQ(r.error, (dir / "config: File not found. The start file ") + s.StartFilePath +
                         " could not be made, so no ensemble is opened at start-up, and Open "
                         "cannot open one until it can be written.");
  ExpectSpiral(r);
  EXPECT_EQ(ReadBytes(dir / "config"), "a file where the folder should be");
}

TEST(HalfRoundedToEven, TiesGoToTheEvenNeighbour) {
  const std::pair<int, int> cases[] = {{0, 0},     {1, 0},  {2, 1},     {3, 2},
                                       {5, 2},     {7, 4},  {800, 400}, {801, 400},
                                       {803, 402}, {-1, 0}, {-3, -2},   {-5, -2}};
  for (const auto& [v, half] : cases) EXPECT_EQ(HalfRoundedToEven(v), half) << v;
}

// Start-up falls back silently, as for files that cannot be opened.
TEST(StartUpFifo, FifosArePassedOverSilently) {
  ::alarm(30);  // a blocking open ends the test instead of hanging it
  TempFolder dir;
  const std::string startFile = dir / "Start.-am-";
  ASSERT_EQ(::mkfifo((dir / "fifo.ato").c_str(), 0644), 0);
  WriteBytes(startFile, dir / "fifo.ato");
  GlobalState s;
  StartupResult r = StartUp(s, startFile, 854, 400);
  EXPECT_EQ(r.state, StartState::FileNotOpened);
  EXPECT_FALSE(r.error.has_value());
  // An ensemble whose commentary is a FIFO loads without it.
  WriteTaonFile(GlobalState(), dir / "a.ato");
  ASSERT_EQ(::mkfifo((dir / "a.txt").c_str(), 0644), 0);
  WriteBytes(startFile, dir / "a.ato");
  GlobalState t;
  r = StartUp(t, startFile, 854, 400);
  EXPECT_EQ(r.state, StartState::FileLoaded);
  EXPECT_FALSE(r.commentary.has_value());
  EXPECT_FALSE(r.error.has_value());
  // A start file that is a FIFO counts as one that cannot be opened, and is
  // left as it is.
  fs::remove(startFile);
  ASSERT_EQ(::mkfifo(startFile.c_str(), 0644), 0);
  GlobalState u;
  r = StartUp(u, startFile, 854, 400);
  EXPECT_EQ(r.state, StartState::NoStartFile);
  EXPECT_FALSE(r.error.has_value());
  struct stat info {};
  ASSERT_EQ(::lstat(startFile.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  ::alarm(0);
}

}  // namespace
}  // namespace orv
