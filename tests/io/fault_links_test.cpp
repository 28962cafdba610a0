// Saving to a name that is a symbolic link whose target does not exist: the
// link is followed, never replaced by a file of its own.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/fault_fixture.h"

namespace orv {
namespace {

using test::InOutMessage;
using test::ReadBytes;
using test::Snapshot;
using test::TempFolder;
namespace fs = std::filesystem;

TEST(SaveThroughALink, ALinkToAFileNotYetMadeCreatesThatFile) {
  TempFolder dir;
  fs::create_directory(dir / "real");
  fs::create_symlink("real/b.txt", dir / "b.txt");
  SaveCommentary(dir / "b.ato", {"through the link"});
  EXPECT_EQ(fs::read_symlink(dir / "b.txt"), "real/b.txt");
  EXPECT_EQ(ReadBytes(dir / "real/b.txt"), "through the link\r\n");
}

TEST(SaveThroughALink, ALinkThatCannotBeFollowedFailsAndStays) {
  struct Case {
    const char* what;
    const char* target;
    const char* message;
  };
  const Case cases[] = {
      {"into a missing folder", "missing/b.ato", "File not found"},
      {"to itself", "b.ato", "I/O error: Too many levels of symbolic links"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    fs::create_symlink(c.target, dir / "b.ato");
    const auto before = Snapshot(dir.path());
    EXPECT_EQ(InOutMessage([&] { WriteTaonFile(test::MarkedEnsemble(1), dir / "b.ato"); }),
              c.message);
    EXPECT_EQ(Snapshot(dir.path()), before);
  }
}

}  // namespace
}  // namespace orv
