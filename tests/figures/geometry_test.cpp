#include "figures/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <utility>

#include "core/numtext.h"

namespace orv {
namespace {

// A listing grid as the editor shows it: the header row holds the column
// titles, rows of absent slots are empty.
class Grid {
 public:
  explicit Grid(char sep = '.') : sep_(sep) {
    cells_[{1, 0}] = "X";
    cells_[{2, 0}] = "Y";
    cells_[{3, 0}] = "Z";
  }
  Grid& Slot(int row, Extended x, Extended y, Extended z) {
    cells_[{1, row}] = FormatGeneral(x, sep_);
    cells_[{2, row}] = FormatGeneral(y, sep_);
    cells_[{3, row}] = FormatGeneral(z, sep_);
    return *this;
  }
  CellReader Reader() const {
    return [this](int c, int r) {
      auto it = cells_.find({c, r});
      return it == cells_.end() ? std::string() : it->second;
    };
  }

 private:
  char sep_;
  std::map<std::pair<int, int>, std::string> cells_;
};

template <class F>
std::optional<std::string> ErrorOf(F f) {
  try {
    f();
  } catch (const std::exception& e) {
    return std::string(e.what());
  }
  return std::nullopt;
}

TEST(Distance, BetweenTwoRows) {
  Grid grid(',');
  grid.Slot(1, 0, 0, 0).Slot(2, 1, 1, 1);
  const CellReader cells = grid.Reader();
  EXPECT_EQ(FormatGeneral(CalculateDistance(cells, "1", "2", ','), ','), "1,73205080756888");
  EXPECT_EQ(CalculateDistance(cells, "1", "2", ','), CalculateDistance(cells, "2", "1", ','));
  EXPECT_EQ(FormatGeneral(CalculateDistance(cells, " 2", "2 ", ',')), "0");
}

TEST(Distance, ErrorsNameTheirCause) {
  Grid grid;
  grid.Slot(1, 0, 0, 0).Slot(3, 1, 2, 3);
  const CellReader cells = grid.Reader();
  struct Case {
    const char* a;
    const char* b;
    const char* message;
  };
  const Case cases[] = {
      {"0", "1", "'X' is not a valid floating point value"},   // the header row
      {"1", "2", "'' is not a valid floating point value"},    // an absent slot
      {"1", "101", "'' is not a valid floating point value"},  // beyond the grid
      {"", "1", "'' is not a valid integer value"},
      {"1.5", "1", "'1.5' is not a valid integer value"},
      {"-3", "1", "List index out of bounds (-3)"},
      {"1", "x", "'x' is not a valid integer value"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorOf([&] { CalculateDistance(cells, c.a, c.b, '.'); }), c.message)
        << c.a << " " << c.b;
  }
}

TEST(Distance, OverflowIsAnError) {
  Grid grid;
  grid.Slot(1, 0, 0, 0).Slot(2, 1e3000L, 0, 0);
  EXPECT_EQ(ErrorOf([&] { CalculateDistance(grid.Reader(), "1", "2", '.'); }),
            "Floating point overflow");
}

struct ApexCase {
  Vec3 p1, p2, p3;
  Extended x, y, zChecked, zUnchecked;
};

TEST(FourthPoint, ApexOverTheBase) {
  const ApexCase cases[] = {
      {{0, 0, 0},
       {1, 0, 0},
       {0.5L, 0.866025403784439L, 0},
       0.5L,
       0.2886751345948L,
       0.8164965809277L,
       -0.8164965809277L},
      {{1, 2, 3},
       {2, 2, 3},
       {1.5L, 2.86602540378444L, 3},
       1.5L,
       2.2886751345948L,
       3.8164965809277L,
       2.1835034190723L},
      // Not equilateral: the apex is at |P1P2| = 1 from the first point.
      {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1 / 3.0L, 1 / 3.0L, 0.8819171036881L, -0.8819171036881L},
  };
  for (const ApexCase& c : cases) {
    Grid grid;
    grid.Slot(4, c.p1.x, c.p1.y, c.p1.z)
        .Slot(9, c.p2.x, c.p2.y, c.p2.z)
        .Slot(7, c.p3.x, c.p3.y, c.p3.z);
    for (bool del : {true, false}) {
      const Vec3 a = CalculateFourthPoint(grid.Reader(), "4", "9", "7", del, '.');
      EXPECT_NEAR(static_cast<double>(a.x), static_cast<double>(c.x), 1e-12);
      EXPECT_NEAR(static_cast<double>(a.y), static_cast<double>(c.y), 1e-12);
      EXPECT_NEAR(static_cast<double>(a.z), static_cast<double>(del ? c.zChecked : c.zUnchecked),
                  1e-12);
      const Extended dist =
          std::sqrt((a.x - c.p1.x) * (a.x - c.p1.x) + (a.y - c.p1.y) * (a.y - c.p1.y) +
                    (a.z - c.p1.z) * (a.z - c.p1.z));
      EXPECT_NEAR(static_cast<double>(dist), 1.0, 1e-12);
    }
  }
}

TEST(FourthPoint, DegenerateBasesFailWithTheirOwnError) {
  struct Case {
    Vec3 p2, p3;
    const char* message;
  };
  const Case cases[] = {
      {{1, 0, 0}, {2, 0, 0}, "Invalid floating point operation"},  // collinear
      {{1, 0, 0}, {1, 0, 0}, "Invalid floating point operation"},  // two points coincide
      {{1, 0, 0}, {0, 0, 1}, "Floating point division by zero"},   // the plane y = 0 holds z
      {{1, 1, 0}, {0, 0, 1}, "Floating point division by zero"},   // holds z, normal (1, -1, 0)
  };
  for (const Case& c : cases) {
    Grid grid;
    grid.Slot(1, 0, 0, 0).Slot(2, c.p2.x, c.p2.y, c.p2.z).Slot(3, c.p3.x, c.p3.y, c.p3.z);
    EXPECT_EQ(ErrorOf([&] { CalculateFourthPoint(grid.Reader(), "1", "2", "3", true, '.'); }),
              c.message);
  }
}

TEST(FourthPoint, ConversionsComeBeforeArithmetic) {
  Grid grid;
  grid.Slot(1, 0, 0, 0).Slot(2, 1, 0, 0);  // collinear with slot 1, but slot 3 is absent
  EXPECT_EQ(ErrorOf([&] { CalculateFourthPoint(grid.Reader(), "1", "2", "3", true, '.'); }),
            "'' is not a valid floating point value");
  EXPECT_EQ(ErrorOf([&] { CalculateFourthPoint(grid.Reader(), "0", "2", "3", true, '.'); }),
            "'X' is not a valid floating point value");
}

}  // namespace
}  // namespace orv
