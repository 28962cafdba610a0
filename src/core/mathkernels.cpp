#include "core/mathkernels.h"

#include <dlfcn.h>

#include <cfenv>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <vector>

namespace orv {

namespace {

Extended LibraryExp(Extended x) {
  return expl(x);
}
Extended LibraryLog(Extended x) {
  return logl(x);
}

constexpr int ErrorFlags = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW;

// The result of f(x) and the error flags that the call raised.
Extended CallCounted(UnaryRoutine f, Extended x, int& flags) {
  std::feclearexcept(FE_ALL_EXCEPT);
  Extended y = f(x);
  asm volatile("" : "+m"(y) : : "memory");  // read the flags after the call
  flags = std::fetestexcept(ErrorFlags);
  return y;
}

constexpr Extended Inf = std::numeric_limits<Extended>::infinity();
constexpr Extended NaN = std::numeric_limits<Extended>::quiet_NaN();
constexpr Extended SNaN = std::numeric_limits<Extended>::signaling_NaN();
constexpr Extended Max = std::numeric_limits<Extended>::max();
constexpr Extended MinNormal = std::numeric_limits<Extended>::min();
constexpr Extended MinDenormal = std::numeric_limits<Extended>::denorm_min();
constexpr Extended Epsilon = std::numeric_limits<Extended>::epsilon();

// Arguments of both tables: zeros, the ends of the range, infinities, NaNs.
const Extended Specials[] = {0,    -0.0L, MinDenormal, -MinDenormal, MinNormal, Max,
                             -Max, Inf,   -Inf,        NaN,          -NaN,      SNaN};

// Ordinary exponents, then the edge of overflow (ln of the largest finite
// value is 11356.5234062941439...), then the edges of underflow (ln of the
// smallest normal is -11355.1371119330240..., of the smallest denormal
// -11399.4985314881...).
const Extended ExpOrdinary[] = {1e-20L, -1e-20L, 0.5L, -0.5L, 1,       -1,
                                2.5L,   -2.5L,   20,   -20,   700.25L, -745.5L};
const Extended ExpOverflow[] = {
    11356.5L, 11356.523406294143L, 11356.523406294144L, 11356.6L, 11357, 20000, 1e4000L};
const Extended ExpUnderflow[] = {-11355.137111933024L,
                                 -11355.2L,
                                 -11390,
                                 -11399.4L,
                                 -11399.5L,
                                 -11400,
                                 -11500,
                                 -20000,
                                 -1e4000L};

// Tiny and huge, around 1 (1.029 is x at r = P), and below 0.
const Extended LogOrdinary[] = {1e-4940L, 1e-300L, 1e-20L, 0.1029L, 0.5L,    1.029L,   1.5L,
                                2.72L,    10,      1e20L,  1e300L,  1e4000L, -1e-300L, -1};
// Next to 1, and on both sides of where the kernel's instruction changes.
const Extended LogNearOne[] = {1 - Epsilon / 2, 1,     1 + Epsilon,   1 + 1e-10L, 1 - 1e-10L,
                               0.7071L,         0.71L, 0.7100000001L, 1.29L,      1.2899999999L,
                               1.2929L};

std::vector<Extended> Joined(std::initializer_list<std::span<const Extended>> parts) {
  std::vector<Extended> all;
  for (std::span<const Extended> part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

std::optional<MathRoutines> LookUpKernels() {
  void* exp = dlvsym(RTLD_DEFAULT, "__expl_finite", "GLIBC_2.15");
  void* log = dlvsym(RTLD_DEFAULT, "__logl_finite", "GLIBC_2.15");
  if (exp == nullptr || log == nullptr) return std::nullopt;
  MathRoutines m;
  m.exp = reinterpret_cast<UnaryRoutine>(exp);
  m.log = reinterpret_cast<UnaryRoutine>(log);
  return m;
}

MathRoutines ChooseLawRoutines() {
  const std::optional<MathRoutines> kernels = WrapperFreeRoutines();
  MathRoutines chosen = LibraryRoutines();
  if (kernels && StandsInOnTables(LibraryRoutines(), *kernels)) {
    chosen = *kernels;
    chosen.kernels = true;
  }
  // Each inline form on its own, so that one that fails leaves the other.
  MathRoutines inlined = chosen;
  inlined.log = &X87LogRoutine;
  inlined.inlineLog = true;
  if (StandsInOnTables(LibraryRoutines(), inlined)) chosen = inlined;
  inlined = chosen;
  inlined.exp = &X87ExpRoutine;
  inlined.inlineExp = true;
  if (StandsInOnTables(LibraryRoutines(), inlined)) chosen = inlined;
  return chosen;
}

}  // namespace

Extended X87LogRoutine(Extended x) {
  return X87Log(x);
}

Extended X87ExpRoutine(Extended x) {
  return X87Exp(x);
}

const MathRoutines& LibraryRoutines() {
  static const MathRoutines library{&LibraryExp, &LibraryLog};
  return library;
}

const MathRoutines& CorrectRoutines() {
  static const MathRoutines correct{.exp = &CorrectExp, .log = &CorrectLog, .correct = true};
  return correct;
}

const MathRoutines& RoutinesFor(LawMath math) {
  return math == LawMath::X87 ? LawRoutines() : CorrectRoutines();
}

std::optional<MathRoutines> WrapperFreeRoutines() {
  return LookUpKernels();
}

bool StandsInAt(UnaryRoutine plain, UnaryRoutine fast, Extended x) {
  KeepFloatFlags keep;
  int plainFlags = 0, fastFlags = 0;
  const Extended want = CallCounted(plain, x, plainFlags);
  const Extended got = CallCounted(fast, x, fastFlags);
  if (plainFlags != 0) return fastFlags != 0;  // the evaluation fails either way
  if (fastFlags != 0) return std::isnan(x);
  return SameBits(want, got);
}

std::span<const Extended> ExpCheckArguments() {
  static const std::vector<Extended> all =
      Joined({Specials, ExpOrdinary, ExpOverflow, ExpUnderflow});
  return all;
}
std::span<const Extended> LogCheckArguments() {
  static const std::vector<Extended> all = Joined({Specials, LogOrdinary, LogNearOne});
  return all;
}

bool StandsInOnTables(const MathRoutines& plain, const MathRoutines& fast) {
  for (Extended x : ExpCheckArguments()) {
    if (!StandsInAt(plain.exp, fast.exp, x)) return false;
  }
  for (Extended x : LogCheckArguments()) {
    if (!StandsInAt(plain.log, fast.log, x)) return false;
  }
  return true;
}

const MathRoutines& LawRoutines() {
  static const MathRoutines chosen = ChooseLawRoutines();
  return chosen;
}

bool LawUsesKernels() {
  return LawRoutines().kernels;
}

bool LawInlinesLog() {
  return LawRoutines().inlineLog;
}

bool LawInlinesExp() {
  return LawRoutines().inlineExp;
}

}  // namespace orv
