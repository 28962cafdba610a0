#include "io/documents.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "support/temp_folder.h"

namespace orv {
namespace {

using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;
namespace fs = std::filesystem;

TEST(WriteFileAtomically, ReplacesTheFileAndKeepsItsPermissions) {
  TempFolder dir;
  WriteBytes(dir / "a.ato", "old content");
  ::chmod((dir / "a.ato").c_str(), 0640);
  WriteFileAtomically(dir / "a.ato", std::string("new\0bytes", 9));
  EXPECT_EQ(ReadBytes(dir / "a.ato"), std::string("new\0bytes", 9));
  EXPECT_EQ(fs::status(dir / "a.ato").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"a.ato"});
}

TEST(WriteFileAtomically, WritesThroughASymbolicLink) {
  TempFolder dir;
  WriteBytes(dir / "real.ato", "old");
  fs::create_symlink(dir / "real.ato", dir / "link.ato");
  WriteFileAtomically(dir / "link.ato", "new");
  EXPECT_TRUE(fs::is_symlink(dir / "link.ato"));
  EXPECT_EQ(ReadBytes(dir / "real.ato"), "new");
}

// Each failure names the reason and leaves the folder exactly as it was.
TEST(WriteFileAtomically, FailureLeavesEverythingAsItWas) {
  struct Case {
    const char* name;
    const char* message;
  };
  const Case cases[] = {
      {"missing/a.ato", "File not found"},    // folder does not exist
      {"plain.txt/a.ato", "File not found"},  // a file where a folder should be
      {"folder", "File access denied"},       // the target is a folder
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    WriteBytes(dir / "plain.txt", "keep me");
    fs::create_directory(dir / "folder");
    WriteBytes(dir / "folder/inside", "keep me too");
    try {
      WriteFileAtomically(dir / c.name, "data");
      FAIL() << "no error";
    } catch (const InOutError& e) {
      EXPECT_STREQ(e.what(), c.message);
      EXPECT_EQ(e.path(), dir / c.name);
    }
    auto entries = dir.Entries();
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"folder", "plain.txt"}));
    EXPECT_EQ(ReadBytes(dir / "plain.txt"), "keep me");
    EXPECT_EQ(ReadBytes(dir / "folder/inside"), "keep me too");
  }
}

TEST(WriteFileAtomically, ReadOnlyFileIsNotReplaced) {
  TempFolder dir;
  WriteBytes(dir / "ro.ato", "old");
  ::chmod((dir / "ro.ato").c_str(), 0444);
  try {
    WriteFileAtomically(dir / "ro.ato", "new");
    FAIL() << "no error";
  } catch (const InOutError& e) {
    EXPECT_STREQ(e.what(), "File access denied");
  }
  EXPECT_EQ(ReadBytes(dir / "ro.ato"), "old");
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"ro.ato"});
}

TEST(WriteFileAtomically, FolderThatMayNotBeWrittenKeepsItsFile) {
  if (test::PermissionsBypassed()) GTEST_SKIP() << "root may write into read-only folders";
  TempFolder dir;
  fs::create_directory(dir / "locked");
  WriteBytes(dir / "locked/a.ato", "old");
  ::chmod((dir / "locked").c_str(), 0555);
  EXPECT_THROW(WriteFileAtomically(dir / "locked/a.ato", "new"), InOutError);
  ::chmod((dir / "locked").c_str(), 0755);
  EXPECT_EQ(ReadBytes(dir / "locked/a.ato"), "old");
  EXPECT_EQ(fs::directory_iterator(dir / "locked")->path().filename(), "a.ato");
}

TEST(ReadFileStart, ReadsAtMostTheBytesAsked) {
  TempFolder dir;
  WriteBytes(dir / "f", "0123456789");
  EXPECT_EQ(ReadFileStart(dir / "f", 4), "0123");
  EXPECT_EQ(ReadFileStart(dir / "f"), "0123456789");
  int err = 0;
  EXPECT_EQ(ReadFileStart(dir / "none", 4, &err), std::nullopt);
  EXPECT_EQ(err, ENOENT);
  EXPECT_EQ(ReadFileStart(dir.path().string(), 4, &err), std::nullopt);
  EXPECT_EQ(err, EISDIR);
}

TEST(CommentaryFileName, ReplacesTheLastFourCharacters) {
  const std::pair<std::string, std::string> cases[] = {
      {"D:\\runs\\ring.ato", "D:\\runs\\ring.txt"},
      {"/home/u/ring.ato", "/home/u/ring.txt"},
      {"ThetraSpiral", "ThetraSp.txt"},
      {"abc", "abc.txt"},
      {"", ".txt"},
      {"abcd", ".txt"},
      {"D:\\runs\\ring", "D:\\runs\\.txt"},
      {"/r/\xC3\xA9t\xC3\xA9.ato", "/r/\xC3\xA9t\xC3\xA9.txt"},      // "été.ato"
      {"/r/ab\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "/r/ab.txt"},        // four two-byte characters
      {"\xC3\xA9\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9\xC3\xA9.txt"},  // three characters
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(CommentaryFileName(name), expected) << name;
}

TEST(Commentary, SavedWithCrLfAndLoadedBackAsLines) {
  TempFolder dir;
  const std::string ensemble = dir / "ring.ato";
  SaveCommentary(ensemble, {"First line", "", "\xC3\xA9t\xC3\xA9 \xE2\x80\x94 end"});
  EXPECT_EQ(ReadBytes(dir / "ring.txt"),
            "First line\r\n\r\n\xC3\xA9t\xC3\xA9 \xE2\x80\x94 end\r\n");
  EXPECT_EQ(LoadCommentary(ensemble), "First line\n\n\xC3\xA9t\xC3\xA9 \xE2\x80\x94 end");

  // Saving again writes the same file, not a shortened name.
  SaveCommentary(ensemble, {"Second"});
  EXPECT_EQ(ReadBytes(dir / "ring.txt"), "Second\r\n");
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"ring.txt"});
}

TEST(Commentary, AnyLineEndEndsALine) {
  TempFolder dir;
  const std::pair<std::string, std::string> cases[] = {
      {"a\nb\n", "a\nb"},   {"a\r\nb", "a\nb"}, {"a\rb\r", "a\nb"},
      {"a\r\n\r\n", "a\n"}, {"", ""},           {"no end", "no end"},
  };
  for (const auto& [bytes, text] : cases) {
    WriteBytes(dir / "c.txt", bytes);
    EXPECT_EQ(LoadCommentary(dir / "c.ato"), text);
  }
}

// A commentary that is no UTF-8 is read as Windows-1251; saved so, it keeps
// every byte, and one with a character outside that code page is UTF-8.
TEST(Commentary, NoUtf8IsReadAsWindows1251AndKeepsItsBytes) {
  TempFolder dir;
  const std::string bytes = "\xCA\xEE\xEB\xFC\xF6\xEE\xA0\x98\r\n\xE2\xF2\xEE\xF0\xEE\xE5\r\n";
  WriteBytes(dir / "ring.txt", bytes);
  const CommentaryFile read = ReadCommentary(dir / "ring.ato");
  EXPECT_EQ(read.status, CommentaryFile::Status::Loaded);
  EXPECT_TRUE(read.singleByte);
  // "Кольцо", a no-break space and U+0098, then "второе".
  EXPECT_EQ(read.text,
            "\xD0\x9A\xD0\xBE\xD0\xBB\xD1\x8C\xD1\x86\xD0\xBE\xC2\xA0\xC2\x98\n"
            "\xD0\xB2\xD1\x82\xD0\xBE\xD1\x80\xD0\xBE\xD0\xB5");
  const auto lines = [&] {
    std::vector<std::string> l(1);
    for (char c : read.text) {
      if (c == '\n') {
        l.emplace_back();
      } else {
        l.back() += c;
      }
    }
    return l;
  }();
  SaveCommentary(dir / "ring.ato", lines, true);
  EXPECT_EQ(ReadBytes(dir / "ring.txt"), bytes);
  EXPECT_EQ(CommentaryBytes({"\xC5\x82"}, true), std::nullopt);  // Polish l with stroke
  SaveCommentary(dir / "ring.ato", {"\xC5\x82"}, true);
  EXPECT_EQ(ReadBytes(dir / "ring.txt"), "\xC5\x82\r\n");
  EXPECT_FALSE(ReadCommentary(dir / "ring.ato").singleByte);
}

TEST(Commentary, TooLongIsToldFromMissing) {
  TempFolder dir;
  EXPECT_EQ(ReadCommentary(dir / "big.ato").status, CommentaryFile::Status::Missing);
  WriteBytes(dir / "big.txt", "a commentary\r\n");
  fs::resize_file(dir / "big.txt", MaxTextFileBytes + 1);  // sparse: costs no disk
  EXPECT_EQ(ReadCommentary(dir / "big.ato").status, CommentaryFile::Status::TooLong);
}

TEST(Commentary, MissingFileGivesNothing) {
  TempFolder dir;
  EXPECT_EQ(LoadCommentary(dir / "none.ato"), std::nullopt);
  EXPECT_THROW(SaveCommentary(dir / "no/such.ato", {"x"}), InOutError);
  EXPECT_TRUE(dir.Entries().empty());
}

// Sets an environment variable for one scope and restores it afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(StartFile, DefaultPathFollowsTheConfigurationFolder) {
  ScopedEnv home("HOME", "/home/tester");
  {
    ScopedEnv xdg("XDG_CONFIG_HOME", "/cfg");
    EXPECT_EQ(DefaultStartFilePath(), "/cfg/orvanta/Start.-am-");
  }
  {
    ScopedEnv xdg("XDG_CONFIG_HOME", "relative/cfg");  // only absolute paths count
    EXPECT_EQ(DefaultStartFilePath(), "/home/tester/.config/orvanta/Start.-am-");
  }
  {
    ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(DefaultStartFilePath(), "/home/tester/.config/orvanta/Start.-am-");
  }
}

TEST(StartFile, OnlyTheFirstLineCounts) {
  TempFolder dir;
  GlobalState s;
  s.StartFilePath = dir / "Start.-am-";
  const std::pair<std::string, std::string> cases[] = {
      {"/e/a.ato", "/e/a.ato"},
      {"/e/a.ato\r\n/e/b.ato\r\n", "/e/a.ato"},
      {"/e/a b.ato\n/e/b.ato", "/e/a b.ato"},
      {"/e/a.ato\rrest", "/e/a.ato"},
      {"\n/e/b.ato", ""},
      {"", ""},
  };
  for (const auto& [content, first] : cases) {
    WriteBytes(s.StartFilePath, content);
    s.StartFileName = "before";
    EXPECT_TRUE(ReadStartFile(s));
    EXPECT_EQ(s.StartFileName, first);
  }
}

TEST(StartFile, MissingStartFileLeavesTheNameAlone) {
  TempFolder dir;
  GlobalState s;
  s.StartFilePath = dir / "Start.-am-";
  s.StartFileName = "before";
  EXPECT_FALSE(ReadStartFile(s));
  EXPECT_EQ(s.StartFileName, "before");
}

TEST(StartFile, WrittenAsTheNameAloneAndReadBack) {
  TempFolder dir;
  GlobalState s;
  s.StartFilePath = dir / "Start.-am-";
  WriteBytes(s.StartFilePath, "/old/one.ato\r\n/old/two.ato\r\n");
  s.StartFileName = "/runs/ring.ato";
  WriteStartFile(s);
  EXPECT_EQ(ReadBytes(s.StartFilePath), "/runs/ring.ato");
  GlobalState t;
  t.StartFilePath = s.StartFilePath;
  ASSERT_TRUE(ReadStartFile(t));
  EXPECT_EQ(t.StartFileName, "/runs/ring.ato");
}

// A name the first line cannot hold is stored escaped after an empty first
// line, so a reader of the first line finds no name rather than another file.
TEST(StartFile, NamesWithLineEndsReadBackWhole) {
  TempFolder dir;
  const std::pair<std::string, std::string> cases[] = {
      {"/e/victim\nx.ato", "\nescaped name: /e/victim%0Ax.ato"},
      {"/e/a\rb.ato", "\nescaped name: /e/a%0Db.ato"},
      {"/e/50%\r\n.ato", "\nescaped name: /e/50%25%0D%0A.ato"},
      {"/e/plain%0A.ato", "/e/plain%0A.ato"},  // no line end: the name alone
      {"/e/lat\xE9.ato", "/e/lat\xE9.ato"},
  };
  for (const auto& [name, content] : cases) {
    GlobalState s;
    s.StartFilePath = dir / "Start.-am-";
    s.StartFileName = name;
    WriteStartFile(s);
    EXPECT_EQ(ReadBytes(s.StartFilePath), content);
    GlobalState t;
    t.StartFilePath = s.StartFilePath;
    ASSERT_TRUE(ReadStartFile(t));
    EXPECT_EQ(t.StartFileName, name);
  }
  // Escapes that are not two hex digits stand for themselves.
  EXPECT_EQ(NamedInStartFile("\nescaped name: a%zz%4%0a\r\nrest"), "a%zz%4\n");
}

TEST(MakeFolders, CreatesEveryMissingFolder) {
  TempFolder dir;
  MakeFolders(dir / "a/b/c");
  EXPECT_TRUE(fs::is_directory(dir / "a/b/c"));
  MakeFolders(dir / "a/b/c");  // already there: nothing to do
  WriteBytes(dir / "file", "x");
  EXPECT_THROW(MakeFolders(dir / "file/sub"), InOutError);
  EXPECT_EQ(ReadBytes(dir / "file"), "x");
}

}  // namespace
}  // namespace orv
