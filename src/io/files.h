// The safe way every file of the program is written and read: a write never
// leaves a file half written nor a temporary file behind, never replaces what
// is not a regular file, and a read never opens what is not a regular file,
// so that no device or FIFO can block or flood it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/extended.h"

namespace orv {

// Refuses, with the InOutError that writing would meet, a name whose file
// could never be put in place, as far as that is known before writing: a
// folder that is missing, not a folder or may not be written, a name longer
// than its file system takes, a link that cannot be followed, an existing
// target that is not a regular file (a folder, device, FIFO or socket) or is
// read-only (no write permission bit, or one this process may not write).
// Links are followed to the file they name. Returns that file's name.
std::string CheckWritableTarget(const std::string& path);

// What a write put in place: the file, to tell later whether its name still
// leads to it, and how many other names (hard links) the file it replaced
// has, which keep the old content.
struct PlacedFile {
  dev_t device = 0;
  ino_t inode = 0;
  nlink_t otherNames = 0;
};

// "has N other name(s) (hard links), which keep the old content": the warning
// for a placed file whose former file lives on under other names, or "".
std::string OtherNamesWarning(const PlacedFile& placed);

// True when path (links followed) still leads to the file that was placed:
// false when it or its folder was removed, renamed or replaced since.
bool StillInPlace(const std::string& path, const PlacedFile& placed);

// A new file for path, made in the target's folder but not yet in place, so
// that a writer can fill it and only then decide to put it in place: until
// PutInPlace the former file is untouched, and a NewFile destroyed before
// that leaves nothing behind. The checks are those of CheckWritableTarget.
// Throws InOutError.
class NewFile {
 public:
  explicit NewFile(const std::string& path);
  ~NewFile();
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  // Open for writing until Close.
  int fd() const;
  // Gives the new file the owner, group, permission bits, extended
  // attributes and ACLs of the file it replaces, as far as this process may,
  // syncs it and puts it in place by name in one step. Throws InOutError,
  // leaving the former file as it was.
  PlacedFile PutInPlace();
  // Closes the file; throws InOutError when the close fails.
  void Close();

 private:
  struct State;
  std::unique_ptr<State> s_;
};

// Replaces the file at path with bytes, never leaving it half written: the
// bytes go to an unnamed file in the target's folder (a named temporary file
// where the file system has no unnamed ones), which is flushed to disk and
// then put in place by name, so that the former file stays whole until the
// new one is. Links are followed, so the file a link points to is replaced,
// with the owner, group, permission bits and extended attributes it had (as
// NewFile::PutInPlace); a link in a world-writable sticky folder is followed
// only when it belongs to the folder's owner or to this process's user. Refuses what
// CheckWritableTarget refuses. Every step is taken relative to the folder, so every name that can
// be created can be replaced. Every failure throws InOutError and leaves the former file exactly as
// it was and no temporary file behind. The one moment a temporary name exists is from its link to
// the rename, the next call; the temporary file of a process killed there is removed by the next
// write into that folder (see RemoveStaleTemporaries).
PlacedFile WriteFileAtomically(const std::string& path, std::string_view bytes);

// The most a text file of the program (a commentary, the start file) holds
// that is read: 16 MiB.
inline constexpr std::size_t MaxTextFileBytes = std::size_t{16} << 20;

// The openError of a file that is not a regular file (a device, FIFO or
// socket): such files are never opened for reading, so that none blocks.
inline constexpr int NotRegularFile = -1;

// The error of a failed open, from ReadFileStart's openError.
InOutError OpenError(int openError, const std::string& path);

// Up to maxBytes from the start of the regular file at path, or nullopt when
// the file cannot be opened for reading (missing, no access, a folder, not a
// regular file); openError then receives the reason as an errno value or
// NotRegularFile. A failure after the file was opened throws InOutError.
std::optional<std::string> ReadFileStart(
    const std::string& path, std::size_t maxBytes = std::numeric_limits<std::size_t>::max(),
    int* openError = nullptr);

// True when a and b name the same file: the same file on disk when both
// exist, else the same place once links are followed.
bool SameFile(const std::string& a, const std::string& b);

// Creates the folder at path and every missing folder above it.
// Throws InOutError when one cannot be created.
void MakeFolders(const std::string& path);

// The folder part of path ("" when path has no slash).
std::string FolderOf(const std::string& path);

}  // namespace orv
