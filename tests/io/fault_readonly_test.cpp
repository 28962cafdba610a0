// Saving into a folder that may not be written: every save reports the denied
// access and leaves the folder exactly as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/fault_fixture.h"

namespace orv {
namespace {

using test::InOutMessage;
using test::SavesInto;
using test::Snapshot;

// The user's saved work in a folder that is then made read-only.
class ReadOnlyFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = dir_.Unusable(); !why.empty()) GTEST_SKIP() << why;
    folder_ = dir_.path();
    test::SaveOldWork(folder_);
    before_ = Snapshot(folder_);
    if (!dir_.MakeReadOnly()) GTEST_SKIP() << "the folder could not be made read-only";
  }

  test::LockableFolder dir_;
  std::string folder_;
  std::map<std::string, std::string> before_;
};

TEST_F(ReadOnlyFolder, EverySaveIsDeniedAndChangesNothing) {
  ASSERT_EQ(before_.size(), 3u);
  for (const auto& save : SavesInto(folder_)) {
    SCOPED_TRACE(save.what);
    EXPECT_EQ(InOutMessage(save.run), "File access denied");
    EXPECT_EQ(Snapshot(folder_), before_);  // nothing lost, emptied, torn or left behind
  }
}

TEST_F(ReadOnlyFolder, TheSavedEnsembleStillLoads) {
  GlobalState s;
  ASSERT_TRUE(ReadTaonFile(s, folder_ + "/old.ato"));
  UnpackTaonRecord(s);
  EXPECT_EQ(s.TaonX[3], 3);
  EXPECT_EQ(LoadCommentary(folder_ + "/old.ato"), "The old commentary\nof two lines");
}

}  // namespace
}  // namespace orv
