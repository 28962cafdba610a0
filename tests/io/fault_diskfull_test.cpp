// Saving onto a full disk: every save reports "Disk full" and leaves the
// files on disk as they were, with no temporary file behind, whether the disk
// is full before the save begins or runs full in the middle of it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <string>

#include "support/fault_fixture.h"

namespace orv {
namespace {

using test::InOutMessage;
using test::ReadBytes;
using test::SavesInto;
using test::ScratchMount;
using test::Snapshot;

constexpr int DiskKiB = 64;
constexpr int Page = 4096;

// A 64 KiB disk of its own holding the user's saved work and a filler file
// that takes up the rest of the space.
class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!disk_.mounted()) GTEST_SKIP() << "no small disk to fill: " << disk_.why();
    test::SaveOldWork(disk_.path().string());
    FillUp();
  }

  // Writes the filler until the disk refuses another byte.
  void FillUp() {
    const int fd = ::open((disk_ / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::string block(Page, 'f');
    ssize_t n = 0;
    while ((n = ::write(fd, block.data(), block.size())) > 0) fillerSize_ += n;
    const int err = errno;
    ::close(fd);
    ASSERT_EQ(n, -1);
    ASSERT_EQ(err, ENOSPC);
  }

  // Gives back the last `bytes` of the filler.
  void Free(off_t bytes) {
    fillerSize_ -= bytes;
    ASSERT_EQ(::truncate((disk_ / "filler").c_str(), fillerSize_), 0);
    struct statvfs fs {};
    ASSERT_EQ(::statvfs(disk_.path().c_str(), &fs), 0);
    ASSERT_GE(static_cast<off_t>(fs.f_bavail * fs.f_frsize), bytes);
  }

  ScratchMount disk_{DiskKiB};
  off_t fillerSize_ = 0;
};

TEST_F(FullDisk, EverySaveReportsDiskFullAndChangesNothing) {
  const auto before = Snapshot(disk_.path());
  ASSERT_EQ(before.size(), 4u);
  for (const auto& save : SavesInto(disk_.path().string())) {
    SCOPED_TRACE(save.what);
    EXPECT_EQ(InOutMessage(save.run), "Disk full");
    EXPECT_EQ(Snapshot(disk_.path()), before);
  }
}

// One free page takes the first 4096 bytes of the new record; the write of
// the rest fails, and the half-written temporary file must go.
TEST_F(FullDisk, ASaveThatRunsOutOfSpaceHalfwayChangesNothing) {
  Free(Page);
  const auto before = Snapshot(disk_.path());
  EXPECT_EQ(InOutMessage([&] { WriteTaonFile(test::MarkedEnsemble(2), disk_ / "old.ato"); }),
            "Disk full");
  EXPECT_EQ(Snapshot(disk_.path()), before);
}

TEST_F(FullDisk, OnceThereIsRoomTheSameSaveSucceeds) {
  ASSERT_EQ(InOutMessage([&] { WriteTaonFile(test::MarkedEnsemble(2), disk_ / "old.ato"); }),
            "Disk full");
  Free(4 * Page);
  const GlobalState newer = test::MarkedEnsemble(2);
  WriteTaonFile(newer, disk_ / "old.ato");
  EXPECT_EQ(ReadBytes(disk_ / "old.ato"),
            std::string(reinterpret_cast<const char*>(newer.FileRecord.data()), TaonRecordSize));
}

}  // namespace
}  // namespace orv
