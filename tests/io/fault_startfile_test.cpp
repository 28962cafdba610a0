// A start file, or the ensemble it names, that cannot be read: start-up falls
// back to a built-in figure, reports a failed read instead of throwing it, and
// leaves every file where and as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "app/startup.h"
#include "support/fault_fixture.h"

namespace orv {
namespace {

using test::Snapshot;
using test::TempFolder;
using test::WriteBytes;
namespace fs = std::filesystem;

// A file that opens but fails to read: the process's own memory at address 0.
constexpr const char* UnreadableAfterOpen = "/proc/self/mem";

bool ReadFailsAfterOpen() {
  const int fd = ::open(UnreadableAfterOpen, O_RDONLY);
  if (fd < 0) return false;
  char byte;
  const bool fails = ::read(fd, &byte, 1) < 0;
  ::close(fd);
  return fails;
}

class StartFileFault : public ::testing::Test {
 protected:
  StartupResult Start() { return StartUp(s, startFile, 854, 400); }

  void ExpectSpiral(const StartupResult& r) {
    EXPECT_TRUE(s.SpiralView);
    EXPECT_FALSE(r.canRun);
    EXPECT_EQ(r.shownFileName, "File Name");
    EXPECT_EQ(s.CurrentFileName, "ThetraSpiral");
    EXPECT_EQ(s.RunParameters.dt, 0.001L);  // the defaults after the fall-back are set
    EXPECT_EQ(s.ShiftStep, 5);
  }

  void ExpectSquare(const StartupResult& r, const std::string& name) {
    EXPECT_EQ(r.state, StartState::FileNotOpened);
    EXPECT_FALSE(s.SpiralView);
    EXPECT_EQ(r.shownFileName, "The easy square");
    EXPECT_EQ(s.CurrentFileName, name);
    EXPECT_EQ(s.TaonPresent[1], 1);
    EXPECT_EQ(s.RunParameters.dt, 0.001L);
  }

  TempFolder dir;
  std::string startFile = dir / "Start.-am-";
  GlobalState s;
};

// Start files that cannot be opened: left alone, no error, the spiral.
TEST_F(StartFileFault, AStartFileThatCannotBeOpenedIsLeftAlone) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
  };
  const Case cases[] = {
      {"a folder",
       [](const std::string& f) {
         fs::create_directory(f);
         WriteBytes(f + "/inside", "keep me");
       }},
      {"a link to itself", [](const std::string& f) { fs::create_symlink(f, f); }},
      {"a link into a missing folder",
       [](const std::string& f) { fs::create_symlink("missing/Start.-am-", f); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(startFile);
    c.make(startFile);
    const auto before = Snapshot(dir.path());
    s = GlobalState();
    const StartupResult r = Start();
    ExpectSpiral(r);
    EXPECT_EQ(r.error, std::nullopt);
    EXPECT_EQ(Snapshot(dir.path()), before);
  }
}

TEST_F(StartFileFault, AStartFileWithoutReadPermissionIsLeftAlone) {
  if (test::PermissionsBypassed()) GTEST_SKIP() << "root reads files without read permission";
  WriteBytes(startFile, dir / "a.ato");
  ASSERT_EQ(::chmod(startFile.c_str(), 0), 0);
  const auto before = Snapshot(dir.path());
  const StartupResult r = Start();
  ExpectSpiral(r);
  EXPECT_EQ(Snapshot(dir.path()), before);
  EXPECT_EQ(fs::status(startFile).permissions(), fs::perms::none);
}

TEST_F(StartFileFault, AStartFileWhoseReadFailsIsReportedAndKept) {
  if (!ReadFailsAfterOpen()) GTEST_SKIP() << UnreadableAfterOpen << " reads on this system";
  fs::create_symlink(UnreadableAfterOpen, startFile);
  const auto before = Snapshot(dir.path());
  const StartupResult r = Start();
  ExpectSpiral(r);
  EXPECT_EQ(r.error, startFile + ": I/O error: Input/output error");
  EXPECT_EQ(Snapshot(dir.path()), before);
}

TEST_F(StartFileFault, ANamedEnsembleThatIsAFolderGivesTheSquare) {
  fs::create_directory(dir / "folder.ato");
  WriteBytes(startFile, dir / "folder.ato");
  const auto before = Snapshot(dir.path());
  const StartupResult r = Start();
  ExpectSquare(r, dir / "folder.ato");
  EXPECT_EQ(r.error, std::nullopt);
  EXPECT_EQ(Snapshot(dir.path()), before);
}

TEST_F(StartFileFault, ANamedEnsembleWhoseReadFailsIsReportedWithTheSquare) {
  if (!ReadFailsAfterOpen()) GTEST_SKIP() << UnreadableAfterOpen << " reads on this system";
  fs::create_symlink(UnreadableAfterOpen, dir / "mem.ato");
  WriteBytes(startFile, dir / "mem.ato");
  const auto before = Snapshot(dir.path());
  const StartupResult r = Start();
  ExpectSquare(r, dir / "mem.ato");
  EXPECT_EQ(r.error, dir / "mem.ato: I/O error: Input/output error");
  EXPECT_EQ(Snapshot(dir.path()), before);
}

// A missing start file is created at start; in a folder that may not be
// written that fails, which is reported, and start-up still ends.
TEST_F(StartFileFault, AStartFileThatCannotBeCreatedIsReported) {
  test::LockableFolder config;
  if (const std::string why = config.Unusable(); !why.empty()) GTEST_SKIP() << why;
  ASSERT_TRUE(config.MakeReadOnly());
  const StartupResult r = StartUp(s, config / "Start.-am-", 854, 400);
  EXPECT_EQ(r.state, StartState::NoStartFile);
  ExpectSpiral(r);
  EXPECT_EQ(r.error, config / "Start.-am-: File access denied. The start file " +
                         (config / "Start.-am-") +
                         " could not be made, so no ensemble is opened at start-up, and Open "
                         "cannot open one until it can be written.");
  EXPECT_TRUE(Snapshot(config.path()).empty());
}

}  // namespace
}  // namespace orv
