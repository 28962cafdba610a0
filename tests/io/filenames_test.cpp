#include "io/filenames.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "io/encoding.h"
#include "support/temp_folder.h"

namespace orv {
namespace {

using test::TempFolder;
using test::WriteBytes;
namespace fs = std::filesystem;

TEST(ReadableName, ShowsBytesThatAreNoUtf8AsHex) {
  const std::pair<std::string, std::string> cases[] = {
      {"/runs/ring.ato", "/runs/ring.ato"},
      {"/r/\xC3\xA9t\xC3\xA9.ato", "/r/\xC3\xA9t\xC3\xA9.ato"},
      {"/r/lat\xE9.ato", "/r/lat\\xE9.ato"},
      {"\xCF\xF0\xE8.ato: File not found", "\\xCF\\xF0\\xE8.ato: File not found"},
      {"\xC3\xA9\xC3", "\xC3\xA9\\xC3"},  // a character cut short at the end
      {"\xE2\x80\xC3\xA9", "\\xE2\\x80\xC3\xA9"},
  };
  for (const auto& [bytes, shown] : cases) EXPECT_EQ(ReadableName(bytes), shown) << bytes;
}

// A toolkit's way of showing names: every byte that is no UTF-8 becomes U+FFFD.
std::string WithReplacements(const std::string& bytes) {
  std::string shown;
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t n = 1;
    while (n <= 4 && !(i + n <= bytes.size() && IsValidUtf8(bytes.substr(i, n)))) ++n;
    if (n > 4) {
      shown += "\xEF\xBF\xBD";
      ++i;
    } else {
      shown += bytes.substr(i, n);
      i += n;
    }
  }
  return shown;
}

TEST(NameOnDisk, FindsTheFileAToolkitShowedWithReplacementCharacters) {
  TempFolder dir;
  fs::create_directory(dir / "d\xE9");
  WriteBytes(dir / "d\xE9/lat\xE9.ato", "x");
  WriteBytes(dir / "twin\xE9", "x");
  WriteBytes(dir / "twin\xE8", "x");
  const std::string base = dir.path().string();
  const std::pair<std::string, std::string> cases[] = {
      // A file and its folder, both no UTF-8.
      {WithReplacements(dir / "d\xE9/lat\xE9.ato"), dir / "d\xE9/lat\xE9.ato"},
      // A new file in such a folder: the folder is found, the name kept.
      {WithReplacements(dir / "d\xE9") + "/new.ato", dir / "d\xE9/new.ato"},
      // Two entries look alike: neither is taken.
      {WithReplacements(dir / "twin\xE9"), WithReplacements(dir / "twin\xE9")},
      // Names that exist as shown stay as they are.
      {base, base},
      {base + "/none.ato", base + "/none.ato"},
  };
  for (const auto& [shown, bytes] : cases) {
    EXPECT_EQ(NameOnDisk(shown, WithReplacements), bytes) << ReadableName(shown);
  }
}

TEST(FullPath, IsAbsoluteAndResolvesDots) {
  const std::string here = fs::current_path().string();
  EXPECT_EQ(FullPath("a/./b/../lat\xE9.ato"), here + "/a/lat\xE9.ato");
  EXPECT_EQ(FullPath("/x/../y.ato"), "/y.ato");
}

}  // namespace
}  // namespace orv
