#include "io/trajectory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cfenv>
#include <charconv>
#include <cstdio>

#include "io/files.h"

namespace orv {

namespace {

int PresentCount(const GlobalState& state) {
  int count = 0;
  for (int j = 1; j <= state.TaonCount; ++j) count += state.TaonPresent[j] != 0;
  return count;
}

void AppendNumber(std::string& text, Extended v) {
  text += ' ';
  text += FormatTrajectoryNumber(v);
}

}  // namespace

std::string FormatTrajectoryNumber(Extended v) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, v, std::chars_format::scientific,
                                    TrajectoryDigits - 1);
  return std::string(text, result.ptr);
}

std::string TrajectoryFrame(const GlobalState& state, const TrajectorySpecies& species) {
  // Writing a frame between two steps must not leave exception flags behind
  // (dt may be a NaN or infinity from a file) for the next step to find.
  std::fexcept_t flags;
  std::fegetexceptflag(&flags, FE_ALL_EXCEPT);
  std::string text = std::to_string(PresentCount(state)) + '\n';
  const Extended time = static_cast<Extended>(state.StepCount) * state.RunParameters.dt;
  text += std::string("Properties=") + TrajectoryProperties;
  text += " Time=" + FormatTrajectoryNumber(time);
  text += " Step=" + std::to_string(state.StepCount) + " Parameters=\"";
  for (int k = 0; k < TRunParameters::Count; ++k) {
    if (k > 0) text += ' ';
    text += FormatTrajectoryNumber(state.RunParameters[k]);
  }
  text += "\" pbc=\"F F F\"\n";
  for (int j = 1; j <= state.TaonCount; ++j) {
    if (state.TaonPresent[j] == 0) continue;
    text += species[static_cast<std::size_t>(GroupOf(j, state.TaonCount) - 1)];
    const Extended velocity[3] = {state.TaonUX[j], state.TaonUY[j], state.TaonUZ[j]};
    for (const Extended v : {state.TaonX[j], state.TaonY[j], state.TaonZ[j]}) AppendNumber(text, v);
    for (const Extended v : velocity) AppendNumber(text, v);
    text += ' ' + std::to_string(j) + " 1";
    for (const Extended v : velocity) AppendNumber(text, v);
    text += '\n';
  }
  std::fesetexceptflag(&flags, FE_ALL_EXCEPT);
  return text;
}

TrajectoryWriter::TrajectoryWriter(std::string path, TrajectorySpecies species)
    : path_(std::move(path)), species_(std::move(species)) {
  const std::string target = CheckWritableTarget(path_);
  // Not emptied on opening: only once it shows to be a regular file. Without
  // blocking, should a FIFO have taken its place since the check.
  fd_ = open(target.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd_ < 0) throw InOutError::FromErrno(errno, path_);
  struct stat info {};
  int err = 0;
  if (fstat(fd_, &info) != 0) {
    err = errno;
  } else if (!S_ISREG(info.st_mode)) {
    err = NotRegularFile;
  } else if (ftruncate(fd_, 0) != 0) {
    err = errno;
  }
  if (err != 0) {
    close(fd_);
    fd_ = -1;
    throw OpenError(err, path_);
  }
  fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
}

TrajectoryWriter::~TrajectoryWriter() {
  if (fd_ >= 0) close(fd_);
}

void TrajectoryWriter::WriteFrame(const GlobalState& state) {
  if (fd_ < 0) throw InOutError(InOutError::Kind::Other, path_, "the recording has ended");
  const std::string frame = TrajectoryFrame(state, species_);
  std::size_t done = 0;
  while (done < frame.size()) {
    const ssize_t n = write(fd_, frame.data() + done, frame.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // The file keeps the whole frames before this one.
      const int err = errno;
      // Should this fail too, the write's error is still the one to report.
      [[maybe_unused]] const int kept = ftruncate(fd_, written_);
      close(fd_);
      fd_ = -1;
      throw InOutError::FromErrno(err, path_);
    }
    done += static_cast<std::size_t>(n);
  }
  written_ += static_cast<off_t>(frame.size());
  last_step_ = state.StepCount;
  ++frames_;
}

void TrajectoryWriter::Close() {
  if (fd_ < 0) return;
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) throw InOutError::FromErrno(errno, path_);
}

}  // namespace orv
