// The errors that the core raises, each with the message the user sees: a
// floating-point failure, an input/output failure, a text that is no number.
#pragma once

#include <stdexcept>
#include <string>

namespace orv {

// A floating-point failure: division by zero, invalid operation or overflow.
class FloatError : public std::runtime_error {
 public:
  enum class Kind { DivisionByZero, InvalidOperation, Overflow };
  explicit FloatError(Kind kind);
  Kind kind() const { return kind_; }
  static const char* MessageOf(Kind kind);

 private:
  Kind kind_;
};

// An input/output failure, with the message the user sees.
class InOutError : public std::runtime_error {
 public:
  enum class Kind { FileNotFound, AccessDenied, ReadBeyondEnd, DiskFull, Other };
  InOutError(Kind kind, std::string path, const std::string& reason = {});
  Kind kind() const { return kind_; }
  const std::string& path() const { return path_; }

  // The error for a failed system call on path, from errno's value.
  static InOutError FromErrno(int err, const std::string& path);

 private:
  Kind kind_;
  std::string path_;
};

// A text that is no number.
class ConvertError : public std::runtime_error {
 public:
  enum class Kind { Float, Integer };
  ConvertError(Kind kind, const std::string& text);
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

}  // namespace orv
