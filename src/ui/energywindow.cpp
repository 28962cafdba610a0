#include "ui/energywindow.h"

#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QLineSeries>
#include <QList>
#include <QPointF>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "ui/colours.h"

namespace orv {

namespace {

// Short enough for the legend of a narrow window; the colours are the groups'.
const char* const SeriesNames[4] = {"Total", "Group 1", "Group 2", "Group 3"};

double ValueOf(const EnergySample& sample, int k) {
  return k == 0 ? sample.total : sample.group[k];
}

// Shows [low, high] widened to whole ticks of 1, 2 or 5 times a power of ten
// (and at least `smallestTick`), about five of them. The axis' own
// applyNiceNumbers would do the same but lays the whole chart out anew each
// time, which costs several times the redraw itself.
void SetNiceRange(QValueAxis* axis, double low, double high, double smallestTick) {
  const double raw = (high - low) / 4;
  double tick = std::pow(10.0, std::floor(std::log10(raw)));
  for (double factor : {1.0, 2.0, 5.0, 10.0}) {
    if (factor * tick >= raw) {
      tick *= factor;
      break;
    }
  }
  tick = std::max(tick, smallestTick);
  if (!std::isfinite(tick) || tick <= 0) {
    axis->setRange(low, high);
    return;
  }
  axis->setTickType(QValueAxis::TicksDynamic);
  axis->setTickAnchor(0);
  axis->setTickInterval(tick);
  axis->setRange(std::floor(low / tick) * tick, std::ceil(high / tick) * tick);
}

}  // namespace

EnergyWindow::EnergyWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("EnergyWindow");
  setWindowTitle("Energy");
  // Each part goes to its owner as it is made: the view owns the chart it
  // makes, the chart its axes and series.
  view_ = new QChartView(this);
  view_->setObjectName("EnergyChart");
  chart_ = view_->chart();
  stepAxis_ = new QValueAxis;
  chart_->addAxis(stepAxis_, Qt::AlignBottom);
  energyAxis_ = new QValueAxis;
  chart_->addAxis(energyAxis_, Qt::AlignLeft);
  chart_->setTheme(QChart::ChartThemeDark);
  chart_->setTitle("Kinetic energy 1/2 \u03a3|u|\u00b2 of the present taons");
  chart_->setAnimationOptions(QChart::NoAnimation);
  stepAxis_->setTitleText("Step");
  stepAxis_->setLabelFormat("%d");
  energyAxis_->setTitleText("Kinetic energy");
  energyAxis_->setLabelFormat("%.6g");
  const QColor colours[4] = {Qt::white, colours::Lime, colours::Yellow, colours::Red};
  for (int k = 0; k < 4; ++k) {
    auto* line = new QLineSeries;
    chart_->addSeries(line);
    line->setName(SeriesNames[k]);
    line->setColor(colours[k]);
    line->attachAxis(stepAxis_);
    line->attachAxis(energyAxis_);
    series_[k] = line;
  }
  speed_ = new QLabel(this);
  speed_->setObjectName("StepsPerSecond");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(view_, 1);
  layout->addWidget(speed_);
  ShowSpeed();
  SetRanges();
  resize(640, 420);
}

void EnergyWindow::Record(const GlobalState& state) {
  history_.Add(state.StepCount, ComputeKineticEnergy(state));
  lastStep_ = state.StepCount;
  if (!running_ || !redrawClock_.isValid() || redrawClock_.elapsed() >= RedrawMilliseconds) {
    Redraw();
  }
}

void EnergyWindow::RunStarted(int32_t step) {
  running_ = true;
  runFirstStep_ = step;
  lastStep_ = step;
  runClock_.start();
  ShowSpeed();
}

void EnergyWindow::RunEnded() {
  ShowSpeed();  // the speed of the run, measured at its end
  running_ = false;
  Redraw();
}

void EnergyWindow::Redraw() {
  redrawClock_.start();
  ShowSpeed();
  // A hidden window keeps its samples and draws them when shown.
  if (!isVisible() || shownVersion_ == history_.version()) return;
  shownVersion_ = history_.version();
  const std::vector<EnergySample>& samples = history_.samples();
  for (int k = 0; k < 4; ++k) {
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(samples.size()));
    for (const EnergySample& sample : samples) {
      const double value = ValueOf(sample, k);
      // A curve has no place for an infinite or undefined energy.
      if (std::isfinite(value)) points.append(QPointF(sample.step, value));
    }
    series_[k]->replace(points);
    // A line needs two points; a single one is shown as a dot.
    series_[k]->setPointsVisible(points.size() == 1);
  }
  SetRanges();
}

void EnergyWindow::SetRanges() {
  const std::vector<EnergySample>& samples = history_.samples();
  double first = 0, last = 1;
  if (samples.size() == 1) {
    // The single point stands inside the plot, not on its edge.
    first = samples.front().step - 0.5;
    last = samples.front().step + 0.5;
  } else if (!samples.empty()) {
    first = samples.front().step;
    last = std::max<double>(samples.back().step, first + 1);
  }
  SetNiceRange(stepAxis_, first, last, 1);  // whole ticks for whole step numbers
  // A kinetic energy is never negative: the axis starts at 0 and reaches a
  // little above the highest finite value (1 when there is none above 0).
  double high = 0;
  for (const EnergySample& sample : samples) {
    for (int k = 0; k < 4; ++k) {
      const double value = ValueOf(sample, k);
      if (std::isfinite(value)) high = std::max(high, value);
    }
  }
  SetNiceRange(energyAxis_, 0, high > 0 ? 1.05 * high : 1, 0);
}

void EnergyWindow::ShowSpeed() {
  if (!runClock_.isValid()) {
    speed_->setText("Steps per second: -");
    return;
  }
  if (!running_) return;  // keeps the figure of the run that ended
  const double seconds = static_cast<double>(runClock_.nsecsElapsed()) * 1e-9;
  const double steps = static_cast<double>(lastStep_) - runFirstStep_;
  const double rate = seconds > 0 ? steps / seconds : 0;
  speed_->setText(QString("Steps per second: %1").arg(rate, 0, 'f', rate < 100 ? 1 : 0));
}

void EnergyWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  Redraw();
}

}  // namespace orv
