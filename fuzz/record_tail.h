// The bytes a fuzz input holds after its ensemble record, read as small
// settings: switches, the view and counts. Missing bytes count as 0, missing
// reals as the given default, so every input has settings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/global.h"

namespace orv::fuzz {

struct Tail {
  const uint8_t* p = nullptr;
  size_t n = 0;

  uint8_t Byte(size_t i) const { return i < n ? p[i] : 0; }
  std::optional<Extended> Real(size_t i) const {
    if (i + ExtendedBytes > n) return std::nullopt;
    return LoadExtended(p + i);
  }
};

// The bytes of an input after its first record (none when it is shorter).
inline Tail TailOf(const uint8_t* data, size_t size) {
  if (size <= static_cast<size_t>(TaonRecordSize)) return {};
  return {data + TaonRecordSize, size - TaonRecordSize};
}

// Byte 0 and 1 hold switches, 4..7 counts and steps; ViewFrom reads the
// view from bytes 2..3 (centre) and 8..67 (angles, scale and shift).
inline void ViewFrom(GlobalState& s, const Tail& t) {
  s.Teta = t.Real(8).value_or(0.3L);
  s.Psi = t.Real(18).value_or(-0.2L);
  s.Phi = t.Real(28).value_or(0.1L);
  s.ViewScale = t.Real(38).value_or(120);
  s.ShiftX = t.Real(48).value_or(0);
  s.ShiftY = t.Real(58).value_or(0);
  s.ScreenCenterX = 427 - 4 * t.Byte(2);
  s.ScreenCenterY = 200 + 4 * static_cast<int8_t>(t.Byte(3));
}

}  // namespace orv::fuzz
