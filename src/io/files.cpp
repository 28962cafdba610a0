#include "io/files.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>

#include "io/fileattributes.h"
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

std::string FolderOrDot(const std::string& folder) {
  return folder.empty() ? std::string(".") : folder;
}

// A link in a world-writable sticky folder (/tmp) may have been put there by
// anyone, to make another user's write land on a file of their choosing; the
// kernel follows such a link only for its owner or the folder's, and since
// the writer follows links itself, it keeps that rule itself.
void CheckLinkMayBeFollowed(const std::string& link, const struct stat& linkInfo,
                            const std::string& shownPath) {
  struct stat folder {};
  if (::stat(FolderOrDot(FolderOf(link)).c_str(), &folder) != 0) return;
  const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  if (!shared || linkInfo.st_uid == folder.st_uid || linkInfo.st_uid == ::geteuid()) return;
  throw InOutError(InOutError::Kind::Other, shownPath,
                   "a symbolic link in a world-writable sticky folder is followed only when it "
                   "belongs to the folder's owner or to this user");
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
    CheckLinkMayBeFollowed(current, st, path);
    std::error_code ec;
    const std::filesystem::path next = std::filesystem::read_symlink(current, ec);
    if (ec) ThrowErrno(ec.value(), path);
    current = next.is_absolute() ? next.string()
                                 : (std::filesystem::path(FolderOf(current)) / next).string();
  }
  ThrowErrno(ELOOP, path);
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

// An append-only folder (chattr +a) takes new names but lets none be removed
// or renamed over, so an existing file in it can never be replaced, and a
// temporary name put there could never be taken away again.
bool AppendOnlyFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  const bool appendOnly = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL) != 0;
  ::close(fd);
  return appendOnly;
}

// The file a write replaces, as it was found.
struct OldFile {
  bool exists = false;
  FileOwnership ownership;
  nlink_t links = 0;
};

// An existing target must be a regular file that may be written; a file with
// no write permission bit counts as read-only for root too.
OldFile CheckExistingTarget(const std::string& target, const std::string& shownPath) {
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0) {
    if (errno == ENOENT) return {};
    ThrowErrno(errno, shownPath);
  }
  if (S_ISDIR(st.st_mode)) ThrowErrno(EISDIR, shownPath);
  if (!S_ISREG(st.st_mode)) ThrowNotRegular(st.st_mode, shownPath);
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) ThrowErrno(EACCES, shownPath);
  if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) ThrowErrno(errno, shownPath);
  if (AppendOnlyFolder(FolderOrDot(FolderOf(target)))) ThrowErrno(EPERM, shownPath);
  return OldFile{true, FileOwnership{st.st_uid, st.st_gid, st.st_mode & 07777}, st.st_nlink};
}

// The place of a write: the target's folder, open, and the target's name in
// it. Every step of the write is taken relative to the folder, so that a
// temporary name beside a target whose full path is near the longest one
// still fits.
struct Place {
  FileDescriptor folder;
  std::string name;
  OldFile old;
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
  OldFile old = CheckExistingTarget(target, path);
  FileDescriptor folder(
      ::open(FolderOrDot(FolderOf(target)).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) ThrowErrno(errno, path);
  RemoveStaleTemporaries(folder.get());
  return Place{std::move(folder), NameOf(target), old};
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
void SyncFolder(int folder) {
  const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Gives the unnamed file of fd the name in folder; false with errno set when
// neither way to link it works.
bool LinkUnnamed(int fd, int folder, const std::string& name) {
  const std::string procPath = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, procPath.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
    return true;
  }
  if (errno == EEXIST) return false;
  return ::linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0;
}

// Replaces the target by the unnamed file of fd through a temporary name;
// false when it cannot be linked at all (nothing is changed then).
bool RenameUnnamedIntoPlace(int fd, const Place& place, const std::string& shownPath) {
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
    if (LinkUnnamed(fd, folder, name)) {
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

// Puts the unnamed file of fd in place; false when the file system cannot
// link unnamed files, with nothing changed.
bool PlaceUnnamedFile(int fd, const Place& place, const std::string& shownPath) {
  // A new name is linked straight into place; an existing file is replaced
  // by a rename, which needs a name for the new file for that moment.
  if (!place.old.exists) {
    if (LinkUnnamed(fd, place.folder.get(), place.name)) return true;
    if (errno != EEXIST && errno != ENOENT) ThrowErrno(errno, shownPath);
  }
  return RenameUnnamedIntoPlace(fd, place, shownPath);
}

// A file with a temporary name in the place's folder, for file systems
// without unnamed files.
FileDescriptor CreateNamedFile(const Place& place, TemporaryName& temp,
                               const std::string& shownPath) {
  const int folder = place.folder.get();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = NextTemporaryName(false);
    FileDescriptor fd(::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.get() >= 0) {
      temp.Set(std::move(name));
      return fd;
    }
    if (errno != EEXIST) ThrowErrno(errno, shownPath);
  }
  ThrowErrno(EEXIST, shownPath);
}

// Copies everything written to `from` into `to`, for an unnamed file that
// turns out not to be linkable and moves to a named one.
void CopyContent(int from, int to, const std::string& shownPath) {
  char chunk[65536];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(from, chunk, sizeof chunk, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ThrowErrno(errno, shownPath);
    if (n == 0) return;
    if (WriteAll(to, std::string_view(chunk, static_cast<std::size_t>(n))) != 0) {
      ThrowErrno(errno, shownPath);
    }
    at += n;
  }
}

}  // namespace

struct NewFile::State {
  explicit State(const std::string& path) : shownPath(path), place(OpenPlace(path)) {}
  std::string shownPath;
  Place place;
  FileDescriptor fd{-1};
  bool unnamed = false;
  std::optional<TemporaryName> temp;  // the named way's name until the rename
  bool placed = false;
};

NewFile::NewFile(const std::string& path) : s_(std::make_unique<State>(path)) {
  const int folder = s_->place.folder.get();
  // Read and write, so that the content can move to a named file should the
  // unnamed one not be linkable after all.
  s_->fd = FileDescriptor(::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666));
  if (s_->fd.get() >= 0) {
    s_->unnamed = true;
    return;
  }
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) ThrowErrno(errno, path);
  s_->temp.emplace(folder);
  s_->fd = CreateNamedFile(s_->place, *s_->temp, path);
}

NewFile::~NewFile() = default;

int NewFile::fd() const {
  return s_->fd.get();
}

PlacedFile NewFile::PutInPlace() {
  State& s = *s_;
  const Place& place = s.place;
  const int folder = place.folder.get();
  if (place.old.exists) {
    const FileDescriptor old(::openat(folder, place.name.c_str(), O_PATH | O_CLOEXEC));
    const int err = HandOnAttributes(s.fd.get(), old.get(), place.old.ownership);
    if (err != 0) ThrowErrno(err, s.shownPath);
  }
  if (::fsync(s.fd.get()) != 0) ThrowErrno(errno, s.shownPath);
  if (s.unnamed && !PlaceUnnamedFile(s.fd.get(), place, s.shownPath)) {
    s.temp.emplace(folder);
    FileDescriptor named = CreateNamedFile(place, *s.temp, s.shownPath);
    CopyContent(s.fd.get(), named.get(), s.shownPath);
    if (place.old.exists) {
      const FileDescriptor old(::openat(folder, place.name.c_str(), O_PATH | O_CLOEXEC));
      const int err = HandOnAttributes(named.get(), old.get(), place.old.ownership);
      if (err != 0) ThrowErrno(err, s.shownPath);
    }
    if (::fsync(named.get()) != 0) ThrowErrno(errno, s.shownPath);
    s.fd = std::move(named);
    s.unnamed = false;
  }
  if (!s.unnamed) {
    if (::renameat(folder, s.temp->name().c_str(), folder, place.name.c_str()) != 0) {
      ThrowErrno(errno, s.shownPath);
    }
    s.temp->Release();
  }
  SyncFolder(folder);
  s.placed = true;
  struct stat st {};
  if (::fstat(s.fd.get(), &st) != 0) ThrowErrno(errno, s.shownPath);
  const nlink_t others = place.old.links > 1 ? place.old.links - 1 : 0;
  return PlacedFile{st.st_dev, st.st_ino, others};
}

void NewFile::Close() {
  if (s_->fd.get() >= 0 && s_->fd.Close() != 0) ThrowErrno(errno, s_->shownPath);
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string OtherNamesWarning(const PlacedFile& placed) {
  if (placed.otherNames == 0) return {};
  const bool one = placed.otherNames == 1;
  return "the replaced file has " + std::to_string(placed.otherNames) +
         (one ? " other name (a hard link), which keeps"
              : " other names (hard links), which keep") +
         " the old content";
}

bool StillInPlace(const std::string& path, const PlacedFile& placed) {
  try {
    struct stat st {};
    if (::stat(ResolveTarget(path).c_str(), &st) != 0) return false;
    return st.st_dev == placed.device && st.st_ino == placed.inode;
  } catch (const InOutError&) {
    return false;
  }
}

std::string CheckWritableTarget(const std::string& path) {
  std::string target = ResolveTarget(path);
  CheckFolder(target, path);
  CheckExistingTarget(target, path);
  return target;
}

PlacedFile WriteFileAtomically(const std::string& path, std::string_view bytes) {
  NewFile file(path);
  if (WriteAll(file.fd(), bytes) != 0) ThrowErrno(errno, path);
  const PlacedFile placed = file.PutInPlace();
  file.Close();
  return placed;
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
