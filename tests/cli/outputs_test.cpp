// What becomes of the files a run replaces: nothing before a run that is
// refused, an honest status when a name is lost during the run, the owner,
// group and attributes of a replaced file, a warning for its other names,
// and no link followed that another user planted in a shared folder.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "cli/fixture.h"

namespace orv::test {
namespace {

using RunnerOutputs = RunnerTest;

// A run whose standard error goes into a pipe, so that its messages are
// seen even under a file size limit of 0.
Outcome RunWithLimit(const fs::path& dir, const std::vector<std::string>& args, int resource,
                     rlim_t limit) {
  int pipeEnds[2];
  EXPECT_EQ(pipe(pipeEnds), 0);
  Program run(dir, args, pipeEnds[1], -1, [resource, limit] {
    closefrom(3);  // the program starts with only the standard three
    rlimit r{};
    getrlimit(resource, &r);
    r.rlim_cur = limit;
    setrlimit(resource, &r);
  });
  close(pipeEnds[1]);
  Outcome o = run.Wait();
  char text[4096];
  const ssize_t n = read(pipeEnds[0], text, sizeof text);
  o.err = n > 0 ? std::string(text, static_cast<std::size_t>(n)) : std::string();
  close(pipeEnds[0]);
  return o;
}

std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename();
    if (name != "child.out" && name != "child.err") names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The trajectory, the log and the output of one run: a failure to make one,
// to write its header or the start's frame, leaves every former file as it
// was, the other one included, and writes no output.
TEST_F(RunnerOutputs, ARunRefusedBeforeStepOneLeavesEveryFormerFile) {
  WriteEnsemble(LivelyEnsemble(), Path("in.ato"));
  struct LimitCase {
    const char* what;
    int resource;
    rlim_t limit;
    const char* message;
  };
  // The sanitizers' runtime needs descriptors of its own to report with.
  const LimitCase cases[] = {
#if !defined(__SANITIZE_ADDRESS__)
    {"no descriptor for the log", RLIMIT_NOFILE, 5, "I/O error: Too many open files"},
    {"no descriptor for the second", RLIMIT_NOFILE, 6, "I/O error: Too many open files"},
#endif
  // The thread sanitizer's runtime writes a file of its own at start-up, which
  // a limit of 0 forbids before the program runs.
#if !defined(__SANITIZE_THREAD__)
    {"no room for the header and frame", RLIMIT_FSIZE, 0, "I/O error: File too large"},
#endif
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(Name("keep.xyz"), "old frames");
    WriteBytes(Name("keep.csv"), "old lines");
    const Outcome o = RunWithLimit(dir_,
                                   {"-q", "-n", "20", "--trajectory", Name("keep.xyz"), "--log",
                                    Name("keep.csv"), "-o", Name("o.ato"), Name("in.ato")},
                                   c.resource, c.limit);
    EXPECT_EQ(o.status, 3);
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("ends before step"), std::string::npos) << o.err;
    EXPECT_EQ(FileText(Path("keep.xyz")), "old frames");
    EXPECT_EQ(FileText(Path("keep.csv")), "old lines");
    EXPECT_EQ(Entries(dir_), (std::vector<std::string>{"in.ato", "keep.csv", "keep.xyz"}));
  }
}

// The folder removed, the file renamed or another file put under its name
// while the run goes on: the run cannot know it wrote into nothing until it
// looks, and says so at the end with status 3.
TEST_F(RunnerOutputs, AnOutputWhoseNameIsLostDuringTheRunIsAFileError) {
  WriteEnsemble(LivelyEnsemble(), Path("in.ato"));
  struct LossCase {
    const char* what;
    std::function<void(const fs::path&)> lose;
  };
  const LossCase cases[] = {
      {"folder removed", [](const fs::path& d) { fs::remove_all(d); }},
      {"files renamed",
       [](const fs::path& d) {
         fs::rename(d / "t.xyz", d / "t2.xyz");
         fs::rename(d / "l.csv", d / "l2.csv");
       }},
      {"other files put in their place",
       [](const fs::path& d) {
         for (const char* name : {"t.xyz", "l.csv"}) {
           WriteBytes((d / "new").string(), "another file");
           fs::rename(d / "new", d / name);
         }
       }},
  };
  for (const LossCase& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path d = Path("d");
    fs::create_directory(d);
    const std::string t = (d / "t.xyz").string(), l = (d / "l.csv").string();
    Program run(dir_, {"-q", "-n", "2000000000", "--trajectory", t, "--log", l, Name("in.ato")});
    while (!fs::exists(d / "l.csv")) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    c.lose(d);
    run.Signal(SIGTERM);
    const Outcome o = run.Wait();
    EXPECT_EQ(o.status, 3);
    const std::string lost =
        ": I/O error: the file written is no longer under this name (it or its folder was "
        "removed, renamed or replaced during the run)\n";
    // NOLINTBEGIN(performance-inefficient-string-concatenation): the messages as read
    EXPECT_NE(o.err.find("orvanta-run: " + t + lost), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("orvanta-run: " + l + lost), std::string::npos) << o.err;
    // NOLINTEND(performance-inefficient-string-concatenation)
    fs::remove_all(d);
  }
  // Names that still lead to the files: status as the run ended.
  const Outcome o = RunIt({"-q", "-n", "3", "--trajectory", Name("t.xyz"), "--log", Name("l.csv"),
                           "-o", Name("o.ato"), "--checkpoint", Name("c.ato"), Name("in.ato")});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
}

// A replaced file with other names lives on under them with its old content,
// which the run cannot change: it says so, and goes on.
TEST_F(RunnerOutputs, AReplacedFileWithOtherNamesIsAWarning) {
  WriteEnsemble(LivelyEnsemble(), Path("in.ato"));
  const char* options[] = {"-o", "--checkpoint", "--trajectory", "--log"};
  std::vector<std::string> args = {"-q", "-n", "2"};
  for (const char* option : options) {
    const std::string name = std::string(option + 1 + (option[1] == '-')) + ".out";
    WriteBytes(Name(name), "old");
    fs::create_hard_link(Path(name), Path(name + ".1"));
    if (option[1] == 'o') fs::create_hard_link(Path(name), Path(name + ".2"));
    args.insert(args.end(), {option, Name(name)});
  }
  args.push_back(Name("in.ato"));
  const Outcome o = RunIt(args);
  EXPECT_EQ(o.status, 0);
  const std::string one =
      ": warning: the replaced file has 1 other name (a hard link), which keeps the old content\n";
  EXPECT_NE(o.err.find(Name("o.out") +
                       ": warning: the replaced file has 2 other names (hard links), which keep "
                       "the old content\n"),
            std::string::npos)
      << o.err;
  for (const char* name : {"checkpoint.out", "trajectory.out", "log.out"}) {
    EXPECT_NE(o.err.find(Name(name) + one), std::string::npos) << o.err;
    EXPECT_EQ(FileText(Path(std::string(name) + ".1")), "old");
    EXPECT_NE(FileText(Path(name)), "old");
  }
}

std::string Attribute(const fs::path& file, const char* name) {
  char value[256];
  const ssize_t n = getxattr(file.c_str(), name, value, sizeof value);
  return n < 0 ? std::string("(none)") : std::string(value, static_cast<std::size_t>(n));
}

// An ACL that gives user 65533 read access, as setfacl -m u:65533:r writes it.
std::string ReadAccessFor65533() {
  std::string acl;
  auto put = [&acl](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) acl += static_cast<char>(v >> (8 * i));
  };
  put(2, 4);                                              // the version
  const uint32_t entries[][3] = {{0x01, 6, 0xFFFFFFFF},   // the owner: rw
                                 {0x02, 4, 65533},        // user 65533: r
                                 {0x04, 4, 0xFFFFFFFF},   // the group: r
                                 {0x10, 4, 0xFFFFFFFF},   // the mask: r
                                 {0x20, 0, 0xFFFFFFFF}};  // others: none
  for (const auto& e : entries) put(e[0], 2), put(e[1], 2), put(e[2], 4);
  return acl;
}

// As root, a file of another user and group keeps them, its permission bits,
// its extended attributes and its ACL; in a setgid folder an old file keeps
// its own group.
TEST_F(RunnerOutputs, AReplacedFileKeepsItsOwnerGroupAndAttributes) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file another owner needs root";
  WriteEnsemble(LivelyEnsemble(), Path("in.ato"));
  fs::create_directory(Path("shared"));
  ASSERT_EQ(chown(Name("shared").c_str(), 0, 100), 0);
  ASSERT_EQ(chmod(Name("shared").c_str(), 02775), 0);
  const std::string acl = ReadAccessFor65533();
  const char* files[] = {"out.ato", "c.ato", "t.xyz", "l.csv", "shared/s.ato"};
  for (const char* file : files) {
    WriteBytes(Name(file), "old");
    const gid_t group = std::string(file).rfind("shared", 0) == 0 ? 0 : 65534;
    ASSERT_EQ(chown(Name(file).c_str(), 65534, group), 0);
    ASSERT_EQ(chmod(Name(file).c_str(), 0640), 0);
    ASSERT_EQ(setxattr(Name(file).c_str(), "user.note", "kept", 4, 0), 0) << "no user.* here";
    ASSERT_EQ(setxattr(Name(file).c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0),
              0);
  }
  const Outcome o = RunIt({"-q", "-n", "2", "-o", Name("out.ato"), "--checkpoint", Name("c.ato"),
                           "--trajectory", Name("t.xyz"), "--log", Name("l.csv"), Name("in.ato")});
  ASSERT_EQ(o.status, 0) << o.err;
  ASSERT_EQ(RunIt({"-q", "-n", "0", "-o", Name("shared/s.ato"), Name("in.ato")}).status, 0);
  for (const char* file : files) {
    SCOPED_TRACE(file);
    struct stat st {};
    ASSERT_EQ(stat(Name(file).c_str(), &st), 0);
    EXPECT_NE(FileText(Path(file)), "old");
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, std::string(file).rfind("shared", 0) == 0 ? 0u : 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Attribute(Path(file), "user.note"), "kept");
    EXPECT_EQ(Attribute(Path(file), "system.posix_acl_access"), acl);
  }
}

// In a world-writable sticky folder, a link that neither the folder's owner
// nor the caller made is not followed: it may lead anywhere its maker chose.
TEST_F(RunnerOutputs, ALinkPlantedInAStickyFolderIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "links of other users need root";
  WriteEnsemble(LivelyEnsemble(), Path("in.ato"));
  fs::create_directory(Path("sticky"));
  ASSERT_EQ(chmod(Name("sticky").c_str(), 01777), 0);
  struct LinkCase {
    const char* what;
    uid_t linkOwner;
    uid_t folderOwner;
    bool followed;
  };
  const LinkCase cases[] = {
      {"another user's link", 65534, 0, false},
      {"the caller's link", 0, 65534, true},
      {"the folder owner's link", 65534, 65534, true},
  };
  const std::string refused =
      ": I/O error: a symbolic link in a world-writable sticky folder is followed only when it "
      "belongs to the folder's owner or to this user\n";
  for (const LinkCase& c : cases) {
    for (const char* option : {"-o", "--trajectory"}) {
      SCOPED_TRACE(std::string(c.what) + " " + option);
      WriteBytes(Name("secret"), "root's file");
      ASSERT_EQ(chown(Name("sticky").c_str(), c.folderOwner, 0), 0);
      fs::remove(Path("sticky/out"));
      fs::create_symlink(Path("secret"), Path("sticky/out"));
      ASSERT_EQ(lchown(Name("sticky/out").c_str(), c.linkOwner, 0), 0);
      const Outcome o = RunIt({"-q", "-n", "1", option, Name("sticky/out"), Name("in.ato")});
      EXPECT_EQ(o.status, c.followed ? 0 : 3);
      EXPECT_EQ(o.err, c.followed ? "" : "orvanta-run: " + Name("sticky/out") + refused);
      EXPECT_EQ(FileText(Path("secret")) == "root's file", !c.followed);
      EXPECT_TRUE(fs::is_symlink(Path("sticky/out")));
    }
  }
}

// Sets or clears the append-only flag of a folder (chattr +a / -a); false
// where the file system has no such flag.
bool SetAppendOnly(const fs::path& folder, bool on) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  int flags = 0;
  bool done = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
  done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  if (fd >= 0) close(fd);
  return done;
}

// An append-only folder takes a new file but lets no name be removed or
// renamed over: an existing file there is refused before step 1, and no
// temporary name is left behind that could never be removed.
TEST_F(RunnerOutputs, AnExistingFileInAnAppendOnlyFolderIsRefusedBeforeStepOne) {
  if (geteuid() != 0) GTEST_SKIP() << "chattr +a needs root";
  WriteEnsemble(LivelyEnsemble(), Path("in.ato"));
  fs::create_directory(Path("log"));
  WriteBytes(Name("log/old.ato"), "old");
  if (!SetAppendOnly(Path("log"), true)) GTEST_SKIP() << "no append-only flag on this file system";
  const Outcome refused = RunIt({"-q", "-n", "1", "-o", Name("log/old.ato"), Name("in.ato")});
  const Outcome made = RunIt({"-q", "-n", "1", "-o", Name("log/new.ato"), Name("in.ato")});
  const std::vector<std::string> left = Entries(Path("log"));
  SetAppendOnly(Path("log"), false);
  EXPECT_EQ(refused.status, 3);
  EXPECT_EQ(refused.err, "orvanta-run: " + Name("log/old.ato") + ": File access denied\n");
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(left, (std::vector<std::string>{"new.ato", "old.ato"}));
  EXPECT_EQ(FileText(Path("log/old.ato")), "old");
}

}  // namespace
}  // namespace orv::test
