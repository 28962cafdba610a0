#include "io/files.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>

#include "io/tempnames.h"

namespace orv {

namespace {

// Closes the descriptor when the scope ends, unless it was closed or given
// away on purpose.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Release()) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = other.Release();
    }
    return *this;
  }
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
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// Removes the temporary name from its folder when the scope ends, unless it
// was renamed.
class TemporaryName {
 public:
  explicit TemporaryName(int folder) : folder_(folder) {}
  TemporaryName(const TemporaryName&) = delete;
  TemporaryName& operator=(const TemporaryName&) = delete;
  ~TemporaryName() {
    if (!name_.empty()) ::unlinkat(folder_, name_.c_str(), 0);
  }
  const std::string& name() const { return name_; }
  void Set(std::string name) { name_ = std::move(name); }
  void Release() { name_.clear(); }

 private:
  int folder_;
  std::string name_;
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

// The place of a write: the target's folder, open, and the target's name in
// it. Every step of the write is taken relative to the folder, so that a
// temporary name beside a target whose full path is near the longest one
// still fits.
struct Place {
  FileDescriptor folder;
  std::string name;
  mode_t mode;  // the existing target's permission bits, 0 when there is none
};

std::string NameOf(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  return slash == std::string::npos ? target : target.substr(slash + 1);
}

// Checks the target as CheckWritableTarget does and opens its folder, where
// the temporary files that killed processes left are cleared first.
Place OpenPlace(const std::string& path) {
  const std::string target = ResolveTarget(path);
  CheckFolder(target, path);
  const mode_t mode = CheckExistingTarget(target, path);
  FileDescriptor folder(
      ::open(FolderOrDot(FolderOf(target)).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) ThrowErrno(errno, path);
  RemoveStaleTemporaries(folder.get());
  return Place{std::move(folder), NameOf(target), mode};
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
void SyncFolder(int folder) {
  const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Gives the unnamed file of fd the name in folder; false with errno set when
// neither way to link it works.
bool LinkUnnamed(int fd, const std::string& procPath, int folder, const std::string& name) {
  if (::linkat(AT_FDCWD, procPath.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
    return true;
  }
  if (errno == EEXIST) return false;
  return ::linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0;
}

// Replaces the target by the unnamed file of fd through a temporary name;
// false when it cannot be linked at all (nothing is changed then).
bool RenameUnnamedIntoPlace(int fd, const Place& place, const std::string& shownPath) {
  const std::string procPath = "/proc/self/fd/" + std::to_string(fd);
  const int folder = place.folder.get();
  // The old file is held open across the rename, so that freeing its blocks
  // waits for the close after it instead of lengthening the rename.
  const FileDescriptor old(
      ::openat(folder, place.name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Everything is made ready before the link: the name then lives only
    // from the link to the rename, the next call, and a process killed in
    // between is the one way to leave it behind (its next writer clears it).
    TemporaryName temp(folder);
    std::string name = NextTemporaryName(true);
    if (LinkUnnamed(fd, procPath, folder, name)) {
      const int renamed = ::renameat(folder, name.c_str(), folder, place.name.c_str());
      temp.Set(std::move(name));
      if (renamed != 0) ThrowErrno(errno, shownPath);
      temp.Release();
      return true;
    }
    if (errno == EEXIST) continue;
    if (errno == ENOENT || errno == EPERM || errno == EOPNOTSUPP) return false;
    ThrowErrno(errno, shownPath);
  }
  ThrowErrno(EEXIST, shownPath);
}

// The unnamed way: nullopt when the file system has no unnamed files (or they
// cannot be linked), with nothing changed; else the file, now in place.
std::optional<FileDescriptor> PutUnnamedFile(const Place& place, std::string_view bytes,
                                             const std::string& shownPath) {
  const int folder = place.folder.get();
  FileDescriptor fd(::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
  if (fd.get() < 0) {
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return std::nullopt;
    ThrowErrno(errno, shownPath);
  }
  FillNewFile(fd.get(), bytes, place.mode, shownPath);
  // A new name is linked straight into place; an existing file is replaced
  // by a rename, which needs a name for the new file for that moment.
  if (place.mode == 0) {
    const std::string procPath = "/proc/self/fd/" + std::to_string(fd.get());
    if (LinkUnnamed(fd.get(), procPath, folder, place.name)) return fd;
    if (errno != EEXIST && errno != ENOENT) ThrowErrno(errno, shownPath);
  }
  if (!RenameUnnamedIntoPlace(fd.get(), place, shownPath)) return std::nullopt;
  return fd;
}

// The named way, for file systems without unnamed files.
FileDescriptor PutNamedFile(const Place& place, std::string_view bytes,
                            const std::string& shownPath) {
  const int folder = place.folder.get();
  TemporaryName temp(folder);
  FileDescriptor fd(-1);
  for (int attempt = 0; attempt < 100 && fd.get() < 0; ++attempt) {
    std::string name = NextTemporaryName(false);
    fd = FileDescriptor(::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.get() >= 0) temp.Set(std::move(name));
    if (fd.get() < 0 && errno != EEXIST) ThrowErrno(errno, shownPath);
  }
  if (fd.get() < 0) ThrowErrno(EEXIST, shownPath);
  FillNewFile(fd.get(), bytes, place.mode, shownPath);
  if (::renameat(folder, temp.name().c_str(), folder, place.name.c_str()) != 0) {
    ThrowErrno(errno, shownPath);
  }
  temp.Release();
  return fd;
}

// A new file holding bytes, put in place of the target in one step, and
// still open for writing.
FileDescriptor PutNewFile(const std::string& path, std::string_view bytes) {
  const Place place = OpenPlace(path);
  std::optional<FileDescriptor> fd = PutUnnamedFile(place, bytes, path);
  if (!fd) fd.emplace(PutNamedFile(place, bytes, path));
  SyncFolder(place.folder.get());
  return std::move(*fd);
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
  FileDescriptor fd = PutNewFile(path, bytes);
  if (fd.Close() != 0) ThrowErrno(errno, path);
}

int CreateFileInPlace(const std::string& path) {
  return PutNewFile(path, {}).Release();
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
