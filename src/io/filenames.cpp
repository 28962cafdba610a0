/*
 * Makes file names readable, makes paths absolute, and finds the name on disk behind a name as
 * shown. NameOnDisk goes through a path from left to right and has MatchingEntry search the folder
 * reached so far for each part that does not exist. Entries are compared by the result of the
 * caller's show function, so it must convert names just as the shown path was converted.
 */
#include "io/filenames.h"

#include <dirent.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "io/encoding.h"

namespace orv {

namespace {

// lstat does not follow links, so a link whose target is gone still counts as an existing name.
bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// The one entry of folder that show turns into part, if there is one.
std::optional<std::string> MatchingEntry(
    const std::string& folder, const std::string& part,
    const std::function<std::string(const std::string&)>& show) {
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "." : folder.c_str()),
                                                ::closedir);
  if (!dir) return std::nullopt;
  std::optional<std::string> found;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name == part || show(name) != part) continue;
    if (found) return std::nullopt;  // two entries look alike: neither is taken
    found = name;
  }
  return found;
}

}  // namespace

// For display only: a backslash in the name is not escaped, so a name that holds the text "\xE9"
// looks the same as one with that byte.
std::string ReadableName(std::string_view bytes) {
  if (IsValidUtf8(bytes)) return std::string(bytes);
  std::string shown;
  std::size_t i = 0;
  while (i < bytes.size()) {
    // The longest valid piece from i, at most one character of 4 bytes.
    std::size_t length = 0;
    // The first length that passes is one whole character, as a character cut short is never
    // valid.
    for (std::size_t n = 1; n <= 4 && i + n <= bytes.size(); ++n) {
      if (IsValidUtf8(bytes.substr(i, n))) {
        length = n;
        break;
      }
    }
    if (length == 0) {
      static constexpr char Hex[] = "0123456789ABCDEF";
      const auto b = static_cast<unsigned char>(bytes[i]);
      shown += "\\x";
      shown += Hex[b >> 4];
      shown += Hex[b & 15];
      length = 1;
    } else {
      shown += bytes.substr(i, length);
    }
    i += length;
  }
  return shown;
}

std::string FullPath(const std::string& name) {
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(name, ec);
  // Links are not looked at, so ".." after a linked folder just removes the link's name. On an
  // error the name comes back unchanged.
  return ec ? name : full.lexically_normal().string();
}

std::string NameOnDisk(const std::string& shown,
                       const std::function<std::string(const std::string&)>& show) {
  if (shown.empty() || Exists(shown)) return shown;
  std::string path;
  std::size_t start = 0;
  if (shown[0] == '/') {
    path = "/";
    start = 1;
  }
  // The bound includes the size itself: after a trailing slash one empty part is left, which ends
  // the loop and keeps the slash.
  while (start <= shown.size()) {
    std::size_t end = shown.find('/', start);
    if (end == std::string::npos) end = shown.size();
    const std::string part = shown.substr(start, end - start);
    std::string next = path + part;
    if (!part.empty() && !Exists(next)) {
      // path is empty or ends in '/' here. Cutting that slash from the root would leave an empty
      // folder, which MatchingEntry takes as the working folder, so the root is passed separately
      // below.
      const std::string folder = path.empty() ? "" : path.substr(0, path.size() - 1);
      if (const auto entry = MatchingEntry(path == "/" ? "/" : folder, part, show)) {
        next = path + *entry;
      }
    }
    // Carries the name found on disk forward, so the following parts are looked up in the real
    // folder.
    path = next;
    if (end == shown.size()) break;
    path += '/';
    start = end + 1;
  }
  return path;
}

}  // namespace orv
