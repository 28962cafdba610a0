#include "io/growingfile.h"

#include <unistd.h>

#include <cerrno>

#include "core/errors.h"
#include "io/files.h"

namespace orv {

GrowingFile::GrowingFile(std::string path) : path_(std::move(path)) {
  fd_ = CreateFileInPlace(path_);
}

GrowingFile::~GrowingFile() {
  if (fd_ >= 0) ::close(fd_);
}

void GrowingFile::Append(std::string_view piece) {
  if (fd_ < 0) throw InOutError(InOutError::Kind::Other, path_, "the file was closed");
  std::size_t done = 0;
  while (done < piece.size()) {
    const ssize_t n = ::write(fd_, piece.data() + done, piece.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      // Should this fail too, the write's error is still the one to report.
      [[maybe_unused]] const int kept = ::ftruncate(fd_, written_);
      ::close(fd_);
      fd_ = -1;
      throw InOutError::FromErrno(err, path_);
    }
    done += static_cast<std::size_t>(n);
  }
  written_ += static_cast<off_t>(piece.size());
}

void GrowingFile::Close() {
  if (fd_ < 0) return;
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) throw InOutError::FromErrno(errno, path_);
}

}  // namespace orv
