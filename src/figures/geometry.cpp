#include "figures/geometry.h"

#include <cmath>

#include "core/global.h"
#include "core/numtext.h"

namespace orv {

ListIndexError::ListIndexError(int index)
    : std::runtime_error("List index out of bounds (" + std::to_string(index) + ")") {}

Vec3 ReadGridRow(const CellReader& cells, std::string_view slotText, char sep) {
  const int row = ParseInteger(slotText);
  if (row < 0) throw ListIndexError(row);
  auto cell = [&](int column) { return row <= MaxTaons ? cells(column, row) : std::string(); };
  Vec3 t;
  t.x = ParseExtended(cell(1), sep);
  t.y = ParseExtended(cell(2), sep);
  t.z = ParseExtended(cell(3), sep);
  return t;
}

namespace {

Extended Square(Extended v) {
  return v * v;
}

Extended Distance(const Vec3& a, const Vec3& b) {
  return std::sqrt(Square(b.x - a.x) + Square(b.y - a.y) + Square(b.z - a.z));
}

// Runs one stage of a calculation and raises the float error it met. Stages
// are checked one by one so that the error reported is the one of the first
// stage that failed, as an exception at the first faulty operation would be.
template <class F>
auto Stage(F f) {
  ClearFloatFlags();
  auto result = f();
  CheckFloatFlags();
  return result;
}

}  // namespace

Extended CalculateDistance(const CellReader& cells, std::string_view slot1, std::string_view slot2,
                           char sep) {
  const Vec3 p1 = ReadGridRow(cells, slot1, sep);
  const Vec3 p2 = ReadGridRow(cells, slot2, sep);
  return Stage([&] { return Distance(p1, p2); });
}

Vec3 CalculateFourthPoint(const CellReader& cells, std::string_view slot1, std::string_view slot2,
                          std::string_view slot3, bool del, char sep) {
  const Vec3 p1 = ReadGridRow(cells, slot1, sep);
  const Vec3 p2 = ReadGridRow(cells, slot2, sep);
  const Vec3 p3 = ReadGridRow(cells, slot3, sep);
  const Extended x1 = p1.x, y1 = p1.y, z1 = p1.z;
  const Extended x2 = p2.x, y2 = p2.y, z2 = p2.z;

  // Edge length of the tetrahedron and centroid of the base.
  const Extended d = Stage([&] { return Distance(p1, p2); });
  const Vec3 g = Stage([&] {
    return Vec3{(p1.x + p2.x + p3.x) / 3, (p1.y + p2.y + p3.y) / 3, (p1.z + p2.z + p3.z) / 3};
  });
  // Normal of the base: (G - P1) x (G - P2).
  const Vec3 n = Stage([&] {
    return Vec3{(g.y - y1) * (g.z - z2) - (g.z - z1) * (g.y - y2),
                (g.z - z1) * (g.x - x2) - (g.x - x1) * (g.z - z2),
                (g.x - x1) * (g.y - y2) - (g.y - y1) * (g.x - x2)};
  });
  // The apex lies on G + s * n; with z as the parameter, |apex - P1| = d is
  // the quadratic w Z^2 + t Z + K = 0.
  const Extended w = Stage([&] { return Square(n.x / n.z) + Square(n.y / n.z) + 1; });
  const Extended t = Stage([&] {
    return (2 / n.z) * (n.x * (n.z * g.x - n.x * g.z) / n.z + n.y * (n.z * g.y - n.y * g.z) / n.z -
                        (n.x * x1 + n.y * y1 + n.z * z1));
  });
  const Extended K = Stage([&] {
    const Extended u = n.x * g.z / n.z - g.x;
    const Extended v = n.y * g.z / n.z - g.y;
    return Square(u) + Square(v) + 2 * x1 * u + 2 * y1 * v + Square(x1) + Square(y1) + Square(z1) -
           Square(d);
  });
  // The absolute value keeps a negative discriminant from failing.
  const Extended s = Stage([&] { return std::sqrt(std::fabs(Square(t) - 4 * w * K)); });
  return Stage([&] {
    Vec3 apex;
    apex.z = del ? (s - t) / (2 * w) : (-t - s) / (2 * w);
    apex.x = (apex.z - g.z) * n.x / n.z + g.x;
    apex.y = (apex.z - g.z) * n.y / n.z + g.y;
    return apex;
  });
}

}  // namespace orv
