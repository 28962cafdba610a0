// Painting of the scene into a canvas image: the taon ensemble as coloured
// 2 x 2 dots, or the tetra-spiral as a wireframe of 51 segments. The window
// shows the canvas; nothing else draws into it.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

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

// What a paint of the ensemble without numbers left on a canvas: the top-left
// corners of its 2 x 2 dots on black, and the canvas's cacheKey() after it
// (the key changes whenever anything writes to the canvas or replaces it).
struct EnsembleDots {
  bool valid = false;
  qint64 canvasKey = 0;
  std::vector<std::pair<int64_t, int64_t>> corners;
};

// The same picture as PaintEnsemble(s, canvas, style). When `last` holds the
// dots of the previous paint and the canvas has not been touched since, only
// those dots are cleared instead of the whole canvas: every other pixel is
// black already. Afterwards `last` holds this paint's dots.
void PaintEnsemble(GlobalState& s, QImage& canvas, const SceneStyle& style, EnsembleDots& last);

// Turns the spiral's 19 points by the pending increments, projects and draws
// them (nothing but black unless FigureKind is 1).
void PaintSpiral(GlobalState& s, QImage& canvas, const SceneStyle& style);

}  // namespace orv
