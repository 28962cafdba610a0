// The main window on a screen of device pixel ratio 2 (the test runs with
// QT_SCALE_FACTOR=2): the picture is painted with the screen's pixels and
// shown as painted, not enlarged from a picture of the window's size.
#include <QGuiApplication>

#include "ui/ui_test_support.h"

using namespace orv;
using orv::test::WindowFixture;

class MainFormHiDpiTest : public QObject {
  Q_OBJECT

 private slots:
  void pictureHasTheScreensPixels();
};

void MainFormHiDpiTest::pictureHasTheScreensPixels() {
  WindowFixture w;
  TMainForm& f = w.OpenTaonView();
  QWidget* area = f.centralWidget();
  QCOMPARE(area->devicePixelRatioF(), 2.0);
  const QImage& canvas = f.canvas();
  QCOMPARE(canvas.devicePixelRatio(), 2.0);
  QCOMPARE(canvas.size(), QSize(2 * area->width(), 2 * f.PanTop()));
  // The screen shows the canvas pixel for pixel (the area alone, without the
  // boxes that lie on it).
  QImage shown(canvas.size(), QImage::Format_RGB32);
  shown.setDevicePixelRatio(2);
  area->render(&shown, QPoint(), QRegion(0, 0, area->width(), f.PanTop()),
               QWidget::DrawWindowBackground);
  QCOMPARE(shown.size(), canvas.size());
  QVERIFY(shown.convertToFormat(QImage::Format_RGB32) ==
          canvas.convertToFormat(QImage::Format_RGB32));
  // Each of the square's dots is 4 x 4 device pixels at twice its place.
  const GlobalState& s = f.state();
  for (int i = 1; i <= MaxTaons; ++i) {
    if (s.TaonPresent[i] == 0 || !s.ScreenValid[i]) continue;
    const int x = static_cast<int>(2 * s.ScreenX[i]), y = static_cast<int>(2 * s.ScreenY[i]);
    for (int d = 0; d < 4; ++d) {
      QVERIFY(canvas.pixel(x + d, y + d) != qRgb(0, 0, 0));
    }
    QCOMPARE(canvas.pixel(x - 1, y), qRgb(0, 0, 0));
    QCOMPARE(canvas.pixel(x + 4, y), qRgb(0, 0, 0));
  }
}

ORV_UI_TEST_MAIN(MainFormHiDpiTest)

#include "mainform_hidpi_test.moc"
