// The long double exponential and logarithm that the fast evaluator calls.
//
// The C library's expl and logl are wrappers around kernels: they add errno
// and overflow handling for callers that read errno. The law reads only the
// floating-point flags, so the kernels alone would do, and glibc still exports
// them as versioned compatibility symbols. They are looked up once per
// process and chosen only when, on a table of arguments, they stand in for
// expl and logl at every row (see StandsInAt); otherwise expl and logl stay.
#pragma once

#include <cmath>
#include <optional>
#include <span>

#include "core/extended.h"
#include "core/lawmath.h"

namespace orv {

using UnaryRoutine = Extended (*)(Extended);

struct MathRoutines {
  UnaryRoutine exp = nullptr;
  UnaryRoutine log = nullptr;
  // log is X87Log: callers inline it (see LawLog) instead of calling log.
  bool inlineLog = false;
  // exp is X87Exp: callers inline it (see LawExp) instead of calling exp.
  bool inlineExp = false;
  // The routines called (those not inlined) are the C library's kernels.
  bool kernels = false;
  // exp and log are CorrectExp and CorrectLog: callers call them directly.
  bool correct = false;
};

// Where X87Log takes fyl2xp1: |x - 1| below this. fyl2xp1 is defined for
// |x - 1| < 1 - 1/sqrt(2) = 0.2928..., and the kernel takes it below 0.29.
inline constexpr Extended X87LogNearOne = 0.29L;

// ln x with the x87's own instructions, the arithmetic of the C library's
// logl kernel: ln 2 * log2(x) by fyl2x, and next to 1, where x - 1 is exact,
// ln 2 * log2(1 + (x - 1)) by fyl2xp1, which keeps the digits that x loses
// there. Chosen only when it passes the same check as the kernels.
inline Extended X87Log(Extended x) {
  Extended ln2;
  asm("fldln2" : "=t"(ln2));
  Extended r;
  const Extended d = x - 1;
  if (std::isless(d < 0 ? -d : d, X87LogNearOne)) {
    asm("fyl2xp1" : "=t"(r) : "0"(d), "u"(ln2) : "st(1)");
  } else {
    asm("fyl2x" : "=t"(r) : "0"(x), "u"(ln2) : "st(1)");
  }
  return r;
}

// X87Log as a routine, for the check and for callers that take routines.
Extended X87LogRoutine(Extended x);

// e^x from 2^(x log2 e) with the x87's own instructions, the arithmetic of
// the C library's expl kernel for 2^-67 <= |x| < 2^15, where x log2 e is
// split as n + f with n = round(x log2 e) and f in [-1/2, 1/2] found with
// more digits than one product holds: log2 e = HighLog2E + LowLog2E, where
// HighLog2E has 16 significant bits, so that xi * HighLog2E is exact for the
// integer xi = round(x), and
//   f = (xi * HighLog2E - n) + HighLog2E * (x - xi) + LowLog2E * x.
// Then 2^f = f2xm1(f) + 1 and e^x = fscale(2^f, n). Below 2^-67 the result
// is 1 + x; from 2^15 on (where it is 0 or an overflow), at infinities and
// NaNs, expl itself answers. The rounding of x log2 e to n takes the current
// rounding mode, which this program never changes from round-to-nearest (the
// kernel sets round-to-nearest for it). Chosen only when it passes the same
// check as the kernels.
inline Extended X87Exp(Extended x) {
  constexpr Extended Log2E = 0xb.8aa3b295c17f0bcp-3L;  // what fldl2e loads
  constexpr Extended HighLog2E = 0xb.8aap-3L;
  constexpr Extended LowLog2E = 0xe.ca5705fc2eefa2p-21L;
  constexpr Extended Tiny = 0x1p-67L, Large = 0x1p15L;
  const Extended ax = x < 0 ? -x : x;
  if (!std::isless(ax, Large)) return expl(x);
  if (ax < Tiny) return 1 + x;
  Extended n, xi;
  asm("frndint" : "=t"(n) : "0"(Log2E * x));
  asm("frndint" : "=t"(xi) : "0"(x));
  const Extended f = ((xi * HighLog2E - n) + HighLog2E * (x - xi)) + LowLog2E * x;
  Extended p;
  asm("f2xm1" : "=t"(p) : "0"(f));
  Extended r;
  asm("fscale" : "=t"(r) : "0"(p + 1), "u"(n));
  return r;
}

// X87Exp as a routine, for the check and for callers that take routines.
Extended X87ExpRoutine(Extended x);

// ln x with the routines m, inlined where m allows it.
inline Extended LawLog(const MathRoutines& m, Extended x) {
  return m.inlineLog ? X87Log(x) : m.log(x);
}

// e^x with the routines m, inlined where m allows it.
inline Extended LawExp(const MathRoutines& m, Extended x) {
  return m.inlineExp ? X87Exp(x) : m.exp(x);
}

// expl and logl.
const MathRoutines& LibraryRoutines();
// CorrectExp and CorrectLog (core/math/exp_log.h).
const MathRoutines& CorrectRoutines();
// The kernels behind them, unchecked; none where the C library lacks them.
std::optional<MathRoutines> WrapperFreeRoutines();

// True when `fast` may replace `plain` at x. Where plain raises an error flag
// (division by zero, invalid operation, overflow) fast must raise one too: the
// evaluation fails and its numbers are dropped. Elsewhere fast must give the
// same bits and raise no error flag, except at a NaN, where the kernel's
// invalid operation is allowed: it costs no bit, since the evaluation that
// meets it fails and the plain law, which calls expl and logl, decides.
// The caller's flags are kept.
bool StandsInAt(UnaryRoutine plain, UnaryRoutine fast, Extended x);

// The arguments checked before the kernels are chosen: ordinary, tiny, huge,
// near 1, at the edges of overflow and underflow, NaN and infinities.
std::span<const Extended> ExpCheckArguments();
std::span<const Extended> LogCheckArguments();

// True when fast stands in for plain at every argument of both tables.
bool StandsInOnTables(const MathRoutines& plain, const MathRoutines& fast);

// The routines of the fast evaluator: the kernels when they passed the
// tables, else expl and logl, and X87Log and X87Exp in place of the
// logarithm and the exponential, each when it passed them too. Chosen on the
// first call, once per process.
const MathRoutines& LawRoutines();
// The routines of the fast evaluator for the chosen math: CorrectRoutines()
// or LawRoutines().
const MathRoutines& RoutinesFor(LawMath math);
// True when LawRoutines() take the kernel's exponential.
bool LawUsesKernels();
// True when LawRoutines() take X87Log.
bool LawInlinesLog();
// True when LawRoutines() take X87Exp.
bool LawInlinesExp();

}  // namespace orv
