// A working folder of one fuzz process, removed at its exit, and what it holds.
// It lives in /dev/shm where there is one, so that the syncs of every save
// cost no disk and the target stays fast.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "fuzz_target.h"

namespace orv::fuzz {

inline std::string& ScratchFolder() {
  static std::string folder;
  return folder;
}

inline void RemoveScratchFolder() {
  std::error_code ec;
  std::filesystem::remove_all(ScratchFolder(), ec);
}

// Makes the folder once; later calls return the same one.
inline const std::string& MakeScratchFolder() {
  if (!ScratchFolder().empty()) return ScratchFolder();
  std::filesystem::path base = "/dev/shm";
  if (::access(base.c_str(), W_OK | X_OK) != 0) base = std::filesystem::temp_directory_path();
  std::string pattern = (base / "orvanta-fuzz-XXXXXX").string();
  FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr, "no temporary folder");
  ScratchFolder() = pattern;
  std::atexit(RemoveScratchFolder);
  return ScratchFolder();
}

// folder/name, built in one string (a path is made in many loops).
inline std::string PathIn(const std::string& folder, const std::string& name) {
  std::string path;
  path.reserve(folder.size() + 1 + name.size());
  return path.append(folder).append(1, '/').append(name);
}

inline std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteWhole(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  FUZZ_CHECK(out.good(), "a fixture could not be written");
}

// Every entry below root: regular files with their bytes, others by kind
// alone (a FIFO is never opened, which would wait for a writer).
inline std::map<std::string, std::string> Listing(const std::string& root) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> entries;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const auto type = fs::symlink_status(e.path()).type();
    std::string what = std::to_string(static_cast<int>(type)) + ":";
    if (type == fs::file_type::regular) what += ReadWhole(e.path());
    if (type == fs::file_type::symlink) what += fs::read_symlink(e.path()).string();
    entries[e.path().lexically_relative(root).string()] = what;
  }
  return entries;
}

}  // namespace orv::fuzz
