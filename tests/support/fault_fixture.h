// What the fault tests share: a small file system of their own (a tmpfs that
// can be filled or made read-only, mounted for one test and unmounted however
// the test ends), a snapshot of a folder to show that nothing in it was lost,
// emptied, torn or added, and the message an input/output error shows.
#pragma once

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/global.h"
#include "io/documents.h"
#include "io/record.h"
#include "support/temp_folder.h"

namespace orv::test {

// A tmpfs of a few KiB mounted over a fresh folder. Mounting needs root (and
// a system that lets it mount); when it cannot be done, mounted() is false
// and why() says so. The folder is unmounted and removed when the test ends.
class ScratchMount {
 public:
  explicit ScratchMount(int sizeKiB) : options_("size=" + std::to_string(sizeKiB) + "k") {
    if (::geteuid() != 0) {
      why_ = "mounting a tmpfs needs root; this test runs as uid " + std::to_string(::geteuid());
      return;
    }
    if (::mount("tmpfs", folder_.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options_.c_str()) !=
        0) {
      why_ = std::string("this system refuses to mount a tmpfs: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  ScratchMount(const ScratchMount&) = delete;
  ScratchMount& operator=(const ScratchMount&) = delete;
  ~ScratchMount() {
    if (mounted_) ::umount2(folder_.path().c_str(), MNT_DETACH);
  }

  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }
  std::string operator/(const std::string& name) const { return folder_ / name; }
  const std::filesystem::path& path() const { return folder_.path(); }

  // Makes the mounted file system read-only; false when it cannot be done.
  bool MakeReadOnly() {
    return ::mount(nullptr, folder_.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY,
                   options_.c_str()) == 0;
  }

 private:
  TempFolder folder_;
  std::string options_;
  bool mounted_ = false;
  std::string why_;
};

// A folder that can be made read-only: a tmpfs remounted read-only when
// running as root (permissions do not stop root), else a folder whose write
// permission is taken away.
class LockableFolder {
 public:
  LockableFolder() {
    if (::geteuid() == 0) mount_.emplace(256);
  }
  // Why the folder cannot serve, or "" when it can.
  std::string Unusable() const {
    if (!mount_ || mount_->mounted()) return {};
    return "root ignores permissions and no read-only mount can be made: " + mount_->why();
  }
  std::string path() const { return mount_ ? mount_->path().string() : temp_.path().string(); }
  std::string operator/(const std::string& name) const { return path() + "/" + name; }
  bool MakeReadOnly() {
    return mount_ ? mount_->MakeReadOnly() : ::chmod(path().c_str(), 0555) == 0;
  }

 private:
  TempFolder temp_;
  std::optional<ScratchMount> mount_;
};

// Short contents as they are, longer ones by size and hash, so that a failed
// comparison prints something readable.
inline std::string Digest(const std::string& bytes) {
  if (bytes.size() <= 64) return bytes;
  return std::to_string(bytes.size()) + " bytes, hash " +
         std::to_string(std::hash<std::string>{}(bytes));
}

// Every file (path relative to root, then its content's digest), folder (path, then
// "/") and symbolic link (path, then "-> " and its target) below root. Links
// are not followed, so one that points at itself is listed like any other.
inline void AddEntries(const std::filesystem::path& root, const std::filesystem::path& folder,
                       std::map<std::string, std::string>& entries) {
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    const std::string name = e.path().lexically_relative(root).string();
    const auto type = std::filesystem::symlink_status(e.path()).type();
    if (type == std::filesystem::file_type::symlink) {
      entries[name] = "-> " + std::filesystem::read_symlink(e.path()).string();
    } else if (type == std::filesystem::file_type::directory) {
      entries[name] = "/";
      AddEntries(root, e.path(), entries);
    } else {
      entries[name] = Digest(ReadBytes(e.path().string()));
    }
  }
}

inline std::map<std::string, std::string> Snapshot(const std::filesystem::path& root) {
  std::map<std::string, std::string> entries;
  AddEntries(root, root, entries);
  return entries;
}

// The message of the input/output error that f raises, or "(no error)".
template <class F>
std::string InOutMessage(F f) {
  try {
    f();
  } catch (const InOutError& e) {
    return e.what();
  }
  return "(no error)";
}

// An ensemble of three taons; `mark` goes into every value, so two ensembles
// made with different marks differ in every record byte that holds data.
inline GlobalState MarkedEnsemble(Extended mark) {
  GlobalState s;
  s.RunParameters.dt = 0.001L * mark;
  for (int j = 1; j <= 3; ++j) {
    s.TaonPresent[j] = 1;
    s.TaonX[j] = j * mark;
    s.TaonUZ[j] = -mark;
  }
  PackTaonRecord(s);
  return s;
}

// What a user has saved in folder: "old.ato", its commentary "old.txt" and the
// start file "Start.-am-" naming it, all written by the program itself.
inline GlobalState SaveOldWork(const std::string& folder) {
  GlobalState s = MarkedEnsemble(1);
  WriteTaonFile(s, folder + "/old.ato");
  SaveCommentary(folder + "/old.ato", {"The old commentary", "of two lines"});
  s.StartFilePath = folder + "/Start.-am-";
  s.StartFileName = folder + "/old.ato";
  WriteStartFile(s);
  return s;
}

// The saves a user can make into a folder holding SaveOldWork's files, each
// with new content.
struct Save {
  const char* what;
  std::function<void()> run;
};

inline std::vector<Save> SavesInto(const std::string& folder) {
  return {
      {"the ensemble over its file",
       [folder] { WriteTaonFile(MarkedEnsemble(2), folder + "/old.ato"); }},
      {"the ensemble under a new name",
       [folder] { WriteTaonFile(MarkedEnsemble(2), folder + "/new.ato"); }},
      {"the start file",
       [folder] {
         GlobalState s;
         s.StartFilePath = folder + "/Start.-am-";
         s.StartFileName = folder + "/a name long enough to need a new block.ato";
         WriteStartFile(s);
       }},
      {"the commentary", [folder] { SaveCommentary(folder + "/old.ato", {"A new commentary"}); }},
  };
}

}  // namespace orv::test
