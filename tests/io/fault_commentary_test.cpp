// A commentary file that cannot be written: the save reports why, and the
// ensemble file, the old commentary and everything else stay as they were.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "support/fault_fixture.h"

namespace orv {
namespace {

using test::InOutMessage;
using test::Snapshot;
using test::TempFolder;
using test::WriteBytes;
namespace fs = std::filesystem;

TEST(CommentaryFault, ASaveThatCannotBeWrittenIsReportedAndChangesNothing) {
  struct Case {
    const char* what;
    std::function<void(const std::string& commentary)> make;
    const char* message;
  };
  const Case cases[] = {
      {"the commentary's name is a folder",
       [](const std::string& c) {
         fs::create_directory(c);
         WriteBytes(c + "/inside", "keep me");
       },
       "File access denied"},
      {"the commentary is a link into a missing folder",
       [](const std::string& c) { fs::create_symlink("missing/old.txt", c); }, "File not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    WriteTaonFile(test::MarkedEnsemble(1), dir / "old.ato");
    c.make(dir / "old.txt");
    const auto before = Snapshot(dir.path());
    EXPECT_EQ(InOutMessage([&] { SaveCommentary(dir / "old.ato", {"new", "text"}); }), c.message);
    EXPECT_EQ(Snapshot(dir.path()), before);
  }
}

TEST(CommentaryFault, ATooLongNameIsReported) {
  TempFolder dir;
  const std::string name = dir / (std::string(300, 'n') + ".ato");
  EXPECT_EQ(InOutMessage([&] { SaveCommentary(name, {"text"}); }), "I/O error: File name too long");
  EXPECT_TRUE(Snapshot(dir.path()).empty());
}

TEST(CommentaryFault, AReadOnlyCommentaryIsNotReplaced) {
  TempFolder dir;
  SaveCommentary(dir / "old.ato", {"The old commentary"});
  ASSERT_EQ(::chmod((dir / "old.txt").c_str(), 0444), 0);
  const auto before = Snapshot(dir.path());
  EXPECT_EQ(InOutMessage([&] { SaveCommentary(dir / "old.ato", {"new"}); }), "File access denied");
  EXPECT_EQ(Snapshot(dir.path()), before);
  EXPECT_EQ(LoadCommentary(dir / "old.ato"), "The old commentary");
}

}  // namespace
}  // namespace orv
