// Runs one fuzz target without libFuzzer: over the seeds built in code, then
// over every file named on the command line or found in a folder named there.
// With --write-seeds DIR it writes the built seeds into DIR instead, as the
// start of a libFuzzer corpus.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_target.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void RunOne(const std::string& bytes) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// The files of the named folders (sorted, so runs repeat) and the named files.
std::vector<fs::path> InputFiles(const std::vector<fs::path>& named) {
  std::vector<fs::path> files;
  for (const auto& p : named) {
    if (!fs::is_directory(p)) {
      files.push_back(p);
      continue;
    }
    std::vector<fs::path> inFolder;
    for (const auto& e : fs::directory_iterator(p)) {
      if (e.is_regular_file()) inFolder.push_back(e.path());
    }
    std::sort(inFolder.begin(), inFolder.end());
    files.insert(files.end(), inFolder.begin(), inFolder.end());
  }
  return files;
}

int WriteSeeds(const fs::path& folder) {
  fs::create_directories(folder);
  int n = 0;
  for (const auto& seed : orv::fuzz::Seeds()) {
    std::ofstream out(folder / ("seed-" + std::to_string(n++)), std::ios::binary);
    out.write(seed.data(), static_cast<std::streamsize>(seed.size()));
    if (!out) {
      std::cerr << "cannot write the seeds into " << folder << "\n";
      return 1;
    }
  }
  std::cout << n << " seeds written into " << folder.string() << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Paths are made absolute first: a target may change the working folder.
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "--write-seeds") return WriteSeeds(fs::absolute(args[1]));
  std::vector<fs::path> named;
  named.reserve(args.size());
  for (const auto& a : args) named.push_back(fs::absolute(a));

  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  const auto seeds = orv::fuzz::Seeds();
  for (size_t i = 0; i < seeds.size(); ++i) {
    orv::fuzz::CurrentInputName() = "built seed " + std::to_string(i);
    RunOne(seeds[i]);
  }
  const auto files = InputFiles(named);
  for (const auto& file : files) {
    orv::fuzz::CurrentInputName() = file.string();
    RunOne(ReadAll(file));
  }
  std::cout << ORVANTA_FUZZ_TARGET << ": " << seeds.size() << " built seeds and " << files.size()
            << " files passed\n";
  return 0;
}
