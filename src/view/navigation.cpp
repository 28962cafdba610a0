/*
 * Updates the view variables of GlobalState in place. The track bar's steps set how far later
 * turns, zooms and drags go, and a drag measures its release against the point stored at its
 * press. Projection reads the results when the repaint callback runs, so angles and increments
 * must be ready before that call.
 */
#include "view/navigation.h"

#include <algorithm>

namespace orv::navigation {

namespace {

// Rotation step (radians) and zoom step of each track bar position.
struct Steps {
  Extended angle, scale;
};
constexpr Steps TrackSteps[11] = {{0.0005L, 0.5L}, {0.001L, 1}, {0.002L, 2}, {0.003L, 3},
                                  {0.005L, 5},     {0.01L, 7},  {0.05L, 10}, {0.1L, 15},
                                  {0.5L, 20},      {1, 30},     {2, 50}};

struct AngleFields {
  Extended GlobalState::*increment;
  Extended GlobalState::*angle;
};

AngleFields FieldsOf(Angle angle) {
  switch (angle) {
    case Angle::Teta:
      return {&GlobalState::DeltaTeta, &GlobalState::Teta};
    case Angle::Psi:
      return {&GlobalState::DeltaPsi, &GlobalState::Psi};
    case Angle::Phi:
      break;
  }
  return {&GlobalState::DeltaPhi, &GlobalState::Phi};
}

void ClearIncrements(GlobalState& s) {
  s.DeltaTeta = 0;
  s.DeltaPsi = 0;
  s.DeltaPhi = 0;
}

}  // namespace

void Turn(GlobalState& s, Angle angle, int sign, const Repaint& repaint) {
  const auto [increment, accumulated] = FieldsOf(angle);
  // Adds to whatever is pending: with a spin of 0.02 and AngleStep 0.005, a positive turn repaints
  // with 0.025, then this axis stops spinning.
  s.*increment = sign > 0 ? s.*increment + s.AngleStep : s.*increment - s.AngleStep;
  if (!s.SpiralView) s.*accumulated = s.*accumulated + s.*increment;
  repaint();
  s.*increment = 0;
}

void StopSpin(GlobalState& s) {
  ClearIncrements(s);
}

void ZoomOut(GlobalState& s) {
  // For a positive step the subtraction leaves at least 6 * ScaleStep, so it cannot reach zero.
  // With step 10, 120 goes to 90, 60, then by division to 6.
  if (s.ViewScale >= 9 * s.ScaleStep) {
    s.ViewScale = s.ViewScale - 3 * s.ScaleStep;
  } else {
    s.ViewScale = s.ViewScale / s.ScaleStep;
  }
}

void ZoomIn(GlobalState& s) {
  s.ViewScale = s.ViewScale + 3 * s.ScaleStep;
}

// Each button has its own starting point, so pressing one leaves the other's drag intact.
void StartDrag(GlobalState& s, bool rightButton, int x, int y) {
  if (rightButton) {
    s.RightDownX = x;
    s.RightDownY = y;
  } else {
    s.LeftDownX = x;
    s.LeftDownY = y;
  }
}

void FinishDrag(GlobalState& s, bool rightButton, int x, int y, bool spinChecked,
                const Repaint& repaint) {
  if (rightButton) {
    const Extended dX = x - s.RightDownX, dY = y - s.RightDownY;
    s.DeltaPsi = s.DeltaPsi - dX * s.AngleStep;
    // Dragging up gives a negative dY and enlarges: 10 pixels up at ScaleStep 2 add 20.
    s.ViewScale = s.ViewScale - dY * s.ScaleStep;
  } else {
    const Extended dX = x - s.LeftDownX, dY = y - s.LeftDownY;
    s.DeltaPhi = s.DeltaPhi - dX * s.AngleStep;
    s.DeltaTeta = s.DeltaTeta + dY * s.AngleStep;
  }
  if (s.SpiralView) {
    repaint();
  } else {
    if (rightButton) {
      s.Psi = s.Psi + s.DeltaPsi;
    } else {
      s.Phi = s.Phi + s.DeltaPhi;
      s.Teta = s.Teta + s.DeltaTeta;
    }
    repaint();
    ClearIncrements(s);
  }
  // Left pending, the increments keep the spiral spinning at every repaint.
  if (!spinChecked) ClearIncrements(s);
}

void SetStepsFromTrackBar(GlobalState& s, int position) {
  // Clamping keeps the index inside the table: -3 uses entry 0, 14 uses entry 10.
  const Steps& steps = TrackSteps[std::clamp(position, 0, 10)];
  s.AngleStep = steps.angle;
  s.ScaleStep = steps.scale;
}

void PanView(GlobalState& s, PanDirection direction) {
  const bool across = direction == PanDirection::Left || direction == PanDirection::Right;
  const bool back = direction == PanDirection::Left || direction == PanDirection::Up;
  // Projection adds the shift after scaling, so a pan moves the picture equally far at any zoom.
  Extended& shift = across ? s.ShiftX : s.ShiftY;
  shift = back ? shift - s.ShiftStep : shift + s.ShiftStep;
}

void CentreView(GlobalState& s) {
  // Projection halves the scale, so 120 draws one unit as 60 pixels.
  s.ViewScale = 120;
  s.ShiftX = 0;
  s.ShiftY = 0;
}

}  // namespace orv::navigation
