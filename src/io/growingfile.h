// A file written as it grows (a trajectory, an energy log), so that a viewer
// can follow a long run and a process that dies loses nothing it wrote.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace orv {

// Starts as a new, empty file put in place by name (CreateFileInPlace: the
// former file is replaced, never emptied, and links are followed), then takes
// pieces one write each. A piece that cannot be written whole is taken back,
// so the file ends with the piece before it, and InOutError naming the file
// the caller gave is thrown; nothing more is written afterwards.
class GrowingFile {
 public:
  explicit GrowingFile(std::string path);
  ~GrowingFile();
  GrowingFile(const GrowingFile&) = delete;
  GrowingFile& operator=(const GrowingFile&) = delete;

  void Append(std::string_view piece);
  // Closes the file, reporting a failure of the close; nothing more is
  // written afterwards.
  void Close();

 private:
  std::string path_;
  int fd_ = -1;
  off_t written_ = 0;  // bytes of the whole pieces in the file
};

}  // namespace orv
