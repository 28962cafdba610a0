// The sample ensembles in examples/ are exactly what the generator writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "support/temp_folder.h"

namespace orv {
namespace {

using test::ReadBytes;
using test::TempFolder;
namespace fs = std::filesystem;

const std::string ExamplesDir = ORVANTA_EXAMPLES_DIR;

std::vector<std::string> EnsembleAndCommentaryFiles(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) {
    const auto ext = e.path().extension();
    if (ext == ".ato" || ext == ".txt") names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Examples, GeneratorReproducesTheCommittedFiles) {
  TempFolder dir;
  const std::string command =
      std::string("'") + ORVANTA_MAKE_EXAMPLES_PATH + "' '" + dir.path().string() + "' > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const auto generated = EnsembleAndCommentaryFiles(dir.path());
  ASSERT_EQ(generated, EnsembleAndCommentaryFiles(ExamplesDir));
  EXPECT_GE(generated.size(), 8u);
  for (const auto& name : generated) {
    EXPECT_EQ(ReadBytes(dir / name), ReadBytes(fs::path(ExamplesDir) / name)) << name;
  }
}

}  // namespace
}  // namespace orv
