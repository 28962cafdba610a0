// The energy window on its own: when the plot follows the samples, what it
// leaves out, its axes and the speed it shows.
#include "ui/energywindow.h"

#include <QChartView>
#include <QLabel>
#include <QLineSeries>
#include <QTest>
#include <QValueAxis>
#include <limits>

#include "core/energy.h"

using namespace orv;

namespace {

// A state whose slot 1 (group 1) and slot 90 (group 3) move with the given
// speeds: energies v1^2 / 2 and v90^2 / 2.
GlobalState Moving(int32_t step, Extended v1, Extended v90 = 0) {
  GlobalState s;
  s.StepCount = step;
  s.TaonPresent[1] = s.TaonPresent[90] = 1;
  s.TaonUX[1] = v1;
  s.TaonUY[90] = v90;
  return s;
}

QList<double> Ys(const QLineSeries* series) {
  QList<double> ys;
  for (const QPointF& p : series->points()) ys << p.y();
  return ys;
}

}  // namespace

class EnergyWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void idleSamplesShowAtOnceWithTheirGroups();
  void duringARunThePlotWaitsForItsRedraw();
  void hiddenWindowDrawsWhenShown();
  void infiniteEnergyStaysOutOfTheCurve();
  void speedIsThatOfTheRun();
  void energyAxisStartsAtZero();
  void singleSampleShowsAsAPointInsideTheAxes();
};

void EnergyWindowTest::idleSamplesShowAtOnceWithTheirGroups() {
  EnergyWindow window;
  window.show();
  window.Record(Moving(0, 2, 4));  // 2 in group 1, 8 in group 3
  window.Record(Moving(1, 1, 2));  // 0.5 and 2
  QCOMPARE(Ys(window.series(0)), QList<double>({10, 2.5}));
  QCOMPARE(Ys(window.series(1)), QList<double>({2, 0.5}));
  QCOMPARE(Ys(window.series(2)), QList<double>({0, 0}));
  QCOMPARE(Ys(window.series(3)), QList<double>({8, 2}));
  QCOMPARE(window.series(1)->name(), QString("Group 1"));
  // The axes hold every point.
  QVERIFY(window.stepAxis()->min() <= 0 && window.stepAxis()->max() >= 1);
  QVERIFY(window.energyAxis()->min() <= 0 && window.energyAxis()->max() >= 10);
  // Going back to step 0 replaces the curve from there.
  window.Record(Moving(0, 0));
  QCOMPARE(Ys(window.series(0)), QList<double>({0}));
}

void EnergyWindowTest::duringARunThePlotWaitsForItsRedraw() {
  EnergyWindow window;
  window.show();
  window.RunStarted(0);
  window.Record(Moving(0, 1));  // the first redraw of the run is due at once
  for (int32_t step = 1; step <= 50; ++step) window.Record(Moving(step, 1));
  // Samples of every step are kept, but the curve has not been redrawn for
  // each of them.
  QCOMPARE(window.history().samples().size(), 51u);
  QVERIFY(window.series(0)->count() < 51);
  QTest::qWait(EnergyWindow::RedrawMilliseconds + 20);
  window.Record(Moving(51, 1));  // a redraw is due now
  QCOMPARE(window.series(0)->count(), 52);
  window.Record(Moving(52, 1));
  window.RunEnded();  // the end of a run shows its last step
  QCOMPARE(window.series(0)->count(), 53);
}

void EnergyWindowTest::hiddenWindowDrawsWhenShown() {
  EnergyWindow window;
  for (int32_t step = 0; step < 5; ++step) window.Record(Moving(step, step));
  QCOMPARE(window.series(0)->count(), 0);
  window.show();
  QCOMPARE(Ys(window.series(0)), QList<double>({0, 0.5, 2, 4.5, 8}));
}

void EnergyWindowTest::infiniteEnergyStaysOutOfTheCurve() {
  EnergyWindow window;
  window.show();
  window.Record(Moving(0, 1));
  window.Record(Moving(1, 1e3000L));
  window.Record(Moving(2, std::numeric_limits<Extended>::quiet_NaN()));
  window.Record(Moving(3, 2));
  QCOMPARE(window.history().samples().size(), 4u);
  QCOMPARE(Ys(window.series(0)), QList<double>({0.5, 2}));
  QCOMPARE(window.series(0)->points()[1].x(), 3.0);
  QVERIFY(window.energyAxis()->max() >= 2 && window.energyAxis()->max() < 1e300);
}

void EnergyWindowTest::speedIsThatOfTheRun() {
  EnergyWindow window;
  window.show();
  QCOMPARE(window.speedLabel()->text(), QString("Steps per second: -"));
  window.RunStarted(100);
  QTest::qWait(100);
  window.Record(Moving(150, 1));
  window.RunEnded();
  // 50 steps in a little over 0.1 s.
  const QString text = window.speedLabel()->text();
  QVERIFY2(text.startsWith("Steps per second: "), qPrintable(text));
  const double rate = text.mid(18).toDouble();
  QVERIFY2(rate > 50 && rate <= 500, qPrintable(text));
  // Idle samples later leave the figure of the run.
  window.Record(Moving(151, 1));
  QCOMPARE(window.speedLabel()->text(), text);
}

void EnergyWindowTest::energyAxisStartsAtZero() {
  // Energies near zero, far from it, none above zero, and an energy of the
  // group that is much larger than the others.
  const QList<QList<Extended>> speeds = {{0}, {100, 101, 102}, {0.001L, 2}, {1, 200}};
  for (const QList<Extended>& run : speeds) {
    EnergyWindow window;
    window.show();
    int32_t step = 0;
    for (Extended v : run) window.Record(Moving(step++, v, v / 2));
    QCOMPARE(window.energyAxis()->min(), 0.0);
    const double highest = static_cast<double>(run.back() * run.back()) * 0.625;
    QVERIFY(window.energyAxis()->max() >= highest);
    QVERIFY(window.energyAxis()->max() <= 2 * highest + 1);
  }
}

void EnergyWindowTest::singleSampleShowsAsAPointInsideTheAxes() {
  // Before a run, or after a revert: one sample, at step 0 or further on.
  for (const int32_t step : {0, 2665}) {
    EnergyWindow window;
    window.show();
    window.Record(Moving(step, 2, 1));
    QCOMPARE(window.series(0)->count(), 1);
    QVERIFY(window.series(0)->pointsVisible() && window.series(3)->pointsVisible());
    QVERIFY(window.stepAxis()->min() < step && step < window.stepAxis()->max());
    QCOMPARE(window.energyAxis()->min(), 0.0);
    QVERIFY(window.energyAxis()->max() > 2.5);  // the total, 4/2 + 1/2
    // The dot of the total is drawn where the point lies.
    const QImage shot = window.chartView()->grab().toImage();
    const QPointF at =
        window.chartView()->chart()->mapToPosition(window.series(0)->at(0), window.series(0));
    const QPoint pixel = window.chartView()->mapFromScene(at);
    QCOMPARE(shot.pixelColor(pixel * shot.devicePixelRatio()), QColor(Qt::white));
    // Two samples make a line, without dots.
    window.Record(Moving(step + 1, 2, 1));
    QVERIFY(!window.series(0)->pointsVisible());
  }
}

QTEST_MAIN(EnergyWindowTest)
#include "energywindow_test.moc"
