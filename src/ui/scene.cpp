#include "ui/scene.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "view/projection.h"

namespace orv {

const std::array<SpiralSegment, 51> SpiralSegments = [] {
  std::array<SpiralSegment, 51> segments{};
  segments[0] = {1, 2, true};
  segments[1] = {2, 3, false};
  segments[2] = {3, 1, false};
  // For k = 4..19: a-k, b-k, k-c.
  const int table[16][3] = {{1, 2, 3},    {1, 2, 3},    {1, 2, 5},    {1, 2, 6},
                            {2, 6, 7},    {2, 6, 8},    {2, 8, 9},    {2, 8, 10},
                            {2, 10, 11},  {2, 10, 12},  {10, 12, 13}, {10, 12, 14},
                            {10, 14, 15}, {10, 14, 16}, {10, 16, 17}, {10, 16, 18}};
  int n = 3;
  for (int k = 4; k <= 19; ++k) {
    const int* row = table[k - 4];
    const bool axis = (k == 10 || k == 16);  // 2-10 and 10-16 are white
    segments[n++] = {row[0], k, axis};
    segments[n++] = {row[1], k, false};
    segments[n++] = {k, row[2], false};
  }
  return segments;
}();

QColor TaonColour(int i, int N, bool taoscope) {
  if (taoscope) return (i % 2 != 0) ? QColor(255, 0, 0) : QColor(0, 255, 0);
  switch (GroupOf(i, N)) {
    case 1:
      return QColor(0, 255, 0);
    case 2:
      return QColor(255, 255, 0);
    default:
      return QColor(255, 0, 0);
  }
}

void ClearDrawingArea(QImage& canvas) {
  canvas.fill(Qt::black);
}

namespace {

// The canvas in the coordinates that the scene is drawn in: a canvas for a
// screen of device pixel ratio r holds r times as many pixels each way, and
// the scene's pixel (x, y) covers the device pixels from (x * r, y * r).
double RatioOf(const QImage& canvas) {
  return canvas.devicePixelRatio();
}

int64_t LogicalWidth(const QImage& canvas) {
  return static_cast<int64_t>(std::floor(canvas.width() / RatioOf(canvas)));
}

int64_t LogicalHeight(const QImage& canvas) {
  return static_cast<int64_t>(std::floor(canvas.height() / RatioOf(canvas)));
}

// The device pixels of the 2 x 2 dot with its top-left corner at (x, y): a
// square of 2 * r device pixels rounded, the same for every dot, so that all
// dots look alike at any ratio. At ratio 1 they are the four pixels.
QRect DotPixels(const QImage& canvas, int64_t x, int64_t y) {
  const double r = RatioOf(canvas);
  if (r == 1) return QRect(static_cast<int>(x), static_cast<int>(y), 2, 2);
  const int size = std::max(1, static_cast<int>(std::lround(2 * r)));
  return QRect(static_cast<int>(std::floor(static_cast<double>(x) * r)),
               static_cast<int>(std::floor(static_cast<double>(y) * r)), size, size);
}

// The 2 x 2 dot with its top-left corner at (x, y), where it is on the canvas.
// Coordinates are 64-bit so that x + 1 of the largest screen coordinate
// cannot overflow; a dot wholly off the canvas is skipped before any
// multiplication.
void SetDot(QImage& canvas, int64_t x, int64_t y, QRgb colour) {
  if (x < -1 || y < -1 || x >= LogicalWidth(canvas) || y >= LogicalHeight(canvas)) return;
  const QRect dot = DotPixels(canvas, x, y).intersected(canvas.rect());
  for (int py = dot.top(); py <= dot.bottom(); ++py) {
    auto* line = reinterpret_cast<QRgb*>(canvas.scanLine(py));
    for (int px = dot.left(); px <= dot.right(); ++px) line[px] = colour;
  }
}

// Text with its top-left corner at (x, y) on a black box, as a painter whose
// brush is black draws it. Text that cannot reach the canvas is skipped.
void DrawNumber(QPainter& painter, const QImage& canvas, int64_t x, int64_t y, int number,
                const QColor& colour) {
  const QFontMetrics metrics(painter.font());
  const int64_t margin = 64;
  if (x >= LogicalWidth(canvas) || y >= LogicalHeight(canvas) || x < -margin || y < -margin) {
    return;
  }
  painter.setPen(colour);
  painter.drawText(QPoint(static_cast<int>(x), static_cast<int>(y) + metrics.ascent()),
                   QString::number(number));
}

void PrepareTextPainter(QPainter& painter, const SceneStyle& style) {
  painter.setFont(style.font);
  painter.setBackgroundMode(Qt::OpaqueMode);
  painter.setBackground(Qt::black);
}

// Clips the segment p-q to a box well beyond the canvas, so that the painter
// never sees coordinates near the 32-bit limits; false when nothing is left.
// Inside the canvas the clipped line runs over the same pixels.
bool ClipToBox(double& x1, double& y1, double& x2, double& y2, double lo, double hi) {
  double t0 = 0, t1 = 1;
  const double dx = x2 - x1, dy = y2 - y1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x1 - lo, hi - x1, y1 - lo, hi - y1};
  for (int k = 0; k < 4; ++k) {
    if (p[k] == 0) {
      if (q[k] < 0) return false;
      continue;
    }
    const double t = q[k] / p[k];
    if (p[k] < 0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    if (t0 > t1) return false;
  }
  const double ox = x1, oy = y1;
  x1 = ox + t0 * dx;
  y1 = oy + t0 * dy;
  x2 = ox + t1 * dx;
  y2 = oy + t1 * dy;
  return true;
}

void DrawSegment(QPainter& painter, const GlobalState& s, const SpiralSegment& segment) {
  if (!s.ScreenValid[segment.a] || !s.ScreenValid[segment.b]) return;
  double x1 = s.ScreenX[segment.a], y1 = s.ScreenY[segment.a];
  double x2 = s.ScreenX[segment.b], y2 = s.ScreenY[segment.b];
  const double limit = 1 << 20;
  const bool inside = std::max({std::abs(x1), std::abs(y1), std::abs(x2), std::abs(y2)}) < limit;
  if (!inside && !ClipToBox(x1, y1, x2, y2, -limit, limit)) return;
  QPen pen(segment.white ? QColor(255, 255, 255) : QColor(255, 0, 0));
  pen.setCapStyle(Qt::SquareCap);  // a line with this cap includes its last pixel
  const double r = painter.device()->devicePixelRatioF();
  if (r == 1) {
    pen.setWidth(0);  // one pixel wide, through the pixels of its end points
    painter.setPen(pen);
    painter.drawLine(QPointF(x1, y1), QPointF(x2, y2));
    return;
  }
  // On a finer canvas the line runs through the middle of the scene's pixels,
  // as wide as one of them in whole device pixels.
  pen.setWidthF(std::max(1.0, std::round(r)) / r);
  painter.setPen(pen);
  painter.drawLine(QPointF(x1 + 0.5, y1 + 0.5), QPointF(x2 + 0.5, y2 + 0.5));
}

// The black of ClearDrawingArea in the 32-bit formats whose pixels SetDot
// writes as they are.
bool BlackIsOpaqueRgb(const QImage& canvas) {
  const QImage::Format f = canvas.format();
  return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 ||
         f == QImage::Format_ARGB32_Premultiplied;
}

// Clears the canvas: only the dots of `last` when they are all that is on it.
void ClearFor(QImage& canvas, const EnsembleDots* last) {
  if (last == nullptr || !last->valid || last->canvasKey != canvas.cacheKey() ||
      !BlackIsOpaqueRgb(canvas)) {
    ClearDrawingArea(canvas);
    return;
  }
  const QRgb black = qRgb(0, 0, 0);
  for (const auto& [x, y] : last->corners) SetDot(canvas, x, y, black);
}

void Paint(GlobalState& s, QImage& canvas, const SceneStyle& style, EnsembleDots* last) {
  ProjectTaons(s);
  ClearFor(canvas, last);
  if (last != nullptr) {
    last->valid = false;
    last->corners.clear();
  }
  const int N = SlotCount(s);
  QPainter painter;
  if (s.ShowNumbersOn) {
    painter.begin(&canvas);
    PrepareTextPainter(painter, style);
  }
  for (int i = 1; i <= N; ++i) {
    if (s.TaonPresent[i] == 0 || !s.ScreenValid[i]) continue;
    const QColor colour = TaonColour(i, N, style.taoscope);
    const int64_t x = s.ScreenX[i], y = s.ScreenY[i];
    if (painter.isActive()) {
      // Pixels and text go through one painter so that they keep their order.
      painter.setPen(colour);
      if (x >= -1 && y >= -1 && x < LogicalWidth(canvas) && y < LogicalHeight(canvas)) {
        // The dot's device pixels, in the painter's scene coordinates.
        const QRectF dot = DotPixels(canvas, x, y);
        const double r = RatioOf(canvas);
        painter.fillRect(QRectF(dot.x() / r, dot.y() / r, dot.width() / r, dot.height() / r),
                         colour);
      }
      DrawNumber(painter, canvas, x + 2, y + 2, i, colour);
    } else {
      SetDot(canvas, x, y, colour.rgb());
      if (last != nullptr) last->corners.emplace_back(x, y);
    }
  }
  if (last != nullptr && !painter.isActive()) {
    last->valid = true;
    last->canvasKey = canvas.cacheKey();
  }
}

}  // namespace

void PaintEnsemble(GlobalState& s, QImage& canvas, const SceneStyle& style) {
  Paint(s, canvas, style, nullptr);
}

void PaintEnsemble(GlobalState& s, QImage& canvas, const SceneStyle& style, EnsembleDots& last) {
  Paint(s, canvas, style, &last);
}

void PaintSpiral(GlobalState& s, QImage& canvas, const SceneStyle& style) {
  // Painting never fails: a wild increment must leave no flag for the next
  // floating-point check of a run.
  const KeepFloatFlags keep;
  MatrixFromIncrements(s);
  ClearDrawingArea(canvas);
  if (s.FigureKind != 1) return;
  ProjectSpiralPoints(s, 19);
  QPainter painter(&canvas);
  painter.setRenderHint(QPainter::Antialiasing, false);
  for (const SpiralSegment& segment : SpiralSegments) DrawSegment(painter, s, segment);
  if (!s.ShowNumbersOn) return;
  PrepareTextPainter(painter, style);
  for (int k = 1; k <= 19; ++k) {
    if (!s.ScreenValid[k]) continue;
    DrawNumber(painter, canvas, s.ScreenX[k], s.ScreenY[k], k, QColor(0, 255, 0));
  }
}

}  // namespace orv
