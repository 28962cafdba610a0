// Scene painting read back from the canvas pixels: dot colours of both
// colourings, numbers beside the points, the spiral's segments, and points
// that must not be drawn.
#include "ui/scene.h"

#include <QGuiApplication>
#include <QTest>
#include <cmath>
#include <limits>

#include "figures/figures.h"
#include "view/projection.h"

using namespace orv;

namespace {

constexpr QRgb BlackRgb = 0xff000000;

QImage Canvas() {
  QImage canvas(400, 300, QImage::Format_RGB32);
  canvas.fill(Qt::white);  // anything but black: clearing must happen
  return canvas;
}

// All 100 slots present, slot i placed so that it lands on pixel
// (10 + 3 * ((i - 1) % 10) * 4, 10 + 12 * ((i - 1) / 10)) with scale 2 and
// centre (0, 0): one model unit is one pixel.
GlobalState Grid() {
  GlobalState s;
  s.ViewScale = 2;
  s.ScreenCenterX = 0;
  s.ScreenCenterY = 0;
  for (int i = 1; i <= MaxTaons; ++i) {
    s.TaonPresent[i] = 1;
    const int column = (i - 1) % 10, row = (i - 1) / 10;  // ten rows of ten
    s.ViewX[i] = 10 + 12 * column;
    s.ViewZ[i] = 10 + 12 * row;
  }
  return s;
}

QPoint PixelOf(int i) {
  return QPoint(10 + 12 * ((i - 1) % 10), 10 + 12 * ((i - 1) / 10));
}

int CountNonBlack(const QImage& image, const QRect& area) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (image.valid(x, y) && image.pixel(x, y) != BlackRgb) ++n;
    }
  }
  return n;
}

SceneStyle Style(bool taoscope = false) {
  SceneStyle style;
  style.taoscope = taoscope;
  style.font = QFont("DejaVu Sans");
  style.font.setPointSize(8);
  style.font.setStyleStrategy(QFont::NoAntialias);
  return style;
}

}  // namespace

class SceneTest : public QObject {
  Q_OBJECT

 private slots:
  void dotsTakeGroupOrParityColours();
  void absentSlotsAreNeitherDottedNorNumbered();
  void numbersStartBelowRightOfTheDot();
  void pointsWithoutAPixelAreNotDrawn();
  void spiralHasItsSegmentsInOrderAndColour();
  void spiralNumbersSitOnTheirPoints();
  void spiralOfAnotherFigureKindIsBlack();
  void paintingLeavesNoFloatErrorBehind();
  void clearingOnlyTheLastDotsGivesTheWholePicture();
  void finerCanvasKeepsEveryDotAndLineInItsPlace();
};

void SceneTest::dotsTakeGroupOrParityColours() {
  const QRgb lime = qRgb(0, 255, 0), yellow = qRgb(255, 255, 0), red = qRgb(255, 0, 0);
  struct Case {
    bool taoscope;
    int slot;
    QRgb colour;
  };
  const Case cases[] = {{false, 1, lime},    {false, 50, lime}, {false, 51, yellow},
                        {false, 75, yellow}, {false, 76, red},  {false, 100, red},
                        {true, 1, red},      {true, 2, lime},   {true, 99, red},
                        {true, 100, lime}};
  for (const Case& c : cases) {
    GlobalState s = Grid();
    QImage canvas = Canvas();
    PaintEnsemble(s, canvas, Style(c.taoscope));
    const QPoint p = PixelOf(c.slot);
    for (QPoint d : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)}) {
      QCOMPARE(canvas.pixel(p + d), c.colour);
    }
    // Exactly the 2 x 2 dot, black around it.
    QCOMPARE(CountNonBlack(canvas, QRect(p - QPoint(2, 2), QSize(6, 6))), 4);
  }
  // Groups follow the slot count: with 50 slots, 1-25 are yellow, 26-50 red.
  QCOMPARE(TaonColour(25, 50, false), QColor(255, 255, 0));
  QCOMPARE(TaonColour(26, 50, false), QColor(255, 0, 0));
}

void SceneTest::absentSlotsAreNeitherDottedNorNumbered() {
  for (bool taoscope : {false, true}) {
    GlobalState s = Grid();
    s.ShowNumbersOn = true;
    s.TaonPresent.fill(0);
    s.TaonPresent[36] = 1;  // 35 is absent, its values stay in the arrays
    QImage canvas = Canvas();
    PaintEnsemble(s, canvas, Style(taoscope));
    const QRect around36(PixelOf(36), QSize(24, 18));
    QVERIFY(CountNonBlack(canvas, around36) > 4);
    QCOMPARE(CountNonBlack(canvas, canvas.rect()), CountNonBlack(canvas, around36));
  }
}

void SceneTest::numbersStartBelowRightOfTheDot() {
  GlobalState s;
  s.ShowNumbersOn = true;
  s.ViewScale = 2;
  s.TaonPresent[77] = 1;
  s.ViewX[77] = 200;
  s.ViewZ[77] = 100;
  QImage canvas = Canvas();
  PaintEnsemble(s, canvas, Style());
  // The dot at (200, 100), the red text "77" from (202, 102) on.
  QCOMPARE(canvas.pixel(200, 100), qRgb(255, 0, 0));
  QCOMPARE(CountNonBlack(canvas, QRect(196, 96, 4, 12)), 0);    // nothing left of the dot
  QCOMPARE(CountNonBlack(canvas, QRect(202, 96, 20, 6)), 0);    // nothing above the text box
  QVERIFY(CountNonBlack(canvas, QRect(202, 102, 20, 14)) > 8);  // the digits
  bool onlyRed = true;
  for (int y = 102; y < 116; ++y) {
    for (int x = 202; x < 222; ++x) {
      const QColor c = canvas.pixelColor(x, y);
      if (c != Qt::black && (c.green() > 128 || c.blue() > 128)) onlyRed = false;
    }
  }
  QVERIFY(onlyRed);
}

void SceneTest::pointsWithoutAPixelAreNotDrawn() {
  const Extended inf = std::numeric_limits<Extended>::infinity();
  const Extended nan = std::numeric_limits<Extended>::quiet_NaN();
  for (bool numbers : {false, true}) {
    GlobalState s;
    s.ShowNumbersOn = numbers;
    const Extended far[] = {nan, inf, -inf, 1e12L, -1e12L, 4294967296.0L};
    for (int i = 0; i < 6; ++i) {
      s.TaonPresent[i + 1] = 1;
      s.ViewX[i + 1] = far[i];
    }
    // Just inside the 32-bit range: valid, but far off the canvas.
    s.TaonPresent[7] = 1;
    s.ViewX[7] = 2147483000.0L / 60;
    QImage canvas = Canvas();
    PaintEnsemble(s, canvas, Style());
    QCOMPARE(CountNonBlack(canvas, canvas.rect()), 0);
    for (int i = 1; i <= 6; ++i) QVERIFY(!s.ScreenValid[i]);
  }
  // A spiral whose scale sends its points beyond the 32-bit range, or far
  // off the canvas: the points without a pixel are marked, and painting
  // neither fails nor hangs.
  for (Extended scale : {Extended(1e30L), Extended(1e8L)}) {
    GlobalState s;
    BuildDefaultFigure(s);
    s.ViewScale = scale;
    s.ScreenCenterX = 200;
    s.ScreenCenterY = 150;
    s.ShowNumbersOn = true;
    QImage canvas = Canvas();
    PaintSpiral(s, canvas, Style());
    int invalid = 0;
    for (int k = 1; k <= 19; ++k) invalid += s.ScreenValid[k] ? 0 : 1;
    QCOMPARE(invalid > 0, scale > 1e20L);
  }
}

void SceneTest::spiralHasItsSegmentsInOrderAndColour() {
  int white = 0;
  for (const SpiralSegment& seg : SpiralSegments) white += seg.white ? 1 : 0;
  QCOMPARE(white, 3);
  QCOMPARE(SpiralSegments[0].a, 1);
  QCOMPARE(SpiralSegments[0].b, 2);
  QVERIFY(SpiralSegments[0].white);
  QCOMPARE(SpiralSegments[2].a, 3);
  QCOMPARE(SpiralSegments[2].b, 1);
  // k = 10: 2-10 (white), 8-10, 10-9.
  QCOMPARE(SpiralSegments[21].a, 2);
  QCOMPARE(SpiralSegments[21].b, 10);
  QVERIFY(SpiralSegments[21].white);
  QCOMPARE(SpiralSegments[23].a, 10);
  QCOMPARE(SpiralSegments[23].b, 9);
  // k = 16: 10-16 (white); the last is 19-18.
  QCOMPARE(SpiralSegments[39].a, 10);
  QCOMPARE(SpiralSegments[39].b, 16);
  QVERIFY(SpiralSegments[39].white);
  QCOMPARE(SpiralSegments[50].a, 19);
  QCOMPARE(SpiralSegments[50].b, 18);

  // Drawn: put the 19 points on known pixels and read lines back. The axis
  // from point 1 to point 2 is white, both end points included; 2-3 is red.
  GlobalState s;
  s.ViewScale = 2;
  for (int k = 1; k <= 19; ++k) {
    s.ViewX[k] = 20 + 16 * k;
    s.ViewZ[k] = (k % 2 == 0) ? 40 : 200;
  }
  QImage canvas = Canvas();
  PaintSpiral(s, canvas, Style());
  const QPoint p1(36, 200), p2(52, 40), p3(68, 200);
  QCOMPARE(canvas.pixel(p1), qRgb(255, 0, 0));  // 3-1 comes after 1-2 and ends on it
  QCOMPARE(canvas.pixel((p1 + p2) / 2), qRgb(255, 255, 255));
  QCOMPARE(canvas.pixel((p2 + p3) / 2), qRgb(255, 0, 0));
  QCOMPARE(canvas.pixel(QPoint(20 + 16 * 19, 200)), qRgb(255, 0, 0));  // end point of 19-18
  QCOMPARE(canvas.pixel(QPoint(200, 20)), BlackRgb);                   // above and below the figure
  QCOMPARE(canvas.pixel(QPoint(200, 250)), BlackRgb);
}

void SceneTest::spiralNumbersSitOnTheirPoints() {
  GlobalState s;
  s.ViewScale = 2;
  for (int k = 1; k <= 19; ++k) s.ViewX[k] = -1000;  // off the canvas
  s.ViewX[7] = 200;
  s.ViewZ[7] = 100;
  QImage plain = Canvas();
  PaintSpiral(s, plain, Style());
  s.ShowNumbersOn = true;
  QImage numbered = Canvas();
  PaintSpiral(s, numbered, Style());
  // Only "7" differs, in lime, its box starting at (200, 100) with no offset.
  QRect changed;
  bool lime = false;
  for (int y = 0; y < plain.height(); ++y) {
    for (int x = 0; x < plain.width(); ++x) {
      if (plain.pixel(x, y) == numbered.pixel(x, y)) continue;
      changed |= QRect(x, y, 1, 1);
      lime = lime || numbered.pixel(x, y) == qRgb(0, 255, 0);
    }
  }
  QVERIFY(lime);
  QVERIFY(changed.left() >= 200 && changed.top() >= 100);
  QVERIFY(changed.right() < 212 && changed.bottom() < 116);
}

void SceneTest::spiralOfAnotherFigureKindIsBlack() {
  GlobalState s;
  BuildDefaultFigure(s);
  s.FigureKind = 2;
  s.ScreenCenterX = 200;
  s.ScreenCenterY = 150;
  const auto before = s.ViewX;
  QImage canvas = Canvas();
  PaintSpiral(s, canvas, Style());
  QCOMPARE(CountNonBlack(canvas, canvas.rect()), 0);
  QVERIFY(s.ViewX == before);
}

// A paint between two steps of a run must not leave a flag that the next
// step's floating-point check would report as its own error.
void SceneTest::paintingLeavesNoFloatErrorBehind() {
  const Extended nan = std::numeric_limits<Extended>::quiet_NaN();
  GlobalState s;
  BuildDefaultFigure(s);
  s.DeltaPhi = std::numeric_limits<Extended>::infinity();
  s.ScreenCenterX = 200;
  s.ScreenCenterY = 150;
  QImage canvas = Canvas();
  ClearFloatFlags();
  PaintSpiral(s, canvas, Style());
  QVERIFY_THROWS_NO_EXCEPTION(CheckFloatFlags());

  GlobalState t = Grid();
  t.Teta = nan;
  PaintEnsemble(t, canvas, Style());
  QVERIFY_THROWS_NO_EXCEPTION(CheckFloatFlags());
}

// A run's frames painted onto one canvas with the last frame's dots cleared
// must equal each frame painted on a fresh canvas: taons moving (over the
// edges too), leaving, numbers on and off, someone else drawing on the
// canvas in between, another canvas size.
void SceneTest::clearingOnlyTheLastDotsGivesTheWholePicture() {
  GlobalState s = Grid();
  s.ViewX[5] = -1;   // a dot half off the left edge
  s.ViewZ[6] = 299;  // half off the bottom
  s.ViewX[7] = 5000;
  QImage canvas = Canvas();
  EnsembleDots dots;
  for (int frame = 0; frame < 12; ++frame) {
    for (int i = 1; i <= MaxTaons; ++i) {
      s.ViewX[i] += (i % 3) - 1;
      s.ViewZ[i] += (i % 5) - 2;
    }
    s.TaonPresent[40 + frame] = 0;
    s.ShowNumbersOn = frame == 4;
    if (frame == 7) canvas.setPixel(200, 200, qRgb(9, 9, 9));
    if (frame == 9) canvas = QImage(300, 200, QImage::Format_RGB32);  // undefined content
    GlobalState fresh = s;
    QImage expected = QImage(canvas.size(), QImage::Format_RGB32);
    expected.fill(Qt::white);
    PaintEnsemble(fresh, expected, Style());
    PaintEnsemble(s, canvas, Style(), dots);
    QCOMPARE(canvas, expected);
    QCOMPARE(dots.valid, !s.ShowNumbersOn);
  }
  QVERIFY(CountNonBlack(canvas, canvas.rect()) > 100);
}

void SceneTest::finerCanvasKeepsEveryDotAndLineInItsPlace() {
  // The scene at ratio 1, and on canvases for screens of ratio 2 and 1.5.
  GlobalState s = Grid();
  s.TaonPresent[7] = 0;
  QImage plain = Canvas();
  PaintEnsemble(s, plain, Style());
  for (const double r : {2.0, 1.5}) {
    QImage fine(static_cast<int>(400 * r), static_cast<int>(300 * r), QImage::Format_RGB32);
    fine.setDevicePixelRatio(r);
    fine.fill(Qt::white);
    EnsembleDots last;
    for (bool numbers : {false, true, false}) {
      s.ShowNumbersOn = numbers;
      PaintEnsemble(s, fine, Style(), last);
      const int size = static_cast<int>(std::lround(2 * r));  // 4, or 3 at 1.5
      for (int i = 1; i <= MaxTaons; ++i) {
        // Each dot covers the device pixels of its scene pixels, every dot
        // the same square: at 1.5 no dot is 2 and its neighbour 3 wide.
        const QPoint p = PixelOf(i);
        const QRect dot(static_cast<int>(std::floor(p.x() * r)),
                        static_cast<int>(std::floor(p.y() * r)), size, size);
        const int lit = CountNonBlack(fine, dot);
        QVERIFY2(lit == (i == 7 ? 0 : size * size), qPrintable(QString("slot %1").arg(i)));
        if (i != 7) QCOMPARE(fine.pixel(dot.topLeft()), TaonColour(i, MaxTaons, false).rgb());
        if (!numbers) {
          QVERIFY2(CountNonBlack(fine, dot.adjusted(-2, -2, 2, 2)) == lit,
                   qPrintable(QString("around slot %1").arg(i)));
        }
      }
    }
    // At ratio 2 the canvas read every second pixel is the plain one.
    if (r == 2) {
      for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 400; ++x) {
          if (fine.pixel(2 * x, 2 * y) != plain.pixel(x, y))
            QFAIL(qPrintable(QString("%1,%2").arg(x).arg(y)));
        }
      }
    }
  }
  // The spiral's lines: a vertical axis from point 1 to 2 through the middle
  // of its scene pixels, two device pixels wide at ratio 2, ends included.
  GlobalState spiral;
  spiral.ViewScale = 2;
  for (int k = 1; k <= 19; ++k) {
    spiral.ViewX[k] = 20 + 16 * k;
    spiral.ViewZ[k] = (k % 2 == 0) ? 40 : 200;
  }
  spiral.ViewX[2] = spiral.ViewX[1];  // 1-2 is vertical at x = 36
  QImage fine(800, 600, QImage::Format_RGB32);
  fine.setDevicePixelRatio(2);
  PaintSpiral(spiral, fine, Style());
  const int y = 2 * 120;
  QCOMPARE(fine.pixel(72, y), qRgb(255, 255, 255));
  QCOMPARE(fine.pixel(73, y), qRgb(255, 255, 255));
  QCOMPARE(fine.pixel(71, y), BlackRgb);
  QCOMPARE(fine.pixel(74, y), BlackRgb);
  QVERIFY(fine.pixel(72, 2 * 40) != BlackRgb && fine.pixel(72, 2 * 200 + 1) != BlackRgb);
}

QTEST_MAIN(SceneTest)
#include "scene_test.moc"
