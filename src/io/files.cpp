#include "io/files.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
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
  TemporaryName() = default;
  TemporaryName(const TemporaryName&) = delete;
  TemporaryName& operator=(const TemporaryName&) = delete;
  ~TemporaryName() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  const std::string& path() const { return path_; }
  void Set(std::string path) { path_ = std::move(path); }
  void Release() { path_.clear(); }

 private:
  std::string path_;
};

[[noreturn]] void ThrowErrno(int err, const std::string& path) {
  throw InOutError::FromErrno(err, path);
}

const char* KindOfFile(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "a special file";
}

[[noreturn]] void ThrowNotRegular(mode_t mode, const std::string& path) {
  throw InOutError(InOutError::Kind::Other, path,
                   std::string(KindOfFile(mode)) + " is not a regular file");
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

std::string FolderOrDot(const std::string& folder) {
  return folder.empty() ? std::string(".") : folder;
}

// The folder must exist, be a folder this process may create files in, and
// take a name as long as the target's last part.
void CheckFolder(const std::string& target, const std::string& shownPath) {
  const std::string folder = FolderOrDot(FolderOf(target));
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) ThrowErrno(errno, shownPath);
  if (!S_ISDIR(st.st_mode)) ThrowErrno(ENOTDIR, shownPath);
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    ThrowErrno(errno, shownPath);
  }
  const std::size_t slash = target.rfind('/');
  const std::size_t nameLength =
      slash == std::string::npos ? target.size() : target.size() - slash - 1;
  const long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  if ((nameMax > 0 && nameLength > static_cast<std::size_t>(nameMax)) ||
      target.size() >= PATH_MAX) {
    ThrowErrno(ENAMETOOLONG, shownPath);
  }
}

// An existing target must be a regular file that may be written; a file with
// no write permission bit counts as read-only for root too. Returns its
// permission bits, or 0 when there is no file yet.
mode_t CheckExistingTarget(const std::string& target, const std::string& shownPath) {
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0) {
    if (errno == ENOENT) return 0;
    ThrowErrno(errno, shownPath);
  }
  if (S_ISDIR(st.st_mode)) ThrowErrno(EISDIR, shownPath);
  if (!S_ISREG(st.st_mode)) ThrowNotRegular(st.st_mode, shownPath);
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) ThrowErrno(EACCES, shownPath);
  if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) ThrowErrno(errno, shownPath);
  return st.st_mode & 07777;
}

// A new, uniquely and briefly named file in folder; its name goes into temp.
int CreateNamedTemporary(const std::string& folder, TemporaryName& temp) {
  static std::atomic<unsigned> counter{0};
  const std::string prefix = (folder.empty() ? std::string() : folder + "/") + ".orvanta-" +
                             std::to_string(::getpid()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = prefix + std::to_string(counter++) + ".tmp";
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) temp.Set(std::move(name));
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// A name for the unnamed file of fd, given in the folder; false when none of
// the ways to link it works (the temp name is then empty).
bool LinkUnnamed(int fd, const std::string& folder, TemporaryName& temp) {
  static std::atomic<unsigned> counter{0};
  const std::string procPath = "/proc/self/fd/" + std::to_string(fd);
  const std::string prefix = (folder.empty() ? std::string() : folder + "/") + ".orvanta-" +
                             std::to_string(::getpid()) + "-link-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = prefix + std::to_string(counter++) + ".tmp";
    int rc = ::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
    if (rc != 0 && errno != EEXIST) rc = ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
    if (rc == 0) {
      temp.Set(std::move(name));
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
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

// Writes, takes over the permission bits and syncs the new file's content.
void FillNewFile(int fd, std::string_view bytes, mode_t mode, const std::string& shownPath) {
  if (WriteAll(fd, bytes) != 0) ThrowErrno(errno, shownPath);
  if (mode != 0 && ::fchmod(fd, mode) != 0) ThrowErrno(errno, shownPath);
  if (::fsync(fd) != 0) ThrowErrno(errno, shownPath);
}

// Makes the rename itself durable; a folder that cannot be synced changes
// nothing about the file already in place, so failures are ignored.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(FolderOrDot(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The unnamed way: false when the file system has no unnamed files (or they
// cannot be linked), with nothing written; true once the file is in place.
bool WriteThroughUnnamedFile(const std::string& target, std::string_view bytes, mode_t mode,
                             const std::string& shownPath) {
  const std::string folder = FolderOf(target);
  FileDescriptor fd(::open(FolderOrDot(folder).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
  if (fd.get() < 0) {
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return false;
    ThrowErrno(errno, shownPath);
  }
  FillNewFile(fd.get(), bytes, mode, shownPath);
  // A new name is linked straight into place; an existing file is replaced
  // by a rename, which needs a name for the new file for that moment.
  if (mode == 0) {
    const std::string procPath = "/proc/self/fd/" + std::to_string(fd.get());
    if (::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
        ::linkat(fd.get(), "", AT_FDCWD, target.c_str(), AT_EMPTY_PATH) == 0) {
      if (fd.Close() != 0) ThrowErrno(errno, shownPath);
      SyncFolder(folder);
      return true;
    }
    if (errno != EEXIST && errno != ENOENT) ThrowErrno(errno, shownPath);
  }
  // The old file is held open across the rename, so that freeing its blocks
  // waits for the close after it instead of lengthening the rename.
  const FileDescriptor old(::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  TemporaryName temp;
  if (!LinkUnnamed(fd.get(), folder, temp)) {
    if (errno == ENOENT || errno == EPERM || errno == EOPNOTSUPP) return false;
    ThrowErrno(errno, shownPath);
  }
  // The name lives only from the link to the rename, the next call: a process
  // killed in between is the one way to leave it behind.
  if (::rename(temp.path().c_str(), target.c_str()) != 0) ThrowErrno(errno, shownPath);
  temp.Release();
  if (fd.Close() != 0) ThrowErrno(errno, shownPath);
  SyncFolder(folder);
  return true;
}

void WriteThroughNamedFile(const std::string& target, std::string_view bytes, mode_t mode,
                           const std::string& shownPath) {
  const std::string folder = FolderOf(target);
  TemporaryName temp;
  FileDescriptor fd(CreateNamedTemporary(folder, temp));
  if (fd.get() < 0) ThrowErrno(errno, shownPath);
  FillNewFile(fd.get(), bytes, mode, shownPath);
  if (fd.Close() != 0) ThrowErrno(errno, shownPath);
  if (::rename(temp.path().c_str(), target.c_str()) != 0) ThrowErrno(errno, shownPath);
  temp.Release();
  SyncFolder(folder);
}

}  // namespace

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string CheckWritableTarget(const std::string& path) {
  const std::string target = ResolveTarget(path);
  CheckFolder(target, path);
  CheckExistingTarget(target, path);
  return target;
}

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
  const std::string target = ResolveTarget(path);
  CheckFolder(target, path);
  const mode_t mode = CheckExistingTarget(target, path);
  if (WriteThroughUnnamedFile(target, bytes, mode, path)) return;
  WriteThroughNamedFile(target, bytes, mode, path);
}

InOutError OpenError(int openError, const std::string& path) {
  if (openError == NotRegularFile) {
    return InOutError(InOutError::Kind::Other, path, "not a regular file");
  }
  return InOutError::FromErrno(openError, path);
}

std::optional<std::string> ReadFileStart(const std::string& path, std::size_t maxBytes,
                                         int* openError) {
  auto refuse = [openError](int err) -> std::optional<std::string> {
    if (openError) *openError = err;
    return std::nullopt;
  };
  // What is no regular file is never opened: opening a FIFO waits for a
  // writer, and a device may never end.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return refuse(errno);
  if (S_ISDIR(st.st_mode)) return refuse(EISDIR);
  if (!S_ISREG(st.st_mode)) return refuse(NotRegularFile);
  // Non-blocking, in case a FIFO took the file's place since.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) return refuse(errno);
  if (::fstat(fd.get(), &st) != 0) ThrowErrno(errno, path);
  if (S_ISDIR(st.st_mode)) return refuse(EISDIR);
  if (!S_ISREG(st.st_mode)) return refuse(NotRegularFile);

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

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0) {
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  }
  try {
    std::error_code ea, eb;
    const auto pa = std::filesystem::weakly_canonical(ResolveTarget(a), ea);
    const auto pb = std::filesystem::weakly_canonical(ResolveTarget(b), eb);
    if (!ea && !eb) return pa == pb;
  } catch (const InOutError&) {
    // A link that cannot be followed: only the names themselves can tell.
  }
  return a == b;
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

}  // namespace orv
