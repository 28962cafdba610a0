// The results that raise a floating-point flag, each made by one x87
// operation on a volatile operand, so that the compiler can neither fold it
// nor move it, and the flag is exactly the one the operation raises.
#pragma once

#include <limits>

#include "core/extended.h"

namespace orv::math {

// A quiet NaN passes; a signalling NaN is quieted and an unsupported encoding
// becomes the default NaN, both raising invalid.
inline Extended PassNan(Extended x) {
  volatile Extended v = x;
  return v + v;
}

// The default NaN, raising invalid.
inline Extended InvalidResult() {
  volatile Extended zero = 0;
  return zero / zero;
}

// -inf, raising division by zero.
inline Extended MinusInfinityByZero() {
  volatile Extended zero = 0;
  return -1 / zero;
}

// +inf, raising overflow (and inexact).
inline Extended OverflowResult() {
  volatile Extended big = std::numeric_limits<Extended>::max();
  return big * 2;
}

// +0 from a result below half the smallest denormal (raising underflow and
// inexact, which never count).
inline Extended UnderflowResult() {
  volatile Extended tiny = std::numeric_limits<Extended>::denorm_min();
  return tiny / 4;
}

// 1 + x, rounded by the x87: for |x| < 2^-65 it is 1, as e^x rounds.
inline Extended OnePlus(Extended x) {
  volatile Extended v = x;
  return 1 + v;
}

}  // namespace orv::math
