// The natural exponential and logarithm of extended reals, correctly rounded:
// the exact value rounded once to the nearest extended real (ties to even),
// subnormal results included.
//
// They are computed in integer arithmetic, without the x87's transcendental
// instructions (f2xm1, fyl2x, fyl2xp1), whose last bits differ between
// processor makers: so every x86-64 processor gives the same bits, and any
// independent check with a multiple-precision library can reproduce them.
//
// The floating-point flags that the law reads are raised as the exact result
// asks, and no other error flag:
//   CorrectLog: ±0 gives -inf and raises division by zero; a negative number
//     (-inf included) or an unsupported encoding gives a NaN and raises
//     invalid; +inf gives +inf; a quiet NaN passes, a signalling one is
//     quieted and raises invalid.
//   CorrectExp: a result beyond the largest finite value gives +inf and raises
//     overflow; a result below the smallest denormal gives +0; -inf gives +0,
//     +inf gives +inf; NaNs as for CorrectLog. Underflow and inexact may be
//     raised; the law never counts them.
#pragma once

#include "core/extended.h"

namespace orv {

Extended CorrectExp(Extended x);
Extended CorrectLog(Extended x);

// The same of four arguments x[0..3] into y[0..3] (y may be x), their bits
// read and written in memory, the four side by side. core/math/fast.h has
// the inline forms of all four.
void CorrectExp4(const Extended* x, Extended* y);
void CorrectLog4(const Extended* x, Extended* y);

}  // namespace orv
