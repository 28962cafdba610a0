// What every fuzz target provides, and the check that stops it on a fault.
//
// A target is a pair of libFuzzer entry points. The same pair also links into
// a plain program (seed_main.cpp) that runs the target over its seeds, so the
// properties below are checked by every ordinary test run too.
#pragma once

#include <cfenv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Optional, as libFuzzer has it: a target that needs no set-up leaves it out.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace orv::fuzz {

// The name of the input being run, when the seed runner knows it.
inline std::string& CurrentInputName() {
  static std::string name;
  return name;
}

// Stops the process with a message when a property fails: libFuzzer then keeps
// the input as a crash, and the seed run fails its test.
[[noreturn]] inline void Fail(const char* file, int line, const char* what) {
  std::fprintf(stderr, "%s:%d: property failed: %s\n", file, line, what);
  if (!CurrentInputName().empty()) std::fprintf(stderr, "input: %s\n", CurrentInputName().c_str());
  std::abort();
}

// The floating-point flags that count as errors for the program's checks.
inline constexpr int ErrorFlags = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW;

// True when f, run with the error flags cleared, raised none of them: work
// that must never fail nor leave a flag for a later check.
template <class F>
bool LeavesNoErrorFlag(F f) {
  std::feclearexcept(ErrorFlags);
  f();
  const bool clean = std::fetestexcept(ErrorFlags) == 0;
  std::feclearexcept(ErrorFlags);
  return clean;
}

// The seeds of this target that are built by code rather than kept as files:
// odd records, texts and command lines. Each target defines its own.
std::vector<std::string> Seeds();

}  // namespace orv::fuzz

#define FUZZ_CHECK(condition, what) \
  ((condition) ? void() : ::orv::fuzz::Fail(__FILE__, __LINE__, what))
