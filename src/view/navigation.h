// The arithmetic of the view controls: turning, zooming, panning, dragging
// and the track bar's steps, on the view variables of the state. Numbers
// only; the caller repaints.
//
// In the spiral view a turn is a pending increment that the spiral's repaint
// applies to its points; in the taon view it is added to the accumulated
// angle before the repaint. Turns and drags therefore take the repaint as a
// callback, called once between the arithmetic and the clearing of the
// increments that follows it.
#pragma once

#include <functional>

#include "core/global.h"

namespace orv::navigation {

using Repaint = std::function<void()>;

enum class Angle { Teta, Psi, Phi };
enum class PanDirection { Left, Right, Up, Down };

// A rotation button: the angle's increment +/- AngleStep (sign +1 or -1),
// added to the angle in the taon view, repaint, then the increment cleared.
// The other two increments are not touched.
void Turn(GlobalState& s, Angle angle, int sign, const Repaint& repaint);

// The three increments cleared: a spin stops.
void StopSpin(GlobalState& s);

// ViewScale - 3 * ScaleStep while ViewScale >= 9 * ScaleStep, else
// ViewScale / ScaleStep.
void ZoomOut(GlobalState& s);
// ViewScale + 3 * ScaleStep.
void ZoomIn(GlobalState& s);

// A mouse button pressed at (x, y): the right button's or the other one's
// starting point.
void StartDrag(GlobalState& s, bool rightButton, int x, int y);
// The button released at (x, y). Right: the horizontal difference turns in
// the screen's plane, the vertical one zooms; other: the differences turn
// about the screen's axes. Repaint; the taon view then clears the
// increments, and the spiral view keeps them pending (the spin) only while
// spinChecked.
void FinishDrag(GlobalState& s, bool rightButton, int x, int y, bool spinChecked,
                const Repaint& repaint);

// AngleStep and ScaleStep of track bar position 0..10 (clamped).
void SetStepsFromTrackBar(GlobalState& s, int position);

// ShiftX or ShiftY moved by ShiftStep; screen y grows downwards.
void PanView(GlobalState& s, PanDirection direction);

// Scale 120 and no pan; the orientation stays.
void CentreView(GlobalState& s);

}  // namespace orv::navigation
