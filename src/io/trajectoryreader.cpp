#include "io/trajectoryreader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <utility>

#include "core/printable.h"
#include "io/files.h"

namespace orv {

namespace {

// What is wrong with the text of a frame, before the line number is known
// to the reader that reports it.
struct FrameError {
  std::string what;
  bool fileEnds = false;  // the file ended inside the frame
};

constexpr std::size_t ChunkBytes = std::size_t{1} << 16;
constexpr std::size_t MaxLineBytes = std::size_t{16} << 20;
constexpr long MaxRows = 10'000'000;

// Where the columns a frame is read for stand, counted in fields of a row.
struct Columns {
  std::size_t total = 0;
  int species = -1, pos = -1, velo = -1, id = -1;
};

std::vector<std::string_view> Words(std::string_view text, char separator) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == separator || (separator == ' ' && text[i] == '\t')) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && text[end] != separator && !(separator == ' ' && text[end] == '\t'))
      ++end;
    words.push_back(text.substr(i, end - i));
    i = end;
  }
  return words;
}

std::optional<int64_t> Integer(std::string_view text) {
  int64_t v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

// The key=value pairs of a comment line; a value may be quoted ("a b c").
// Words without '=' are passed over.
std::vector<std::pair<std::string_view, std::string_view>> KeyValues(std::string_view line) {
  std::vector<std::pair<std::string_view, std::string_view>> pairs;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < line.size() && line[i] != '=' && line[i] != ' ' && line[i] != '\t') ++i;
    if (i >= line.size() || line[i] != '=') continue;
    const std::string_view key = line.substr(start, i - start);
    ++i;
    std::size_t end = i;
    if (i < line.size() && line[i] == '"') {
      end = line.find('"', i + 1);
      if (end == std::string_view::npos)
        throw FrameError{"a quote of the comment line is not closed"};
      pairs.emplace_back(key, line.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    pairs.emplace_back(key, line.substr(i, end - i));
    i = end;
  }
  return pairs;
}

// A column of the name wanted must be of the type and width the program
// writes it with.
void Place(int& column, std::size_t at, std::string_view type, int64_t count, std::string_view name,
           std::string_view wantType, int64_t wantCount) {
  // A second column of one name leaves no telling which one is meant.
  if (column >= 0) throw FrameError{"Properties names the column " + std::string(name) + " twice"};
  if (type != wantType || count != wantCount) {
    throw FrameError{"the column " + std::string(name) + " is not " + std::string(wantType) + ":" +
                     std::to_string(wantCount)};
  }
  column = static_cast<int>(at);
}

Columns ColumnsOf(std::string_view properties) {
  const auto parts = Words(properties, ':');
  if (parts.empty() || parts.size() % 3 != 0) {
    throw FrameError{"Properties is not a list of name:type:columns"};
  }
  Columns c;
  for (std::size_t k = 0; k < parts.size(); k += 3) {
    const std::string_view name = parts[k], type = parts[k + 1];
    const auto count = Integer(parts[k + 2]);
    if (!count || *count < 1 || *count > 1000) {
      throw FrameError{"Properties gives " + std::string(name) + " no column count"};
    }
    if (name == "species") Place(c.species, c.total, type, *count, name, "S", 1);
    if (name == "pos") Place(c.pos, c.total, type, *count, name, "R", 3);
    if (name == "velo") Place(c.velo, c.total, type, *count, name, "R", 3);
    if (name == "id") Place(c.id, c.total, type, *count, name, "I", 1);
    c.total += static_cast<std::size_t>(*count);
  }
  if (c.pos < 0) throw FrameError{"the frame has no pos column"};
  if (c.velo < 0) throw FrameError{"the frame has no velo column"};
  return c;
}

Extended Number(std::string_view text) {
  const auto v = ParseTrajectoryNumber(text);
  if (!v) throw FrameError{"'" + std::string(text) + "' is not a number"};
  return *v;
}

TRunParameters ParametersOf(std::string_view text) {
  const auto words = Words(text, ' ');
  if (words.size() != static_cast<std::size_t>(TRunParameters::Count)) {
    throw FrameError{"Parameters holds " + std::to_string(words.size()) + " numbers, not 19"};
  }
  TRunParameters p;
  for (int k = 0; k < TRunParameters::Count; ++k) p[k] = Number(words[static_cast<std::size_t>(k)]);
  return p;
}

// The comment line: the columns, and the step, time and parameters found.
Columns ReadComment(std::string_view line, TrajectoryFrameData& frame) {
  std::string_view properties = "species:S:1:pos:R:3";  // extended XYZ's default
  for (const auto& [key, value] : KeyValues(line)) {
    if (key == "Properties") properties = value;
    if (key == "Time") frame.time = Number(value);
    if (key == "Parameters") frame.parameters = ParametersOf(value);
    if (key == "Step") {
      const auto step = Integer(value);
      if (!step || *step < INT32_MIN || *step > INT32_MAX) {
        throw FrameError{"Step '" + std::string(value) + "' is not a step number"};
      }
      frame.step = static_cast<int32_t>(*step);
    }
  }
  return ColumnsOf(properties);
}

TrajectoryRow ReadRow(std::string_view line, const Columns& c) {
  const auto fields = Words(line, ' ');
  if (fields.size() != c.total) {
    throw FrameError{std::to_string(fields.size()) + " columns where Properties names " +
                     std::to_string(c.total)};
  }
  TrajectoryRow row;
  if (c.species >= 0) {
    row.species = fields[static_cast<std::size_t>(c.species)];
    // Species are names, text that a reader can show and compare.
    if (!IsUtf8(row.species))
      throw FrameError{"the species '" + row.species + "' is not UTF-8 text"};
  }
  if (c.id >= 0) {
    const std::string_view text = fields[static_cast<std::size_t>(c.id)];
    const auto slot = Integer(text);
    if (!slot || *slot < 1 || *slot > MaxTaons) {
      throw FrameError{"'" + std::string(text) + "' is not a slot number 1..100"};
    }
    row.slot = static_cast<int32_t>(*slot);
  }
  for (std::size_t k = 0; k < 3; ++k) {
    row.position[k] = Number(fields[static_cast<std::size_t>(c.pos) + k]);
    row.velocity[k] = Number(fields[static_cast<std::size_t>(c.velo) + k]);
  }
  return row;
}

bool Digits(std::string_view text, std::size_t& i) {
  const std::size_t start = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  return i > start;
}

// A sign, then "inf", "nan" or digits with an optional fraction and
// exponent: what a frame writes, and no hexadecimal, blank or NaN payload.
bool DecimalSyntax(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const std::string_view rest = text.substr(i);
  if (rest == "inf" || rest == "nan") return true;
  bool digits = Digits(text, i);
  if (i < text.size() && text[i] == '.') {
    ++i;
    digits = Digits(text, i) || digits;
  }
  if (!digits) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (!Digits(text, i)) return false;
  }
  return i == text.size();
}

bool Blank(std::string_view line) {
  return std::all_of(line.begin(), line.end(), [](char ch) { return ch == ' ' || ch == '\t'; });
}

}  // namespace

std::optional<Extended> ParseTrajectoryNumber(std::string_view text) {
  if (!DecimalSyntax(text)) return std::nullopt;
  // strtold rounds to the nearest value, denormals included (which
  // from_chars refuses as out of range); the C locale reads the full stop.
  static const locale_t c = ::newlocale(LC_ALL_MASK, "C", nullptr);
  const KeepFloatFlags keep;  // no flag of an overflow or underflow left behind
  const std::string copy(text);
  char* end = nullptr;
  const Extended v = ::strtold_l(copy.c_str(), &end, c);
  if (end != copy.c_str() + copy.size()) return std::nullopt;
  return v;
}

TrajectoryReader::TrajectoryReader(std::string path) : path_(std::move(path)) {
  // Not blocking on a FIFO, and nothing but a regular file is read.
  fd_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) throw OpenError(errno, path_);
  struct stat st {};
  int err = 0;
  if (::fstat(fd_, &st) != 0) {
    err = errno;
  } else if (S_ISDIR(st.st_mode)) {
    err = EISDIR;
  } else if (!S_ISREG(st.st_mode)) {
    err = NotRegularFile;
  }
  if (err != 0) {
    ::close(fd_);
    fd_ = -1;
    throw OpenError(err, path_);
  }
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
}

TrajectoryReader::~TrajectoryReader() {
  if (fd_ >= 0) ::close(fd_);
}

void TrajectoryReader::Fail(const std::string& what) const {
  // The text quoted from the file may hold anything, an escape sequence too.
  throw InOutError(InOutError::Kind::Other, path_,
                   "line " + std::to_string(line_) + ": " + PrintableText(what, true));
}

// A line of the frame being read; a missing one means the file ends inside
// the frame.
void TrajectoryReader::FrameLine(std::string& line, const std::string& missing) {
  if (!ReadLine(line)) throw FrameError{missing, true};
}

bool TrajectoryReader::ReadLine(std::string& line) {
  for (;;) {
    const std::size_t newline = buffer_.find('\n', at_);
    if (newline != std::string::npos || end_) {
      if (newline == std::string::npos && at_ >= buffer_.size()) return false;
      const std::size_t stop = newline == std::string::npos ? buffer_.size() : newline;
      line.assign(buffer_, at_, stop - at_);
      unended_ = newline == std::string::npos;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      at_ = newline == std::string::npos ? buffer_.size() : newline + 1;
      ++line_;
      return true;
    }
    buffer_.erase(0, at_);
    at_ = 0;
    if (buffer_.size() > MaxLineBytes) {
      ++line_;
      Fail("a line longer than 16 MiB");
    }
    char chunk[ChunkBytes];
    const ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw InOutError::FromErrno(errno, path_);
    if (n == 0) end_ = true;
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

bool TrajectoryReader::Next(TrajectoryFrameData& frame) {
  frame = TrajectoryFrameData{};
  std::string line;
  do {
    if (!ReadLine(line)) return false;
  } while (Blank(line));
  const long start = line_;
  try {
    const auto words = Words(line, ' ');
    const auto count = words.size() == 1 ? Integer(words[0]) : std::nullopt;
    if (!count || *count < 0 || *count > MaxRows) {
      throw FrameError{"'" + line + "' is not the count of a frame's rows"};
    }
    FrameLine(line, "the frame ends before its comment line");
    const Columns columns = ReadComment(line, frame);
    frame.rows.reserve(static_cast<std::size_t>(std::min<int64_t>(*count, MaxTaons)));
    for (int64_t r = 0; r < *count; ++r) {
      FrameLine(line, "the frame ends after " + std::to_string(r) + " of its " +
                          std::to_string(*count) + " rows");
      frame.rows.push_back(ReadRow(line, columns));
    }
  } catch (const FrameError& e) {
    // A frame the file ends inside of (a missing line, or a last line without
    // its line end that does not read: every frame written ends with one) is
    // cut short, not damaged.
    if (!e.fileEnds && !unended_) Fail(e.what);
    // What a killed writer leaves: the frames before are whole, and this one
    // is told, not read.
    cutShort_ = "line " + std::to_string(start) + ": the last frame is cut short (" +
                PrintableText(e.what, true) + ")";
    frame = TrajectoryFrameData{};
    return false;
  }
  return true;
}

}  // namespace orv
