// The editor's geometry calculators: the distance between the rows of two
// slots, and the apex of a tetrahedron over the rows of three slots.
//
// They read the text of the editor's listing grid, not the ensemble arrays:
// whatever the grid shows (positions or velocities, empty cells for absent
// slots) is what they compute with. Every conversion is done first, in order,
// then the arithmetic; the first failure throws and nothing is returned.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/extended.h"
#include "core/vec3.h"

namespace orv {

// Text of grid cell (column, row); rows outside the grid read as empty text.
using CellReader = std::function<std::string(int column, int row)>;

// A negative row number: "List index out of bounds (%d)".
class ListIndexError : public std::runtime_error {
 public:
  explicit ListIndexError(int index);
};

// The values of columns 1, 2, 3 of the row named by slotText.
Vec3 ReadGridRow(const CellReader& cells, std::string_view slotText, char sep);

// Euclidean distance between the rows named by the two slot texts.
Extended CalculateDistance(const CellReader& cells, std::string_view slot1, std::string_view slot2,
                           char sep);

// The point on the normal through the centroid of the three rows whose
// distance from the first equals the distance between the first two; `del`
// (the "(+/-)Del^0.5" box) picks the root with the larger z.
Vec3 CalculateFourthPoint(const CellReader& cells, std::string_view slot1, std::string_view slot2,
                          std::string_view slot3, bool del, char sep);

}  // namespace orv
