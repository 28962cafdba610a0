// 80-bit extended reals and the errors that the core raises.
//
// Every real of the program is a long double, which on x86-64 GCC is the x87
// double-extended format: 64-bit significand with an explicit integer bit,
// 15-bit exponent, sign. Ten bytes of a file are copied into and out of it with
// memcpy, never through arithmetic, so every payload survives unchanged.
#pragma once

#include <cfenv>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

namespace orv {

using Extended = long double;

static_assert(std::numeric_limits<Extended>::digits == 64,
              "Extended must be the x87 80-bit format (64-bit significand)");
static_assert(std::numeric_limits<Extended>::max_exponent == 16384);

inline constexpr int ExtendedBytes = 10;

// The ten bytes at p (least significant first) as an extended real.
Extended LoadExtended(const uint8_t* p);
// The ten bytes of v into p.
void StoreExtended(Extended v, uint8_t* p);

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

// Clears the floating-point exception flags that count as errors; call before
// an evaluation.
void ClearFloatFlags();
// Throws FloatError when a flag that counts as an error is raised. Underflow
// and inexact never count. When several are up, division by zero and overflow
// are reported before the invalid operation that they usually cause.
void CheckFloatFlags();
// The error that the raised flags stand for, or false when none is raised.
bool RaisedFloatError(FloatError::Kind& kind);

// Restores the caller's floating-point exception flags when it goes out of
// scope, for work that must never fail nor leave a flag for a later check
// (painting, reading a number's text).
class KeepFloatFlags {
 public:
  KeepFloatFlags() { std::fegetexceptflag(&saved_, FE_ALL_EXCEPT); }
  ~KeepFloatFlags() { std::fesetexceptflag(&saved_, FE_ALL_EXCEPT); }
  KeepFloatFlags(const KeepFloatFlags&) = delete;
  KeepFloatFlags& operator=(const KeepFloatFlags&) = delete;

 private:
  std::fexcept_t saved_;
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
