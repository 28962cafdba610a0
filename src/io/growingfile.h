// A file written as it grows (a trajectory, an energy log), so that a viewer
// can follow a long run and a process that dies loses nothing it wrote.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "io/files.h"

namespace orv {

// Starts as a new, empty file that is not yet in place (NewFile: the former
// file is untouched until PutInPlace, and a GrowingFile destroyed before
// that leaves nothing behind), so that its first pieces can be written before
// anything is replaced. PutInPlace then puts it in place by name (links
// followed, the former file replaced and never emptied). It takes pieces one
// write each, before and after. A piece that cannot be written whole is
// taken back, so the file ends with the piece before it, and InOutError
// naming the file the caller gave is thrown; nothing more is written
// afterwards.
class GrowingFile {
 public:
  explicit GrowingFile(std::string path);
  GrowingFile(const GrowingFile&) = delete;
  GrowingFile& operator=(const GrowingFile&) = delete;

  void Append(std::string_view piece);
  // Throws InOutError, leaving the former file as it was.
  PlacedFile PutInPlace() { return file_.PutInPlace(); }
  // Closes the file, reporting a failure of the close; nothing more is
  // written afterwards.
  void Close();

 private:
  std::string path_;
  NewFile file_;
  bool open_ = true;
  off_t written_ = 0;  // bytes of the whole pieces in the file
};

}  // namespace orv
