#include "core/filemessage.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace orv {
namespace {

TEST(FileMessage, PutsTheFullNameBeforeTheMessage) {
  const std::string here = std::filesystem::current_path().string();
  struct Case {
    std::string path, expected;
  };
  const Case cases[] = {
      {"/home/ann/ring.ato", "/home/ann/ring.ato: Disk full"},
      {"/home/ann/../bob/./ring.ato", "/home/bob/ring.ato: Disk full"},
      {"ring.ato", here + "/ring.ato: Disk full"},
      {"", "Disk full"},  // no file to name
  };
  for (const Case& c : cases) EXPECT_EQ(FileMessage(c.path, "Disk full"), c.expected) << c.path;
  EXPECT_EQ(FileMessage(InOutError(InOutError::Kind::ReadBeyondEnd, "/tmp/short.ato")),
            "/tmp/short.ato: Read beyond end of file");
}

}  // namespace
}  // namespace orv
