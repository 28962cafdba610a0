#include "io/growingfile.h"

#include <unistd.h>

#include <cerrno>

#include "core/errors.h"

namespace orv {

GrowingFile::GrowingFile(std::string path) : path_(std::move(path)), file_(path_) {}

void GrowingFile::Append(std::string_view piece) {
  if (!open_) throw InOutError(InOutError::Kind::Other, path_, "the file was closed");
  const int fd = file_.fd();
  std::size_t done = 0;
  while (done < piece.size()) {
    const ssize_t n = ::write(fd, piece.data() + done, piece.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      // Should this fail too, the write's error is still the one to report.
      [[maybe_unused]] const int kept = ::ftruncate(fd, written_);
      open_ = false;
      try {
        file_.Close();
      } catch (const InOutError&) {
        // The write's error is the one to report.
      }
      throw InOutError::FromErrno(err, path_);
    }
    done += static_cast<std::size_t>(n);
  }
  written_ += static_cast<off_t>(piece.size());
}

void GrowingFile::Close() {
  if (!open_) return;
  open_ = false;
  file_.Close();
}

}  // namespace orv
