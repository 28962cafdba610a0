// Which exponential and natural logarithm the law takes.
//
// From version 2.0 the law's exp and ln are correctly rounded (the exact value
// rounded once to extended, core/math/exp_log.h), so every x86-64 processor
// gives the same bits. Version 1.1 took the C library's expl and logl, which
// are built on the x87's transcendental instructions; their last bits depend on
// who made the processor. That choice stays, so that results made with 1.1
// can be made again on the machines that made them.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/extended.h"
#include "core/math/exp_log.h"

namespace orv {

enum class LawMath : uint8_t {
  Correct,  // correctly rounded: the default
  X87,      // expl and logl on the x87's instructions: version 1.1's bits
};

// ln x and e^x in the chosen math.
inline Extended LawLn(LawMath math, Extended x) {
  return math == LawMath::X87 ? std::log(x) : CorrectLog(x);
}
inline Extended LawE(LawMath math, Extended x) {
  return math == LawMath::X87 ? std::exp(x) : CorrectExp(x);
}

// "correct" or "x87": the name on the command line, in the module, in
// trajectory and log headers.
std::string_view LawMathName(LawMath math);
// The math of that name, or nullopt.
std::optional<LawMath> LawMathNamed(std::string_view name);

}  // namespace orv
