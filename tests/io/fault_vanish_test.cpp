// The ensemble file changes between the moment it is chosen and the moment
// it is read: deleted, replaced by a folder, cut short, or its folder gone.
// The read reports it, the ensemble in memory stays as it was, and nothing
// else on disk is touched.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "support/fault_fixture.h"

namespace orv {
namespace {

using test::Snapshot;
using test::TempFolder;
namespace fs = std::filesystem;

struct Change {
  const char* what;
  std::function<void(const std::string& file)> apply;
  bool opens;           // whether ReadTaonFile still opens it
  const char* message;  // what the user sees when Open reads it
};

const Change Changes[] = {
    {"deleted", [](const std::string& f) { fs::remove(f); }, false, "File not found"},
    {"replaced by a folder",
     [](const std::string& f) {
       fs::remove(f);
       fs::create_directory(f);
     },
     false, "File access denied"},
    {"cut one byte short", [](const std::string& f) { fs::resize_file(f, TaonRecordSize - 1); },
     true, "Read beyond end of file"},
    {"emptied", [](const std::string& f) { fs::resize_file(f, 0); }, true,
     "Read beyond end of file"},
    {"its folder deleted", [](const std::string& f) { fs::remove_all(fs::path(f).parent_path()); },
     false, "File not found"},
};

// The state of a user who has one ensemble loaded and chooses another.
GlobalState LoadedEnsemble() {
  GlobalState s = test::MarkedEnsemble(5);
  UnpackTaonRecord(s);
  return s;
}

void ExpectUnchanged(const GlobalState& s, const GlobalState& before) {
  EXPECT_EQ(s.FileRecord, before.FileRecord);
  EXPECT_EQ(s.TaonX, before.TaonX);
  EXPECT_EQ(s.NextUZ, before.NextUZ);
  EXPECT_EQ(s.TaonPresent, before.TaonPresent);
  EXPECT_EQ(s.RunParameters.dt, before.RunParameters.dt);
}

TEST(EnsembleChangedAfterChoosing, TheReadReportsItAndTheLoadedEnsembleStays) {
  for (const auto& change : Changes) {
    SCOPED_TRACE(change.what);
    TempFolder dir;
    fs::create_directory(dir / "chosen");
    const std::string file = dir / "chosen/b.ato";
    WriteTaonFile(test::MarkedEnsemble(7), file);
    test::WriteBytes(dir / "other.ato", "keep");
    ASSERT_TRUE(fs::exists(file));  // the file dialog saw it

    change.apply(file);
    const auto onDisk = Snapshot(dir.path());
    GlobalState s = LoadedEnsemble();
    const GlobalState before = s;

    // Start-up's way: a file that does not open is a quiet fall-back.
    bool opened = false;
    const std::string readMessage = test::InOutMessage([&] { opened = ReadTaonFile(s, file); });
    EXPECT_EQ(opened, false);
    EXPECT_EQ(readMessage, change.opens ? change.message : "(no error)");
    ExpectUnchanged(s, before);

    // Open's way: every failure is reported.
    EXPECT_EQ(test::InOutMessage([&] { ReadTaonFileOrThrow(s, file); }), change.message);
    ExpectUnchanged(s, before);
    EXPECT_EQ(Snapshot(dir.path()), onDisk);
  }
}

TEST(EnsembleChangedAfterChoosing, ACommentaryDeletedMeanwhileIsNoError) {
  TempFolder dir;
  WriteTaonFile(test::MarkedEnsemble(7), dir / "b.ato");
  SaveCommentary(dir / "b.ato", {"soon gone"});
  fs::remove(dir / "b.txt");
  EXPECT_EQ(LoadCommentary(dir / "b.ato"), std::nullopt);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"b.ato"});
}

}  // namespace
}  // namespace orv
