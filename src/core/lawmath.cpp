/*
 * Converts the math choice to its text name and back.
 */
#include "core/lawmath.h"

namespace orv {

std::string_view LawMathName(LawMath math) {
  return math == LawMath::X87 ? "x87" : "correct";
}

std::optional<LawMath> LawMathNamed(std::string_view name) {
  if (name == "correct") return LawMath::Correct;
  if (name == "x87") return LawMath::X87;
  // Matching is exact and case-sensitive, so "X87" ends here.
  return std::nullopt;
}

}  // namespace orv
