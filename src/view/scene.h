// Painting of the scene into a canvas image: the taon ensemble as coloured
// 2 x 2 dots, or the tetra-spiral as a wireframe of 51 segments. The window
// shows the canvas; nothing else draws into it.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <array>

#include "core/global.h"

namespace orv {

struct SceneStyle {
  bool taoscope = false;  // parity colours instead of group colours
  QFont font;             // of the numbers beside the points
};

// One segment of the spiral's wireframe, between points a and b.
struct SpiralSegment {
  int a, b;
  bool white;  // the axis line; all others are red
};

// The 51 segments in drawing order.
extern const std::array<SpiralSegment, 51> SpiralSegments;

// The colour of slot i among N slots: by group (lime, yellow, red) or, with
// Taoscope, red for odd and lime for even slot numbers.
QColor TaonColour(int i, int N, bool taoscope);

// Fills the drawing area with black.
void ClearDrawingArea(QImage& canvas);

// Projects the present taons and draws them, with their numbers when
// ShowNumbersOn. A slot whose projection gave no pixel is not drawn.
void PaintEnsemble(GlobalState& s, QImage& canvas, const SceneStyle& style);

// Turns the spiral's 19 points by the pending increments, projects and draws
// them (nothing but black unless FigureKind is 1).
void PaintSpiral(GlobalState& s, QImage& canvas, const SceneStyle& style);

}  // namespace orv
