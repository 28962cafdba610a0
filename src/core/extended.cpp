#include "core/extended.h"

#include <cfenv>
#include <cstring>

namespace orv {

Extended LoadExtended(const uint8_t* p) {
  Extended v = 0;  // clears the padding bytes beyond the ten that matter
  std::memcpy(&v, p, ExtendedBytes);
  return v;
}

void StoreExtended(Extended v, uint8_t* p) {
  std::memcpy(p, &v, ExtendedBytes);
}

namespace {
constexpr int ErrorFlags = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW;
}

void ClearFloatFlags() {
  std::feclearexcept(ErrorFlags);
}

bool RaisedFloatError(FloatError::Kind& kind) {
  const int raised = std::fetestexcept(ErrorFlags);
  if (raised & FE_DIVBYZERO) {
    kind = FloatError::Kind::DivisionByZero;
  } else if (raised & FE_OVERFLOW) {
    kind = FloatError::Kind::Overflow;
  } else if (raised & FE_INVALID) {
    kind = FloatError::Kind::InvalidOperation;
  } else {
    return false;
  }
  return true;
}

void CheckFloatFlags() {
  FloatError::Kind kind;
  if (RaisedFloatError(kind)) throw FloatError(kind);
}

}  // namespace orv
