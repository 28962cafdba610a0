#include "io/fileattributes.h"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace orv {

namespace {

// The owner and group first: a chown by another user than root clears the
// set-id bits, which the chmod after it then restores as far as allowed.
void HandOnOwner(int fd, const FileOwnership& old) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return;
  if (st.st_uid == old.owner && st.st_gid == old.group) return;
  if (::fchown(fd, old.owner, old.group) == 0 || st.st_gid == old.group) return;
  [[maybe_unused]] const int kept = ::fchown(fd, static_cast<uid_t>(-1), old.group);
}

// The list of attribute names of a file, as listxattr gives it (names ended
// by NUL), or empty when there are none or they cannot be listed.
std::vector<char> AttributeNames(const std::string& file) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t size = ::listxattr(file.c_str(), nullptr, 0);
    if (size <= 0) return {};
    std::vector<char> names(static_cast<std::size_t>(size));
    const ssize_t got = ::listxattr(file.c_str(), names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<std::size_t>(got));
      return names;
    }
    if (errno != ERANGE) return {};  // ERANGE: the list grew in between
  }
  return {};
}

void HandOnAttribute(int fd, const std::string& file, const char* name) {
  const ssize_t size = ::getxattr(file.c_str(), name, nullptr, 0);
  if (size < 0) return;
  std::vector<char> value(static_cast<std::size_t>(size));
  const ssize_t got = ::getxattr(file.c_str(), name, value.data(), value.size());
  if (got < 0) return;
  // A name the file system or the process may not set (a security label of
  // another policy, a trusted.* one as a user) is left out.
  ::fsetxattr(fd, name, value.data(), static_cast<std::size_t>(got), 0);
}

}  // namespace

int HandOnAttributes(int fd, int oldFd, const FileOwnership& old) {
  HandOnOwner(fd, old);
  const int chmodError = ::fchmod(fd, old.mode) == 0 ? 0 : errno;
  if (oldFd < 0) return chmodError;
  // The path calls follow /proc's link to the open file, which an O_PATH
  // descriptor allows where the f*xattr calls do not.
  const std::string file = "/proc/self/fd/" + std::to_string(oldFd);
  const std::vector<char> names = AttributeNames(file);
  for (std::size_t at = 0; at < names.size();) {
    const char* name = names.data() + at;
    const std::string_view view(name);
    HandOnAttribute(fd, file, name);
    at += view.size() + 1;
  }
  return chmodError;
}

}  // namespace orv
