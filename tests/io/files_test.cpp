// Every writer and reader of the program at the edges of the file system:
// targets that are no regular file, read-only, behind links or at the longest
// name; inputs that are FIFOs, devices, sockets or endless.
#include "io/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <functional>

#include "io/documents.h"
#include "io/record.h"
#include "io/tempnames.h"
#include "io/trajectory.h"
#include "support/fault_fixture.h"

namespace orv {
namespace {

using test::InOutMessage;
using test::MakeDevice;
using test::MakeSocket;
using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;
namespace fs = std::filesystem;

// Ends the test process when a read or write blocks, so that a fault fails
// the test instead of hanging it.
class Watchdog {
 public:
  Watchdog() { ::alarm(30); }
  ~Watchdog() { ::alarm(0); }
};

// Every entry below root with its kind, and the content of regular files:
// special files are never opened, as opening a FIFO would wait.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> entries;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const auto type = fs::symlink_status(e.path()).type();
    std::string what = std::to_string(static_cast<int>(type));
    if (type == fs::file_type::regular) what += ":" + ReadBytes(e.path());
    if (type == fs::file_type::symlink) what += "->" + fs::read_symlink(e.path()).string();
    entries[e.path().lexically_relative(root).string()] = what;
  }
  return entries;
}

// Every writer of the program, each writing to the file at a path ending in
// ".txt" (the commentary's name is derived from its ensemble's).
struct Writer {
  const char* what;
  std::function<void(const std::string&)> write;
};

std::vector<Writer> Writers() {
  return {
      {"ensemble", [](const std::string& p) { WriteTaonFile(test::MarkedEnsemble(2), p); }},
      {"start file",
       [](const std::string& p) {
         GlobalState s;
         s.StartFilePath = p;
         s.StartFileName = "/some/ensemble.ato";
         WriteStartFile(s);
       }},
      {"commentary",
       [](const std::string& p) {
         SaveCommentary(p.substr(0, p.size() - 4) + ".ato", {"new commentary"});
       }},
      {"trajectory",
       [](const std::string& p) {
         TrajectoryWriter writer(p);
         writer.WriteFrame(test::MarkedEnsemble(2));
         writer.PutInPlace();
         writer.Close();
       }},
      {"picture", [](const std::string& p) { WriteFileAtomically(p, "PNG bytes"); }},
  };
}

TEST(EveryWriter, RefusesTargetsThatCannotTakeTheFileAndChangesNothing) {
  Watchdog watchdog;
  for (const Writer& writer : Writers()) {
    SCOPED_TRACE(writer.what);
    TempFolder dir;
    WriteBytes(dir / "file", "a file");
    WriteBytes(dir / "ro.txt", "read-only");
    ::chmod((dir / "ro.txt").c_str(), 0444);
    fs::create_directory(dir / "dir.txt");
    ASSERT_EQ(::mkfifo((dir / "fifo.txt").c_str(), 0644), 0);
    fs::create_symlink("missing/x.txt", dir / "dangling.txt");
    struct Case {
      std::string name;
      const char* message;
    };
    std::vector<Case> cases = {
        {"fifo.txt", "I/O error: a FIFO is not a regular file"},
        {"dir.txt", "File access denied"},
        {"ro.txt", "File access denied"},
        {"file/x.txt", "File not found"},
        {"dangling.txt", "File not found"},
        {std::string(252, 'n') + ".txt", "I/O error: File name too long"},
    };
    if (MakeSocket(dir / "sock.txt")) {
      cases.push_back({"sock.txt", "I/O error: a socket is not a regular file"});
    }
    if (MakeDevice(dir / "null.txt")) {
      cases.push_back({"null.txt", "I/O error: a device is not a regular file"});
    }
    const auto before = Snapshot(dir.path());
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(InOutMessage([&] { writer.write(dir / c.name); }), c.message);
      EXPECT_EQ(Snapshot(dir.path()), before);
    }
    struct stat info {};
    ASSERT_EQ(::lstat((dir / "fifo.txt").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
  }
}

TEST(EveryWriter, FollowsLinksKeepsPermissionsAndTakesTheLongestName) {
  for (const Writer& writer : Writers()) {
    SCOPED_TRACE(writer.what);
    TempFolder dir;
    fs::create_directory(dir / "real");
    WriteBytes(dir / "real/a.txt", "old");
    ::chmod((dir / "real/a.txt").c_str(), 0640);
    fs::create_symlink("real/a.txt", dir / "a.txt");
    writer.write(dir / "a.txt");
    EXPECT_EQ(fs::read_symlink(dir / "a.txt"), "real/a.txt");
    EXPECT_NE(ReadBytes(dir / "real/a.txt"), "old");
    struct stat info {};
    ASSERT_EQ(::stat((dir / "real/a.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    // 255 characters, the most a name may have: made, then replaced.
    const std::string longest = dir / (std::string(251, 'l') + ".txt");
    writer.write(longest);
    writer.write(longest);
    EXPECT_FALSE(ReadBytes(longest).empty());
    EXPECT_EQ(Snapshot(dir.path()).size(), 4u);  // real/, real/a.txt, a.txt, the long one
  }
}

// A path of exactly `total` characters below dir, its folders made, ending
// in a short name ("nnnn.txt"), so that a temporary name beside it would be
// longer than any path can be.
std::string PathOfLength(const fs::path& dir, std::size_t total) {
  std::string path = dir.string();
  for (std::size_t rest = total - path.size() - 1; rest > 10; rest = total - path.size() - 1) {
    path += "/" + std::string(std::min<std::size_t>(200, rest - 6), 'd');
    fs::create_directory(path);
  }
  return path + "/" + std::string(total - path.size() - 1 - 4, 'n') + ".txt";
}

TEST(EveryWriter, ReplacesByNameAtTheLongestPathAndLeavesHardLinks) {
  for (const Writer& writer : Writers()) {
    SCOPED_TRACE(writer.what);
    TempFolder dir;
    // Every path that can be made can be replaced, up to the longest one.
    for (const std::size_t length : {std::size_t{4090}, std::size_t{PATH_MAX - 1}}) {
      SCOPED_TRACE(length);
      const std::string path = PathOfLength(dir.path(), length);
      ASSERT_EQ(path.size(), length);
      writer.write(path);
      const std::string first = ReadBytes(path);
      WriteBytes(path, "old");
      writer.write(path);
      EXPECT_EQ(ReadBytes(path), first);
      fs::remove_all(dir / std::string(200, 'd'));
    }
    // The old file is replaced, never emptied or overwritten in place.
    WriteBytes(dir / "a.txt", "old");
    fs::create_hard_link(dir / "a.txt", dir / "kept.txt");
    writer.write(dir / "a.txt");
    EXPECT_EQ(ReadBytes(dir / "kept.txt"), "old");
    EXPECT_NE(ReadBytes(dir / "a.txt"), "old");
  }
}

// A process that ends between link and rename leaves its temporary file;
// the next write into that folder removes it, but only if this machine's
// process that made it is gone.
TEST(EveryWriter, ClearsTheTemporaryFilesOfDeadProcessesOfThisMachineOnly) {
  const pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  ASSERT_GT(dead, 0);
  ::waitpid(dead, nullptr, 0);
  const pid_t alive = ::fork();
  if (alive == 0) {
    ::pause();
    ::_exit(0);
  }
  ASSERT_GT(alive, 0);
  const std::string deadTag = TemporaryTag(dead), aliveTag = TemporaryTag(alive);
  const std::string machine = deadTag.substr(0, deadTag.rfind('-'));
  const std::vector<std::string> removed = {".orvanta-" + deadTag + "-link-7.tmp",
                                            ".orvanta-" + deadTag + "-3.tmp"};
  const std::vector<std::string> kept = {
      ".orvanta-" + aliveTag + "-link-7.tmp",                                  // still running
      ".orvanta-" + TemporaryTag(::getpid()) + "-link-9.tmp",                  // this very process
      ".orvanta-elsewhere.example-1-" + std::to_string(dead) + "-link-1.tmp",  // another host
      ".orvanta-" + machine + "7-" + std::to_string(dead) + "-2.tmp",          // another namespace
      ".orvanta-" + std::to_string(dead) + "-link-1.tmp",                      // no host in it
      ".orvanta-notes.tmp",
      "x.orvanta-" + deadTag + "-1.tmp",
  };
  for (const Writer& writer : Writers()) {
    SCOPED_TRACE(writer.what);
    TempFolder dir;
    for (const auto& names : {removed, kept}) {
      for (const std::string& name : names) WriteBytes(dir / name, "left");
    }
    writer.write(dir / "a.txt");
    for (const std::string& name : removed) EXPECT_FALSE(fs::exists(dir / name)) << name;
    for (const std::string& name : kept) EXPECT_EQ(ReadBytes(dir / name), "left") << name;
  }
  ::kill(alive, SIGKILL);
  ::waitpid(alive, nullptr, 0);
}

// Every reader, each telling whether it read the file at path.
struct Reader {
  const char* what;
  std::function<bool(const std::string&)> read;
};

std::vector<Reader> Readers() {
  return {
      {"ensemble",
       [](const std::string& p) {
         GlobalState s;
         return ReadTaonFile(s, p);
       }},
      {"commentary",
       [](const std::string& p) {
         return LoadCommentary(p.substr(0, p.size() - 4) + ".ato").has_value();
       }},
      {"start file",
       [](const std::string& p) {
         GlobalState s;
         s.StartFilePath = p;
         return ReadStartFile(s);
       }},
  };
}

TEST(EveryReader, NeverOpensWhatIsNoRegularFile) {
  Watchdog watchdog;
  TempFolder dir;
  ASSERT_EQ(::mkfifo((dir / "fifo.txt").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", dir / "zero.txt");
  std::vector<std::string> names = {"fifo.txt", "zero.txt"};
  if (MakeSocket(dir / "sock.txt")) names.push_back("sock.txt");
  for (const Reader& reader : Readers()) {
    for (const std::string& name : names) {
      SCOPED_TRACE(std::string(reader.what) + " " + name);
      EXPECT_FALSE(reader.read(dir / name));
    }
  }
  GlobalState s;
  EXPECT_EQ(InOutMessage([&] { ReadTaonFileOrThrow(s, dir / "fifo.txt"); }),
            "I/O error: not a regular file");
}

TEST(EveryReader, ReadsNoMoreThanTheCapOfATextFile) {
  TempFolder dir;
  // Sparse files: their size costs no disk.
  WriteBytes(dir / "big.txt", "a commentary\r\n");
  fs::resize_file(dir / "big.txt", MaxTextFileBytes + 1);
  EXPECT_EQ(LoadCommentary(dir / "big.ato"), std::nullopt);
  fs::resize_file(dir / "big.txt", MaxTextFileBytes);
  ASSERT_TRUE(LoadCommentary(dir / "big.ato").has_value());
  EXPECT_EQ(LoadCommentary(dir / "big.ato")->size(), MaxTextFileBytes - 1);  // CR LF as "\n"

  GlobalState s;
  s.StartFilePath = dir / "Start.-am-";
  WriteBytes(s.StartFilePath, "/runs/a.ato\n");
  fs::resize_file(s.StartFilePath, std::uintmax_t{1} << 32);
  ASSERT_TRUE(ReadStartFile(s));
  EXPECT_EQ(s.StartFileName, "/runs/a.ato");
  WriteBytes(s.StartFilePath, "");
  fs::resize_file(s.StartFilePath, std::uintmax_t{1} << 32);  // no line end at all
  ASSERT_TRUE(ReadStartFile(s));
  EXPECT_EQ(s.StartFileName.size(), MaxTextFileBytes);
}

}  // namespace
}  // namespace orv
