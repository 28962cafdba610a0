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

namespace orv {

using UnaryRoutine = Extended (*)(Extended);

struct MathRoutines {
  UnaryRoutine Exp = nullptr;
  UnaryRoutine Log = nullptr;
  // Log is X87Log: callers inline it (see LawLog) instead of calling Log.
  bool InlineLog = false;
};

// ln x with the x87's own instructions, the arithmetic of the C library's
// logl kernel: ln 2 * log2(x) by fyl2x, and next to 1, where x - 1 is exact,
// ln 2 * log2(1 + (x - 1)) by fyl2xp1, which keeps the digits that x loses
// there. Chosen only when it passes the same check as the kernels.
inline Extended X87Log(Extended x) {
  // fyl2xp1 is defined for |x - 1| < 1 - 1/sqrt(2) = 0.2928..., and the kernel
  // takes it below 0.29.
  constexpr Extended NearOne = 0.29L;
  Extended ln2;
  asm("fldln2" : "=t"(ln2));
  Extended r;
  const Extended d = x - 1;
  if (std::isless(d < 0 ? -d : d, NearOne)) {
    asm("fyl2xp1" : "=t"(r) : "0"(d), "u"(ln2) : "st(1)");
  } else {
    asm("fyl2x" : "=t"(r) : "0"(x), "u"(ln2) : "st(1)");
  }
  return r;
}

// X87Log as a routine, for the check and for callers that take routines.
Extended X87LogRoutine(Extended x);

// ln x with the routines m, inlined where m allows it.
inline Extended LawLog(const MathRoutines& m, Extended x) {
  return m.InlineLog ? X87Log(x) : m.Log(x);
}

// expl and logl.
const MathRoutines& LibraryRoutines();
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
// tables, else expl and logl, and X87Log in place of the logarithm when it
// passed them too. Chosen on the first call, once per process.
const MathRoutines& LawRoutines();
// True when LawRoutines() take the kernel's exponential.
bool LawUsesKernels();
// True when LawRoutines() take X87Log.
bool LawInlinesLog();

}  // namespace orv
