#include "io/tempnames.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <string>

namespace orv {

namespace {

constexpr std::string_view Prefix = ".orvanta-";
constexpr std::string_view Suffix = ".tmp";
constexpr std::string_view LinkPart = "link";
constexpr std::size_t MaxHostLength = 64;

std::string HostPart() {
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') return "localhost";
  std::string part;
  for (const char* c = host; *c != '\0' && part.size() < MaxHostLength; ++c) {
    const bool kept = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') ||
                      (*c >= '0' && *c <= '9') || *c == '.' || *c == '-';
    part += kept ? *c : '_';
  }
  return part;
}

// The number of this process's pid namespace, from "pid:[4026531836]".
std::string NamespacePart() {
  char link[64] = {};
  const ssize_t n = ::readlink("/proc/self/ns/pid", link, sizeof link - 1);
  std::string digits;
  for (ssize_t i = 0; i < n; ++i) {
    if (link[i] >= '0' && link[i] <= '9') digits += link[i];
  }
  return digits.empty() ? std::string("0") : digits;
}

const std::string& ThisMachine() {
  static const std::string machine = HostPart() + "-" + NamespacePart();
  return machine;
}

bool AllDigits(std::string_view text) {
  if (text.empty() || text.size() > 10) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Takes the last "-PART" off text and returns PART; nullopt when text has no
// '-' or PART is empty.
std::optional<std::string_view> TakeLastPart(std::string_view& text) {
  const std::size_t dash = text.rfind('-');
  if (dash == std::string_view::npos || dash + 1 == text.size()) return std::nullopt;
  const std::string_view part = text.substr(dash + 1);
  text = text.substr(0, dash);
  return part;
}

bool IsStale(const char* name) {
  const auto owner = OwnerOfTemporary(name);
  if (!owner || owner->machine != ThisMachine() || owner->pid == ::getpid()) return false;
  return ::kill(owner->pid, 0) != 0 && errno == ESRCH;
}

}  // namespace

std::string TemporaryTag(pid_t pid) {
  return ThisMachine() + "-" + std::to_string(pid);
}

std::string NextTemporaryName(bool link) {
  static std::atomic<unsigned> counter{0};
  return std::string(Prefix) + TemporaryTag(::getpid()) + (link ? "-link-" : "-") +
         std::to_string(counter++) + std::string(Suffix);
}

std::optional<TemporaryOwner> OwnerOfTemporary(std::string_view name) {
  if (name.size() <= Prefix.size() + Suffix.size() || !name.starts_with(Prefix) ||
      !name.ends_with(Suffix)) {
    return std::nullopt;
  }
  std::string_view body = name.substr(Prefix.size(), name.size() - Prefix.size() - Suffix.size());
  const auto count = TakeLastPart(body);
  if (!count || !AllDigits(*count)) return std::nullopt;
  auto pid = TakeLastPart(body);
  if (pid && *pid == LinkPart) pid = TakeLastPart(body);
  if (!pid || !AllDigits(*pid)) return std::nullopt;
  // What is left is "HOST-NS": a namespace number after a host of one
  // character at least.
  std::string_view host = body;
  const auto ns = TakeLastPart(host);
  if (!ns || !AllDigits(*ns) || host.empty()) return std::nullopt;
  const long long value = std::stoll(std::string(*pid));
  if (value <= 0 || value > INT_MAX) return std::nullopt;
  return TemporaryOwner{std::string(body), static_cast<pid_t>(value)};
}

void RemoveStaleTemporaries(int folderFd) {
  const int listFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) return;
  DIR* dir = ::fdopendir(listFd);
  if (dir == nullptr) {
    ::close(listFd);
    return;
  }
  while (const dirent* entry = ::readdir(dir)) {
    if (IsStale(entry->d_name)) ::unlinkat(folderFd, entry->d_name, 0);
  }
  ::closedir(dir);
}

}  // namespace orv
