#include "io/trajectory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cfenv>
#include <charconv>
#include <cstdio>

namespace orv {

namespace {

constexpr const char* FrameProperties = "Properties=species:S:1:pos:R:3:velo:R:3";
constexpr std::size_t FlushSize = 1 << 16;

int PresentCount(const GlobalState& state) {
  int count = 0;
  for (int j = 1; j <= state.TaonCount; ++j) count += state.TaonPresent[j] != 0;
  return count;
}

void AppendNumber(std::string& text, Extended v) {
  text += ' ';
  text += FormatTrajectoryNumber(v);
}

// A name beside path that no other file has yet, opened for writing only.
int CreateTemp(const std::string& path, std::string& temp_path) {
  for (int attempt = 0;; ++attempt) {
    temp_path = path + "." + std::to_string(getpid()) + "-" + std::to_string(attempt) + ".tmp";
    const int fd = open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST || attempt >= 100) return fd;
  }
}

}  // namespace

std::string FormatTrajectoryNumber(Extended v) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, v, std::chars_format::scientific,
                                    TrajectoryDigits - 1);
  return std::string(text, result.ptr);
}

std::string TrajectoryFrame(const GlobalState& state) {
  // Writing a frame between two steps must not leave exception flags behind
  // (dt may be a NaN or infinity from a file) for the next step to find.
  std::fexcept_t flags;
  std::fegetexceptflag(&flags, FE_ALL_EXCEPT);
  std::string text = std::to_string(PresentCount(state)) + '\n';
  const Extended time = static_cast<Extended>(state.StepCount) * state.RunParameters.dt;
  text += FrameProperties;
  text += " Time=" + FormatTrajectoryNumber(time);
  text += " Step=" + std::to_string(state.StepCount) + " pbc=\"F F F\"\n";
  for (int j = 1; j <= state.TaonCount; ++j) {
    if (state.TaonPresent[j] == 0) continue;
    text += 'G';
    text += static_cast<char>('0' + GroupOf(j, state.TaonCount));
    AppendNumber(text, state.TaonX[j]);
    AppendNumber(text, state.TaonY[j]);
    AppendNumber(text, state.TaonZ[j]);
    AppendNumber(text, state.TaonUX[j]);
    AppendNumber(text, state.TaonUY[j]);
    AppendNumber(text, state.TaonUZ[j]);
    text += '\n';
  }
  std::fesetexceptflag(&flags, FE_ALL_EXCEPT);
  return text;
}

TrajectoryWriter::TrajectoryWriter(std::string path) : path_(std::move(path)) {
  // A directory of that name could never be replaced by the file; say so now
  // rather than after a long run.
  struct stat info;
  if (stat(path_.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    throw InOutError::FromErrno(EISDIR, path_);
  }
  fd_ = CreateTemp(path_, temp_path_);
  if (fd_ < 0) throw InOutError::FromErrno(errno, path_);
}

TrajectoryWriter::~TrajectoryWriter() {
  Discard();
}

void TrajectoryWriter::WriteFrame(const GlobalState& state) {
  buffer_ += TrajectoryFrame(state);
  last_step_ = state.StepCount;
  ++frames_;
  if (buffer_.size() >= FlushSize) Flush();
}

void TrajectoryWriter::Flush() {
  std::size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t n = write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw InOutError::FromErrno(errno, path_);
    done += static_cast<std::size_t>(n);
  }
  buffer_.clear();
}

void TrajectoryWriter::Commit() {
  Flush();
  if (fsync(fd_) != 0) throw InOutError::FromErrno(errno, path_);
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) {
    const int err = errno;
    Discard();
    throw InOutError::FromErrno(err, path_);
  }
  if (std::rename(temp_path_.c_str(), path_.c_str()) != 0) {
    const int err = errno;
    Discard();
    throw InOutError::FromErrno(err, path_);
  }
  temp_path_.clear();
}

void TrajectoryWriter::Discard() noexcept {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temp_path_.empty()) unlink(temp_path_.c_str());
  temp_path_.clear();
}

}  // namespace orv
