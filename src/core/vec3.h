// A point or vector of three extended reals.
#pragma once

#include "core/extended.h"

namespace orv {

struct Vec3 {
  Extended x = 0, y = 0, z = 0;
};

}  // namespace orv
