#include "io/documents.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace orv {

namespace {

// Closes the descriptor when the scope ends, unless it was closed on purpose.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and reports the result, so a failed close is not lost.
  int Close() {
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

// Removes the temporary file when the scope ends, unless it was renamed.
class TemporaryName {
 public:
  explicit TemporaryName(std::string path) : path_(std::move(path)) {}
  TemporaryName(const TemporaryName&) = delete;
  TemporaryName& operator=(const TemporaryName&) = delete;
  ~TemporaryName() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  const std::string& path() const { return path_; }
  void Release() { path_.clear(); }

 private:
  std::string path_;
};

[[noreturn]] void ThrowErrno(int err, const std::string& path) {
  throw InOutError::FromErrno(err, path);
}

// The file a write replaces: the target of a symbolic link (followed link by
// link, so that a link whose target does not exist yet names where the new
// file goes), else path itself. The link itself is never replaced: a chain
// of links that does not end throws, as opening it would.
std::string ResolveTarget(const std::string& path) {
  constexpr int MaxLinks = 40;  // as the kernel allows when it opens a path
  std::string current = path;
  for (int links = 0; links < MaxLinks; ++links) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::error_code ec;
    const std::filesystem::path next = std::filesystem::read_symlink(current, ec);
    if (ec) ThrowErrno(ec.value(), path);
    current = next.is_absolute() ? next.string()
                                 : (std::filesystem::path(FolderOf(current)) / next).string();
  }
  ThrowErrno(ELOOP, path);
}

// Refuses to replace a folder or a file that may not be written; returns the
// permission bits the new file takes over (0 when there is no file yet).
mode_t CheckReplaceable(const std::string& target, const std::string& shownPath) {
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0) return 0;
  if (S_ISDIR(st.st_mode)) ThrowErrno(EISDIR, shownPath);
  if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) ThrowErrno(errno, shownPath);
  return st.st_mode & 07777;
}

// Opens a new, uniquely named file in folder; its name goes into name.
int CreateTemporary(const std::string& folder, std::string& name) {
  static std::atomic<unsigned> counter{0};
  const std::string prefix = (folder.empty() ? std::string() : folder + "/") + ".orvanta-" +
                             std::to_string(::getpid()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = prefix + std::to_string(counter++) + ".tmp";
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

// Makes the rename itself durable; a folder that cannot be synced changes
// nothing about the file already in place, so failures are ignored.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
  const std::string target = ResolveTarget(path);
  const mode_t mode = CheckReplaceable(target, path);
  const std::string folder = FolderOf(target);

  std::string tempName;
  FileDescriptor fd(CreateTemporary(folder, tempName));
  if (fd.get() < 0) ThrowErrno(errno, path);
  TemporaryName temp(tempName);

  if (WriteAll(fd.get(), bytes) != 0) ThrowErrno(errno, path);
  if (mode != 0 && ::fchmod(fd.get(), mode) != 0) ThrowErrno(errno, path);
  if (::fsync(fd.get()) != 0) ThrowErrno(errno, path);
  if (fd.Close() != 0) ThrowErrno(errno, path);
  if (::rename(temp.path().c_str(), target.c_str()) != 0) ThrowErrno(errno, path);
  temp.Release();
  SyncFolder(folder);
}

std::optional<std::string> ReadFileStart(const std::string& path, std::size_t maxBytes,
                                         int* openError) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    if (openError) *openError = errno;
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) ThrowErrno(errno, path);
  if (S_ISDIR(st.st_mode)) {  // a folder is no file to read
    if (openError) *openError = EISDIR;
    return std::nullopt;
  }

  std::string bytes;
  char chunk[65536];
  while (bytes.size() < maxBytes) {
    const std::size_t want = std::min(sizeof chunk, maxBytes - bytes.size());
    const ssize_t n = ::read(fd.get(), chunk, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(errno, path);
    }
    if (n == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
  if (fd.Close() != 0) ThrowErrno(errno, path);
  return bytes;
}

void MakeFolders(const std::string& path) {
  if (path.empty()) return;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) ThrowErrno(ENOTDIR, path);
    return;
  }
  const std::string parent = FolderOf(path);
  if (parent != path) MakeFolders(parent);
  // Configuration folders are private to their user.
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) ThrowErrno(errno, path);
}

std::string CommentaryFileName(const std::string& name) {
  std::size_t cut = name.size();
  int characters = 0;
  while (cut > 0 && characters < 4) {
    --cut;
    const auto byte = static_cast<unsigned char>(name[cut]);
    if ((byte & 0xC0) != 0x80) ++characters;  // not a UTF-8 continuation byte
  }
  if (characters < 4) return name + ".txt";
  return name.substr(0, cut) + ".txt";
}

std::optional<std::string> LoadCommentary(const std::string& currentFileName) {
  const auto bytes = ReadFileStart(CommentaryFileName(currentFileName));
  if (!bytes) return std::nullopt;
  // CR LF, a lone CR and a lone LF all end a line.
  std::string text;
  text.reserve(bytes->size());
  for (std::size_t i = 0; i < bytes->size(); ++i) {
    const char c = (*bytes)[i];
    if (c == '\r') {
      text += '\n';
      if (i + 1 < bytes->size() && (*bytes)[i + 1] == '\n') ++i;
    } else {
      text += c;
    }
  }
  // The line end after the last line starts no further line.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

void SaveCommentary(const std::string& currentFileName, const std::vector<std::string>& lines) {
  std::string bytes;
  for (const auto& line : lines) bytes += line + "\r\n";
  WriteFileAtomically(CommentaryFileName(currentFileName), bytes);
}

std::string DefaultStartFilePath() {
  std::string config;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') {  // a relative value is to be ignored
    config = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || !home[0]) {
      const passwd* user = ::getpwuid(::getuid());
      home = user ? user->pw_dir : nullptr;
    }
    config = std::string(home ? home : ".") + "/.config";
  }
  return config + "/orvanta/Start.-am-";
}

bool ReadStartFile(GlobalState& s) {
  const auto bytes = ReadFileStart(s.StartFilePath);
  if (!bytes) return false;
  s.StartFileName = bytes->substr(0, bytes->find_first_of("\r\n"));
  return true;
}

void WriteStartFile(const GlobalState& s) {
  WriteFileAtomically(s.StartFilePath, s.StartFileName);
}

}  // namespace orv
