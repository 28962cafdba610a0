// The long double exponential and logarithm that the fast evaluator calls.
//
// The C library's expl and logl are wrappers around kernels: they add errno
// and overflow handling for callers that read errno. The law reads only the
// floating-point flags, so the kernels alone would do, and glibc still exports
// them as versioned compatibility symbols. They are looked up once per
// process and chosen only when, on a table of arguments, they stand in for
// expl and logl at every row (see StandsInAt); otherwise expl and logl stay.
#pragma once

#include <optional>
#include <span>

#include "core/extended.h"

namespace orv {

using UnaryRoutine = Extended (*)(Extended);

struct MathRoutines {
  UnaryRoutine Exp = nullptr;
  UnaryRoutine Log = nullptr;
};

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
// tables, else expl and logl. Chosen on the first call, once per process.
const MathRoutines& LawRoutines();
// True when LawRoutines() are the kernels.
bool LawUsesKernels();

}  // namespace orv
