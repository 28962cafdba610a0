// Writes the sample ensembles (.ato) and their commentaries (.txt) into a
// folder, with the program's own record writer:
//
//   orvanta-make-examples <folder>
//
// Every coordinate is made with + - * / from small integers only, so the
// files come out byte for byte the same on every run.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "figures/figures.h"
#include "io/documents.h"
#include "io/record.h"

namespace {

using orv::Extended;
using orv::GlobalState;

struct Example {
  std::string name;  // file name without ".ato"
  GlobalState state;
  std::vector<std::string> commentary;
};

// A repeatable small jitter in [-amplitude, amplitude], from a linear
// congruential sequence, so lattices are not perfectly regular.
class Jitter {
 public:
  explicit Jitter(unsigned seed) : n_(seed) {}
  Extended operator()(Extended amplitude) {
    n_ = n_ * 1103515245u + 12345u;
    const int step = static_cast<int>((n_ >> 16) % 201) - 100;  // -100..100
    return amplitude * step / 100;
  }

 private:
  unsigned n_;
};

// The window's parameters before any ensemble is shown: A..G = 1, 1, 2, 3, 4, 5.
void SetWindowParameters(GlobalState& s) {
  constexpr Extended Letters[] = {1, 1, 2, 3, 4, 5};
  for (int group = 1; group <= 3; ++group) {
    for (int letter = orv::LetterA; letter <= orv::LetterG; ++letter) {
      s.RunParameters.Group(group, letter) = Letters[letter];
    }
  }
  s.RunParameters.dt = 0.001L;
}

void Place(GlobalState& s, int j, Extended x, Extended y, Extended z, Extended ux = 0,
           Extended uy = 0, Extended uz = 0) {
  s.TaonPresent[j] = 1;
  s.TaonX[j] = x;
  s.TaonY[j] = y;
  s.TaonZ[j] = z;
  s.TaonUX[j] = ux;
  s.TaonUY[j] = uy;
  s.TaonUZ[j] = uz;
}

Example Square() {
  Example e{"square", {}, {}};
  e.state.SpiralView = false;
  orv::BuildDefaultFigure(e.state);
  e.state.RunParameters.dt = 0.001L;
  e.commentary = {
      "The easy square: four taons at rest on a square of side 0.424,",
      "the structure the program builds when the named file cannot be opened.",
      "Parameters A..G = 1, 2.718, 5, 10, 20, 30 in all three groups, dt = 0.001.",
      "Run it with AtomStand; the square holds its shape.",
  };
  return e;
}

// 100 taons on a jittered 5 x 5 x 4 lattice of spacing 1, the distance at
// which two taons of the window's parameters rest; one layer per group.
Example Cloud() {
  Example e{"cloud", {}, {}};
  GlobalState& s = e.state;
  SetWindowParameters(s);
  s.RunParameters.A3 = 2;  // the red group pulls twice as hard
  Jitter jitter(1);
  int j = 1;
  for (int layer = 0; layer < 4; ++layer) {
    for (int row = 0; row < 5; ++row) {
      for (int column = 0; column < 5; ++column, ++j) {
        Place(s, j, column - 2 + jitter(0.05L), row - 2 + jitter(0.05L), layer - 1.5L, jitter(0.5L),
              jitter(0.5L), jitter(0.5L));
      }
    }
  }
  e.commentary = {
      "A cloud of 100 taons in all three groups: slots 1-50 (lime) in the two",
      "lower layers, 51-75 (yellow) and 76-100 (red) above them, on a lattice of",
      "spacing 1 with small random velocities. Parameters A..G = 1, 1, 2, 3, 4, 5;",
      "the red group has A3 = 2. Run it with AtomStand, with or without Cool.",
  };
  return e;
}

// Fifty taons of gas between the walls at x = -3.3 and 3.3 (y and z within
// 1.3), and the five contact taons 51-55 that the contact modes hold near
// x = -0.97.
Example Contact() {
  Example e{"contact", {}, {}};
  GlobalState& s = e.state;
  SetWindowParameters(s);
  Jitter jitter(2);
  int j = 1;
  for (int row = 0; row < 5; ++row) {
    for (int column = 0; column < 10; ++column, ++j) {
      Place(s, j, column * 0.6L - 2.7L, row * 0.5L - 1, jitter(0.5L), jitter(8), jitter(4),
            jitter(4));
    }
  }
  const Extended plate[5][2] = {{0, 0}, {0.6L, 0.6L}, {0.6L, -0.6L}, {-0.6L, 0.6L}, {-0.6L, -0.6L}};
  for (int i = 0; i < 5; ++i) Place(s, 51 + i, -0.97L, plate[i][0] + 0.25L, plate[i][1]);
  e.commentary = {
      "Contact: a hot gas of 50 taons (lime) in a channel, and a plate of five",
      "taons (51-55, yellow) held near x = -0.97.",
      "HotContact: a taon leaving the channel at x = +-3.3 re-enters at the other end.",
      "ColdContact: it is reflected at x = +-3.3 instead.",
      "In both, y and z are reflected at +-1.3. Slots 56-100 are empty.",
  };
  return e;
}

// Two layers of 25 taons between y levels that slots 57 and 67 set: slots
// 1-25 above slot 57, slots 26-50 below slot 67. velocityLower is the x
// velocity of the lower layer, the upper one moves at +3.
void CurrentLayers(GlobalState& s, Extended width, Extended velocityLower) {
  Jitter jitter(3);
  for (int layer = 0; layer < 2; ++layer) {
    const Extended y = layer == 0 ? 0.3L : -0.3L;
    const Extended ux = layer == 0 ? 3 : velocityLower;
    for (int i = 0; i < 25; ++i) {
      const int j = 1 + 25 * layer + i;
      const int column = i % 5 - 2, row = i / 5 - 2;  // a 5 x 5 grid round its centre
      Place(s, j, column * width / 5 + jitter(0.03L), y + jitter(0.1L), row * 0.16L + jitter(0.03L),
            ux + jitter(1), jitter(1), jitter(1));
    }
  }
}

Example ElCurrent1() {
  Example e{"elcurrent1", {}, {}};
  GlobalState& s = e.state;
  SetWindowParameters(s);
  CurrentLayers(s, 2, 3);
  for (int i = 0; i < 4; ++i) Place(s, 51 + i, -0.97L, 0.05L, i * 0.2L - 0.3L);
  for (int i = 0; i < 5; ++i) Place(s, 60 + i, -0.97L, -0.05L, i * 0.2L - 0.4L);
  Place(s, 57, 0.5L, 0.05L, 0);
  Place(s, 67, 0.5L, -0.05L, 0);
  e.commentary = {
      "ElCurrent(1)=>=>: two layers of 25 taons (lime) both flowing towards +x,",
      "wrapped round at x = +-1.11 and reflected at z = +-0.44.",
      "Slots 1-25 stay in the band 0.5 above slot 57, slots 26-50 in the band",
      "0.5 below slot 67; slots 50-54 and 60-64 are held near x = -0.97.",
      "Choose ElCurrent(1)=>=> before Go.",
  };
  return e;
}

Example ElCurrent2() {
  Example e{"elcurrent2", {}, {}};
  GlobalState& s = e.state;
  SetWindowParameters(s);
  CurrentLayers(s, 1.8L, -3);
  for (int i = 0; i < 6; ++i) Place(s, 55 + i, -0.27L, 0.05L, i * 0.1L - 0.25L);
  for (int i = 0; i < 6; ++i) Place(s, 65 + i, 0.33L, -0.05L, i * 0.1L - 0.25L);
  e.commentary = {
      "ElCurrent(2)=><=: two layers of 25 taons (lime) flowing against each other,",
      "wrapped round at x = +-1 and reflected at z = +-0.4.",
      "Slots 1-25 stay in the band 0.5 above slot 57, slots 26-50 in the band",
      "0.5 below slot 67; the contacts 55-60 are held near x = -0.27 and",
      "65-70 near x = 0.33. Choose ElCurrent(2)=><= before Go.",
  };
  return e;
}

// Every slot present: a block of group 1 driven at the fixed cross 76-80,
// with the rails 71-75 in front of it and the rest of the ensemble behind.
Example Blockade() {
  Example e{"blockade", {}, {}};
  GlobalState& s = e.state;
  SetWindowParameters(s);
  Jitter jitter(4);
  const Extended cross[5][2] = {{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  for (int i = 0; i < 5; ++i) {
    Place(s, 76 + i, 0, cross[i][0], cross[i][1] + 0.5L);
    Place(s, 71 + i, -1, cross[i][0], cross[i][1] + 0.5L);
  }
  int j = 1;
  for (int column = 0; column < 2; ++column) {
    for (int row = 0; row < 25; ++row, ++j) {
      const int y = row % 5 - 2, z = row / 5 - 2;  // a 5 x 5 face of the block
      Place(s, j, column - 3.5L + jitter(0.05L), y + jitter(0.05L), z + jitter(0.05L), 2,
            jitter(0.2L), jitter(0.2L));
    }
  }
  for (int i = 0; i < 40; ++i) {
    j = i < 20 ? 51 + i : 81 + i - 20;
    const int x = 1 + i / 10;  // four rows of ten behind the cross
    Place(s, j, x + jitter(0.05L), i % 5 - 2 + jitter(0.05L), (i / 5) % 2 - 0.5L);
  }
  e.commentary = {
      "Blockade: all 100 slots present. The cross of slots 76-80 stands still,",
      "the rails 71-75 in front of it move in x only, and a block of slots 1-50",
      "(lime) is driven at them with velocity 2; slots 51-70 and 81-100 wait",
      "behind the cross. Tick Blockade before Go; without it everything moves.",
  };
  return e;
}

void Write(const std::string& folder, const Example& e) {
  GlobalState s = e.state;
  const std::string file = folder + "/" + e.name + ".ato";
  orv::PackTaonRecord(s);
  orv::WriteTaonFile(s, file);
  orv::SaveCommentary(file, e.commentary);
  std::printf("%s\n", file.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  try {
    for (const auto& e : {Square(), Cloud(), Contact(), ElCurrent1(), ElCurrent2(), Blockade()}) {
      Write(argv[1], e);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error.what());
    return 1;
  }
  return 0;
}
