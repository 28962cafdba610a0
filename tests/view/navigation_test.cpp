/*
 * Runs the view controls through one table of cases, without a window. Each case writes a complete
 * view into a fresh GlobalState, runs one action on it and reads the view back. The repaint
 * callback takes a second reading while the action is still running, because an increment can be
 * set for the repaint and cleared again before the action returns. Both readings are compared with
 * the expected views number by number.
 */
#include "view/navigation.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace orv::navigation {
namespace {

// The view variables that the controls change.
struct View {
  bool spiral = false;
  Extended teta = 0, psi = 0, phi = 0;
  Extended dTeta = 0, dPsi = 0, dPhi = 0;
  // Start values of the cases that change nothing else. The expected results count on them:
  // zooming out gives 120 - 3 * 3 = 111, zooming in 120 + 3 * 3 = 129.
  Extended scale = 120, shiftX = 0, shiftY = 0;
  Extended angleStep = 0.01L, scaleStep = 3;
};

// Overwrites every view variable that is compared later, so the defaults of GlobalState never
// decide a case. A number added to View must also go into Read, Numbers and FieldNames, or it is
// not checked.
void Apply(const View& v, GlobalState& s) {
  s.SpiralView = v.spiral;
  s.Teta = v.teta, s.Psi = v.psi, s.Phi = v.phi;
  s.DeltaTeta = v.dTeta, s.DeltaPsi = v.dPsi, s.DeltaPhi = v.dPhi;
  s.ViewScale = v.scale, s.ShiftX = v.shiftX, s.ShiftY = v.shiftY;
  s.AngleStep = v.angleStep, s.ScaleStep = v.scaleStep;
}

View Read(const GlobalState& s) {
  // Filled by position, in the order in which View declares its members. Nearly all of them are
  // Extended, so two swapped entries would still compile and only mix up the results.
  return {s.SpiralView, s.Teta,      s.Psi,    s.Phi,    s.DeltaTeta, s.DeltaPsi,
          s.DeltaPhi,   s.ViewScale, s.ShiftX, s.ShiftY, s.AngleStep, s.ScaleStep};
}

// The numbers of a view, named, in one order.
constexpr const char* FieldNames[] = {"Teta",     "Psi",       "Phi",       "DeltaTeta",
                                      "DeltaPsi", "DeltaPhi",  "ViewScale", "ShiftX",
                                      "ShiftY",   "AngleStep", "ScaleStep"};
// Must keep the order of FieldNames, since ExpectSame uses one index for both the value and its
// name.
std::array<Extended, 11> Numbers(const View& v) {
  return {v.teta,  v.psi,    v.phi,    v.dTeta,     v.dPsi,     v.dPhi,
          v.scale, v.shiftX, v.shiftY, v.angleStep, v.scaleStep};
}

void ExpectSame(const View& got, const View& want, const std::string& where) {
  EXPECT_EQ(got.spiral, want.spiral) << where;
  const auto g = Numbers(got), w = Numbers(want);
  // Compares exactly, with no tolerance. Expected values are therefore written as the same kind of
  // product, such as 10 * step: 0.01L is already rounded, so ten times it need not equal the
  // literal 0.1L.
  for (size_t i = 0; i < g.size(); ++i) EXPECT_EQ(g[i], w[i]) << where << ", " << FieldNames[i];
}

using Action = std::function<void(GlobalState&, const Repaint&)>;

Action Drag(bool right, int x0, int y0, int x1, int y1, bool spin) {
  // Captures by value, because the action runs from the table long after the arguments of Drag are
  // gone. Start and finish get the same button.
  return [=](GlobalState& s, const Repaint& repaint) {
    StartDrag(s, right, x0, y0);
    FinishDrag(s, right, x1, y1, spin, repaint);
  };
}

// Adapts an action that takes no repaint callback to the common signature. Its cases must leave
// atRepaint empty, as the callback is never called and the count would stay 0.
Action Plain(void (*action)(GlobalState&)) {
  return [action](GlobalState& s, const Repaint&) { action(s); };
}

struct Case {
  const char* name;
  View before;
  Action action;
  View after;
  // What the repaint sees, for the actions that repaint in the middle.
  std::optional<View> atRepaint;
};

View Taon() {
  return {};
}
View Spiral() {
  View v;
  v.spiral = true;
  return v;
}
template <class F>
View With(View v, F change) {
  // Changes the function's own copy, so a case can build several expected views from the same
  // base.
  change(v);
  return v;
}

TEST(Navigation, EachActionTakesTheViewFromBeforeToAfter) {
  const Extended step = 0.01L;
  // Worked numbers for the zooms: at scale 21 and step 3, 21 is below 9 * 3 = 27, so the scale
  // becomes 21 / 3 = 7 instead of dropping by 9. At step 0.5 the same division turns 4 into 8. A
  // right drag takes the step once per pixel: 40 down gives 120 - 40 * 3 = 0, and 2 up gives 120 +
  // 2 * 3 = 126.
  const std::vector<Case> cases = {
      {"taon view, DaoTeta1: Teta up by the step, no increment left", Taon(),
       [](GlobalState& s, const Repaint& r) { Turn(s, Angle::Teta, 1, r); },
       With(Taon(), [&](View& v) { v.teta = step; }),
       With(Taon(), [&](View& v) { v.teta = step, v.dTeta = step; })},
      {"spiral view, DaoPhi: the repaint turns by the increment, the angle stays", Spiral(),
       [](GlobalState& s, const Repaint& r) { Turn(s, Angle::Phi, 1, r); }, Spiral(),
       With(Spiral(), [&](View& v) { v.dPhi = step; })},
      {"spiral view, DaoTeta during a spin: the other increments stay pending",
       With(Spiral(), [](View& v) { v.dPsi = 0.02L; }),
       [](GlobalState& s, const Repaint& r) { Turn(s, Angle::Teta, -1, r); },
       With(Spiral(), [](View& v) { v.dPsi = 0.02L; }),
       With(Spiral(), [&](View& v) { v.dPsi = 0.02L, v.dTeta = -step; })},
      {"taon view, DaoPsi1 and DaoPhi1 signs", With(Taon(), [](View& v) { v.psi = 1; }),
       [](GlobalState& s, const Repaint& r) {
         // Two turns in one action, so this case gives no view for the repaint: the loop below
         // accepts exactly one repaint wherever such a view is set.
         Turn(s, Angle::Psi, 1, r);
         Turn(s, Angle::Phi, -1, r);
       },
       With(Taon(), [&](View& v) { v.psi = 1 + step, v.phi = -step; }), std::nullopt},
      {"DaoStop clears the three increments",
       With(Spiral(), [](View& v) { v.dTeta = 1, v.dPsi = 2, v.dPhi = 3; }), Plain(StopSpin),
       Spiral(), std::nullopt},
      {"zoom out from the start scale: minus 3 steps", Taon(), Plain(ZoomOut),
       With(Taon(), [](View& v) { v.scale = 111; }), std::nullopt},
      {"zoom out below 9 steps divides by the step", With(Taon(), [](View& v) { v.scale = 21; }),
       Plain(ZoomOut), With(Taon(), [](View& v) { v.scale = 7; }), std::nullopt},
      {"zoom out with step 1 below 9 keeps the scale",
       With(Taon(), [](View& v) { v.scale = 8, v.scaleStep = 1; }), Plain(ZoomOut),
       With(Taon(), [](View& v) { v.scale = 8, v.scaleStep = 1; }), std::nullopt},
      {"zoom out with step 0.5 below 4.5 doubles the scale",
       With(Taon(), [](View& v) { v.scale = 4, v.scaleStep = 0.5L; }), Plain(ZoomOut),
       With(Taon(), [](View& v) { v.scale = 8, v.scaleStep = 0.5L; }), std::nullopt},
      {"zoom in adds 3 steps", Taon(), Plain(ZoomIn), With(Taon(), [](View& v) { v.scale = 129; }),
       std::nullopt},
      {"right drag 40 down with step 3: scale 0, nothing turns", Taon(),
       Drag(true, 100, 100, 100, 140, false), With(Taon(), [](View& v) { v.scale = 0; }),
       With(Taon(), [](View& v) { v.scale = 0; })},
      {"right drag in the spiral view: turn in the plane and zoom", Spiral(),
       Drag(true, 100, 100, 90, 98, false),
       With(Spiral(), [](View& v) { v.scale = 126; }),
       With(Spiral(), [&](View& v) { v.scale = 126, v.dPsi = 10 * step; })},
      {"left drag 10 right in the spiral view with ShowSpin: the spin stays pending", Spiral(),
       Drag(false, 50, 50, 60, 50, true), With(Spiral(), [&](View& v) { v.dPhi = -(10 * step); }),
       With(Spiral(), [&](View& v) { v.dPhi = -(10 * step); })},
      {"the same drag without ShowSpin leaves nothing pending", Spiral(),
       Drag(false, 50, 50, 60, 50, false), Spiral(),
       With(Spiral(), [&](View& v) { v.dPhi = -(10 * step); })},
      {"left drag in the taon view with ShowSpin turns once", Taon(),
       Drag(false, 50, 50, 60, 47, true),
       With(Taon(), [&](View& v) { v.phi = -(10 * step), v.teta = -3 * step; }),
       With(Taon(), [&](View& v) {
         // The drag goes 10 right and 3 up, hence -(10 * step) for Phi and -3 * step for Teta. In
         // the taon view the repaint sees the turn in the angles and the increments alike;
         // afterwards only the angles keep it.
         v.phi = -(10 * step), v.teta = -3 * step, v.dPhi = -(10 * step), v.dTeta = -3 * step;
       })},
      {"a zero drag changes nothing", With(Taon(), [](View& v) { v.teta = 2; }),
       Drag(false, 7, 7, 7, 7, true), With(Taon(), [](View& v) { v.teta = 2; }),
       With(Taon(), [](View& v) { v.teta = 2; })},
      {"track bar position 0", Taon(),
       [](GlobalState& s, const Repaint&) { SetStepsFromTrackBar(s, 0); },
       With(Taon(), [](View& v) { v.angleStep = 0.0005L, v.scaleStep = 0.5L; }), std::nullopt},
      {"track bar position 5 matches the table, unlike the start values", Taon(),
       [](GlobalState& s, const Repaint&) { SetStepsFromTrackBar(s, 5); },
       With(Taon(), [](View& v) { v.angleStep = 0.01L, v.scaleStep = 7; }), std::nullopt},
      {"track bar position 10", Taon(),
       [](GlobalState& s, const Repaint&) { SetStepsFromTrackBar(s, 10); },
       With(Taon(), [](View& v) { v.angleStep = 2, v.scaleStep = 50; }), std::nullopt},
      {"pan left, up, up, right, down, down, down", Taon(),
       [](GlobalState& s, const Repaint&) {
         // Each call shifts by 5. Left and right cancel out, two ups and three downs give -10 + 15
         // = 5, so down is positive.
         for (PanDirection d : {PanDirection::Left, PanDirection::Up, PanDirection::Up,
                                PanDirection::Right, PanDirection::Down, PanDirection::Down,
                                PanDirection::Down})
           PanView(s, d);
       },
       With(Taon(), [](View& v) { v.shiftY = 5; }), std::nullopt},
      {"pan left twice", Taon(),
       [](GlobalState& s, const Repaint&) {
         PanView(s, PanDirection::Left);
         PanView(s, PanDirection::Left);
       },
       With(Taon(), [](View& v) { v.shiftX = -10; }), std::nullopt},
      {"move to center keeps the orientation",
       With(Taon(), [](View& v) { v.scale = 50, v.shiftX = 10, v.shiftY = -5, v.teta = 1; }),
       Plain(CentreView), With(Taon(), [](View& v) { v.teta = 1; }), std::nullopt},
  };
  for (const Case& c : cases) {
    // A new state for each case, so no pending increment or drag start carries over to the next
    // one.
    GlobalState s;
    Apply(c.before, s);
    int repaints = 0;
    std::optional<View> seen;
    // Copies the view at the moment of the call; reading the state after the action would miss
    // increments that were already cleared.
    c.action(s, [&] {
      ++repaints;
      seen = Read(s);
    });
    ExpectSame(Read(s), c.after, std::string(c.name) + ": after");
    // An empty atRepaint means that repaints are not checked at all, not that none may happen.
    if (c.atRepaint) {
      EXPECT_EQ(repaints, 1) << c.name;
      // EXPECT_EQ does not end the test, so seen can still be empty here when the action never
      // repainted.
      if (seen) ExpectSame(*seen, *c.atRepaint, std::string(c.name) + ": at the repaint");
    }
  }
}

}  // namespace
}  // namespace orv::navigation
