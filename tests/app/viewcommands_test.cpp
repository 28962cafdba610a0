#include "app/viewcommands.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/errors.h"
#include "figures/figures.h"
#include "io/documents.h"
#include "io/record.h"
#include "support/temp_folder.h"

namespace orv {
namespace {

using test::TempFolder;
using test::WriteBytes;
namespace fs = std::filesystem;

// A state after start-up with a spiral shown, its start file in a temporary
// folder, and a few fields that the commands must leave as they are.
class ViewCommandsTest : public ::testing::Test {
 protected:
  ViewCommandsTest() {
    s.StartFilePath = dir / "Start.-am-";
    s.SpiralView = true;
    s.FigureKind = 1;
    s.StepCount = 42;
    s.CurrentFileName = "before.ato";
  }

  void NameInStartFile(const std::string& name) {
    WriteBytes(s.StartFilePath, StartFileContent(name));
  }

  // The built-in structure of the taon view, as the figures build it.
  static GlobalState StableStructure() {
    GlobalState e;
    e.SpiralView = false;
    BuildDefaultFigure(e);
    return e;
  }

  TempFolder dir;
  GlobalState s;
};

TEST_F(ViewCommandsTest, SpiralTurnsTheFlagOnAndBuildsTheFigure) {
  s.SpiralView = false;
  ShowSpiral(s);
  GlobalState e;
  e.SpiralView = true;
  e.FigureKind = 1;
  BuildDefaultFigure(e);
  EXPECT_TRUE(s.SpiralView);
  EXPECT_EQ(s.ViewX, e.ViewX);
  EXPECT_EQ(s.ViewZ, e.ViewZ);
  EXPECT_EQ(s.CurrentFileName, "before.ato");
}

TEST_F(ViewCommandsTest, AMissingStartFileIsReportedAndNothingElseChanges) {
  const GlobalState before = s;
  const TaonViewOutcome outcome = ShowTaons(s);
  EXPECT_EQ(outcome.shown, TaonViewShown::StartFileUnreadable);
  EXPECT_NE(outcome.message.find("The start File not found."), std::string::npos);
  EXPECT_NE(outcome.message.find(s.StartFilePath), std::string::npos);
  EXPECT_FALSE(s.SpiralView);
  EXPECT_EQ(s.CurrentFileName, before.CurrentFileName);
  EXPECT_EQ(s.TaonX, before.TaonX);
  EXPECT_EQ(s.TaonPresent, before.TaonPresent);
  EXPECT_FALSE(fs::exists(s.StartFilePath));  // reading it creates nothing
}

TEST_F(ViewCommandsTest, WithoutANamedFileTheStableStructureIsATitleNotAFile) {
  NameInStartFile("");
  const TaonViewOutcome outcome = ShowTaons(s);
  EXPECT_EQ(outcome.shown, TaonViewShown::StableStructure);
  EXPECT_FALSE(s.SpiralView);
  EXPECT_EQ(s.CurrentFileName, "This is a stabil structur of taons");
  EXPECT_EQ(s.UnreadFileName, s.CurrentFileName);  // Save asks for a name
  const GlobalState e = StableStructure();
  EXPECT_EQ(s.TaonX, e.TaonX);
  EXPECT_EQ(s.TaonPresent, e.TaonPresent);
  EXPECT_EQ(s.StepCount, 42);
}

TEST_F(ViewCommandsTest, ANamedFileThatCannotBeOpenedGivesTheStableStructure) {
  const std::string name = dir / "gone.ato";
  NameInStartFile(name);
  const TaonViewOutcome outcome = ShowTaons(s);
  EXPECT_EQ(outcome.shown, TaonViewShown::FileNotOpened);
  EXPECT_EQ(s.CurrentFileName, name);
  EXPECT_EQ(s.UnreadFileName, name);  // Save must not write a file never read
  EXPECT_EQ(s.TaonX, StableStructure().TaonX);
  EXPECT_FALSE(fs::exists(name));
}

TEST_F(ViewCommandsTest, TheNamedEnsembleIsLoadedAndTheStepCountKept) {
  GlobalState e;
  e.RunParameters.dt = 0.25L;
  e.TaonPresent[9] = 1;
  e.TaonX[9] = 0.5L;
  PackTaonRecord(e);
  const std::string name = dir / "nine.ato";
  WriteTaonFile(e, name);
  NameInStartFile(name);
  const TaonViewOutcome outcome = ShowTaons(s);
  EXPECT_EQ(outcome.shown, TaonViewShown::FileLoaded);
  EXPECT_FALSE(s.SpiralView);
  EXPECT_EQ(s.CurrentFileName, name);
  EXPECT_EQ(s.TaonPresent[9], 1);
  EXPECT_EQ(s.TaonX[9], 0.5L);
  EXPECT_EQ(s.RunParameters.dt, 0.25L);
  EXPECT_EQ(s.StepCount, 42);
}

TEST_F(ViewCommandsTest, AShortFileThrowsWithTheEnsembleUntouched) {
  const std::string name = dir / "short.ato";
  WriteBytes(name, "not a whole record");
  NameInStartFile(name);
  const GlobalState before = s;
  EXPECT_THROW(ShowTaons(s), InOutError);
  EXPECT_EQ(s.CurrentFileName, name);  // shown as current, as when it is opened
  EXPECT_EQ(s.TaonX, before.TaonX);
  EXPECT_EQ(s.TaonPresent, before.TaonPresent);
  EXPECT_EQ(test::ReadBytes(name), "not a whole record");
}

}  // namespace
}  // namespace orv
