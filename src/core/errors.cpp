#include "core/errors.h"

#include <cerrno>
#include <cstring>

namespace orv {

const char* FloatError::MessageOf(Kind kind) {
  switch (kind) {
    case Kind::DivisionByZero:
      return "Floating point division by zero";
    case Kind::InvalidOperation:
      return "Invalid floating point operation";
    case Kind::Overflow:
      return "Floating point overflow";
  }
  return "Invalid floating point operation";
}

FloatError::FloatError(Kind kind) : std::runtime_error(MessageOf(kind)), kind_(kind) {}

namespace {
const char* InOutMessage(InOutError::Kind kind) {
  switch (kind) {
    case InOutError::Kind::FileNotFound:
      return "File not found";
    case InOutError::Kind::AccessDenied:
      return "File access denied";
    case InOutError::Kind::ReadBeyondEnd:
      return "Read beyond end of file";
    case InOutError::Kind::DiskFull:
      return "Disk full";
    case InOutError::Kind::Other:
      break;
  }
  return "I/O error";
}

std::string InOutText(InOutError::Kind kind, const std::string& reason) {
  std::string text = InOutMessage(kind);
  if (kind == InOutError::Kind::Other && !reason.empty()) text += ": " + reason;
  return text;
}
}  // namespace

InOutError::InOutError(Kind kind, std::string path, const std::string& reason)
    : std::runtime_error(InOutText(kind, reason)), kind_(kind), path_(std::move(path)) {}

InOutError InOutError::FromErrno(int err, const std::string& path) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      return InOutError(Kind::FileNotFound, path);
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return InOutError(Kind::AccessDenied, path);
    case ENOSPC:
    case EDQUOT:
      return InOutError(Kind::DiskFull, path);
    default:
      return InOutError(Kind::Other, path, std::strerror(err));
  }
}

namespace {
std::string ConvertText(ConvertError::Kind kind, const std::string& text) {
  const char* what = kind == ConvertError::Kind::Float ? "floating point" : "integer";
  return "'" + text + "' is not a valid " + what + " value";
}
}  // namespace

ConvertError::ConvertError(Kind kind, const std::string& text)
    : std::runtime_error(ConvertText(kind, text)), kind_(kind) {}

}  // namespace orv
