#include "app/commands.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/edits.h"
#include "app/open.h"
#include "io/documents.h"
#include "io/record.h"
#include "support/temp_folder.h"

namespace orv {
namespace {

using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

// A small ensemble: slots 1..3 present, slot 4 absent but holding values.
GlobalState Ensemble(Extended base) {
  GlobalState s;
  for (int j = 1; j <= 4; ++j) {
    s.TaonPresent[j] = j <= 3;
    s.TaonX[j] = base + j;
    s.TaonY[j] = base - j;
    s.TaonZ[j] = base * j;
    s.TaonUX[j] = j / 10.0L;
    s.TaonUY[j] = -j / 10.0L;
    s.TaonUZ[j] = j / 100.0L;
  }
  for (int k = 0; k < TRunParameters::Count; ++k) s.RunParameters[k] = base + k;
  return s;
}

// Everything a document command may touch.
void ExpectSameState(const GlobalState& a, const GlobalState& b) {
  EXPECT_EQ(a.TaonPresent, b.TaonPresent);
  EXPECT_EQ(a.TaonX, b.TaonX);
  EXPECT_EQ(a.TaonUZ, b.TaonUZ);
  EXPECT_EQ(a.NextX, b.NextX);
  EXPECT_EQ(a.NextUX, b.NextUX);
  EXPECT_EQ(a.ViewZ, b.ViewZ);
  for (int k = 0; k < TRunParameters::Count; ++k) EXPECT_EQ(a.RunParameters[k], b.RunParameters[k]);
  EXPECT_EQ(a.FileRecord, b.FileRecord);
  EXPECT_EQ(a.CurrentFileName, b.CurrentFileName);
  EXPECT_EQ(a.StartFileName, b.StartFileName);
  EXPECT_EQ(a.SpiralView, b.SpiralView);
  EXPECT_EQ(a.StepCount, b.StepCount);
}

// A state in the spiral view that names a former file, with its start file.
struct Fixture {
  TempFolder dir;
  GlobalState s = Ensemble(100);

  Fixture() {
    s.StartFilePath = dir / "Start.-am-";
    s.StartFileName = s.CurrentFileName = dir / "former.ato";
    s.StepCount = 42;
    WriteBytes(s.StartFilePath, s.StartFileName);
  }
  std::string Write(GlobalState ensemble, const std::string& name) const {
    PackTaonRecord(ensemble);
    WriteTaonFile(ensemble, dir / name);
    return dir / name;
  }
};

TEST(OpenEnsemble, LoadsTheFileAndNamesItInTheStartFile) {
  Fixture f;
  const std::string name = f.Write(Ensemble(7), "seven.ato");
  OpenEnsemble(f.s, name, OpenByCommand);
  EXPECT_FALSE(f.s.SpiralView);
  EXPECT_EQ(f.s.CurrentFileName, name);
  EXPECT_EQ(f.s.StartFileName, name);
  EXPECT_EQ(ReadBytes(f.s.StartFilePath), name);
  EXPECT_EQ(f.s.StepCount, 0);
  EXPECT_EQ(f.s.TaonX[2], 9.0L);
  EXPECT_EQ(f.s.NextUY[3], -0.3L);
  EXPECT_EQ(f.s.ViewZ[4], 28.0L);
  EXPECT_EQ(f.s.RunParameters.G3, 25.0L);
}

// Every failure shows its reason and changes nothing, start file included.
TEST(OpenEnsemble, FailureChangesNothing) {
  struct Case {
    const char* file;
    std::string content;  // "" with create false: no file at all
    bool create;
    const char* message;
  };
  const Case cases[] = {
      {"missing.ato", "", false, "File not found"},
      {"empty.ato", "", true, "Read beyond end of file"},
      {"short.ato", std::string(6295, 'x'), true, "Read beyond end of file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Fixture f;
    f.s.SpiralView = true;
    if (c.create) WriteBytes(f.dir / c.file, c.content);
    const GlobalState before = f.s;
    try {
      OpenEnsemble(f.s, f.dir / c.file, OpenByCommand);
      ADD_FAILURE() << "no error";
    } catch (const InOutError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    ExpectSameState(f.s, before);
    EXPECT_EQ(ReadBytes(f.s.StartFilePath), before.StartFileName);
  }
}

TEST(OpenEnsemble, AStartFileThatCannotBeWrittenUndoesTheRead) {
  Fixture f;
  const std::string name = f.Write(Ensemble(7), "seven.ato");
  f.s.StartFilePath = f.dir / "no-such-folder/Start.-am-";
  const GlobalState before = f.s;
  EXPECT_THROW(OpenEnsemble(f.s, name, OpenByCommand), InOutError);
  ExpectSameState(f.s, before);
}

TEST(SaveEnsembleAs, WritesTheRecordAndNamesItInTheStartFile) {
  Fixture f;
  SaveEnsembleAs(f.s, f.dir / "new.ato");
  GlobalState expected = f.s;
  PackTaonRecord(expected);
  const auto& record = expected.FileRecord;
  EXPECT_EQ(ReadBytes(f.dir / "new.ato"), std::string(record.begin(), record.end()));
  EXPECT_EQ(f.s.CurrentFileName, f.dir / "new.ato");
  EXPECT_EQ(ReadBytes(f.s.StartFilePath), f.dir / "new.ato");
  EXPECT_EQ(f.s.StartFileName, f.dir / "new.ato");
}

TEST(SaveEnsembleAs, AFailedWriteKeepsTheFormerFileAndStartFile) {
  Fixture f;
  const std::string former = f.s.CurrentFileName;
  EXPECT_THROW(SaveEnsembleAs(f.s, f.dir / "no-such-folder/new.ato"), InOutError);
  EXPECT_EQ(f.s.CurrentFileName, former);
  EXPECT_EQ(f.s.StartFileName, f.dir / "former.ato");
  EXPECT_EQ(ReadBytes(f.s.StartFilePath), f.dir / "former.ato");
}

TEST(ZeroVelocities, ClearsCurrentAndNextVelocitiesOfEverySlot) {
  GlobalState s = Ensemble(1);
  s.NextUZ[100] = 5;
  s.TaonUX[77] = 3;
  ZeroVelocities(s);
  for (int j = 1; j <= MaxTaons; ++j) {
    for (const auto* a : {&s.TaonUX, &s.TaonUY, &s.TaonUZ, &s.NextUX, &s.NextUY, &s.NextUZ}) {
      EXPECT_EQ((*a)[j], 0.0L) << j;
    }
  }
  EXPECT_EQ(s.TaonX[2], 3.0L);  // positions stay
}

TEST(ParseRunParameters, ConvertsAllOrReportsTheFirstBadText) {
  std::array<std::string, TRunParameters::Count> texts;
  for (int k = 0; k < TRunParameters::Count; ++k) texts[k] = std::to_string(k) + ",5";
  const TRunParameters p = ParseRunParameters(texts, ',');
  EXPECT_EQ(p.dt, 0.5L);
  EXPECT_EQ(p.A2, 7.5L);
  EXPECT_EQ(p.G3, 18.5L);
  texts[18] = "";
  texts[9] = "1.5";  // the point is no separator here
  try {
    ParseRunParameters(texts, ',');
    FAIL() << "no error";
  } catch (const ConvertError& e) {
    EXPECT_STREQ(e.what(), "'1.5' is not a valid floating point value");
  }
}

TEST(StoreSlot, SetsTheCurrentArraysAndPresenceOnly) {
  GlobalState s = Ensemble(1);
  const GlobalState before = s;
  StoreSlot(s, 2, {10, 20, 30, 1, 2, 3}, false);
  EXPECT_EQ(s.TaonX[2], 10.0L);
  EXPECT_EQ(s.TaonY[2], 20.0L);
  EXPECT_EQ(s.TaonZ[2], 30.0L);
  EXPECT_EQ(s.TaonUX[2], 1.0L);
  EXPECT_EQ(s.TaonUY[2], 2.0L);
  EXPECT_EQ(s.TaonUZ[2], 3.0L);
  EXPECT_EQ(s.TaonPresent[2], 0);
  EXPECT_EQ(s.NextX, before.NextX);
  EXPECT_EQ(s.ViewX, before.ViewX);
  StoreSlot(s, 9, {}, true);
  EXPECT_EQ(s.TaonPresent[9], 1);
}

TEST(SaveEditedEnsemble, WritesStoresAndMakesTheFileCurrent) {
  Fixture f;
  TRunParameters params;
  params.dt = 0.25L;
  params.F2 = -3;
  f.s.NextX[4] = 99;  // absent slot 4 keeps its copies
  SaveEditedEnsemble(f.s, f.dir / "made.ato", params);
  EXPECT_EQ(f.s.RunParameters.dt, 0.25L);
  EXPECT_EQ(f.s.RunParameters.F2, -3.0L);
  EXPECT_EQ(f.s.CurrentFileName, f.dir / "made.ato");
  EXPECT_EQ(f.s.StartFileName, f.dir / "made.ato");
  EXPECT_EQ(ReadBytes(f.s.StartFilePath), f.dir / "made.ato");
  EXPECT_EQ(f.s.NextX[3], f.s.TaonX[3]);
  EXPECT_EQ(f.s.ViewY[3], f.s.TaonY[3]);
  EXPECT_EQ(f.s.NextUZ[1], f.s.TaonUZ[1]);
  EXPECT_EQ(f.s.NextX[4], 99.0L);
  GlobalState loaded;
  ASSERT_TRUE(ReadTaonFile(loaded, f.dir / "made.ato"));
  UnpackTaonRecord(loaded);
  EXPECT_EQ(loaded.RunParameters.F2, -3.0L);
  EXPECT_EQ(loaded.TaonX, f.s.TaonX);
  EXPECT_EQ(loaded.TaonPresent, f.s.TaonPresent);
}

TEST(SaveEditedEnsemble, AFailedWriteChangesNothing) {
  TRunParameters params;
  params.dt = 0.25L;
  {
    Fixture f;  // the ensemble file cannot be written
    const GlobalState before = f.s;
    EXPECT_THROW(SaveEditedEnsemble(f.s, f.dir / "no-such-folder/made.ato", params), InOutError);
    ExpectSameState(f.s, before);
    EXPECT_EQ(ReadBytes(f.s.StartFilePath), before.StartFileName);
  }
  {
    Fixture f;  // the start file cannot be written
    f.s.StartFilePath = f.dir / "no-such-folder/Start.-am-";
    const GlobalState before = f.s;
    EXPECT_THROW(SaveEditedEnsemble(f.s, f.dir / "made.ato", params), InOutError);
    ExpectSameState(f.s, before);
  }
}

TEST(SaveEnsembleCopy, StoresTheParametersOnlyWhenWritten) {
  Fixture f;
  TRunParameters params;
  params.B1 = 8;
  const GlobalState before = f.s;
  EXPECT_THROW(SaveEnsembleCopy(f.s, f.dir / "no-such-folder/copy.ato", params), InOutError);
  ExpectSameState(f.s, before);
  SaveEnsembleCopy(f.s, f.dir / "copy.ato", params);
  EXPECT_EQ(f.s.RunParameters.B1, 8.0L);
  EXPECT_EQ(f.s.CurrentFileName, before.CurrentFileName);
  EXPECT_EQ(f.s.StartFileName, before.StartFileName);
  EXPECT_EQ(ReadBytes(f.s.StartFilePath), before.StartFileName);
  EXPECT_EQ(f.s.NextX, before.NextX);
  EXPECT_EQ(std::filesystem::file_size(f.dir / "copy.ato"), std::uintmax_t{TaonRecordSize});
}

}  // namespace
}  // namespace orv
