// 80-bit extended reals and the floating-point flags that tell when their
// arithmetic failed (the error types are in errors.h).
//
// Every real of the program is a long double, which on x86-64 GCC is the x87
// double-extended format: 64-bit significand with an explicit integer bit,
// 15-bit exponent, sign. Ten bytes of a file are copied into and out of it with
// memcpy, never through arithmetic, so every payload survives unchanged.
#pragma once

#include <cfenv>
#include <cstdint>
#include <cstring>
#include <limits>

#include "core/errors.h"

namespace orv {

using Extended = long double;

static_assert(std::numeric_limits<Extended>::digits == 64,
              "Extended must be the x87 80-bit format (64-bit significand)");
static_assert(std::numeric_limits<Extended>::max_exponent == 16384);

inline constexpr int ExtendedBytes = 10;

// True when a and b hold the same ten bytes (a NaN equals itself, 0 and -0
// differ).
inline bool SameBits(Extended a, Extended b) {
  return std::memcmp(&a, &b, ExtendedBytes) == 0;
}

// An extended real in its ten bytes alone, without the six bytes of padding
// that a long double fills in memory: three of them fit in 32 bytes.
struct PackedExtended {
  uint8_t bytes[ExtendedBytes];
};

// The x87's own 80-bit load and store between a register and the ten bytes,
// which change no bit and raise no flag (a memcpy would pass them through the
// stack, and a load of ten bytes stored in two pieces waits for both).
inline Extended Unpack(const PackedExtended& p) {
  Extended v;
  asm("fldt %1" : "=t"(v) : "m"(p));
  return v;
}
inline void Pack(PackedExtended& p, Extended v) {
  asm("fstpt %0" : "=m"(p) : "t"(v) : "st");
}

// The ten bytes at p (least significant first) as an extended real.
Extended LoadExtended(const uint8_t* p);
// The ten bytes of v into p.
void StoreExtended(Extended v, uint8_t* p);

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

}  // namespace orv
