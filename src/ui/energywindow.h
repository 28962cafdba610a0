// The energy window: a live plot, per step, of the ensemble's kinetic energy
// 1/2 * sum |u|^2 over the present taons, in total and per group, with the
// speed of the run in progress. Samples are taken at every step; the plot is
// brought up to date at most every RedrawMilliseconds, so that watching the
// energy costs the run next to nothing.
#pragma once

#include <QElapsedTimer>
#include <QWidget>
#include <array>
#include <cstddef>
#include <cstdint>

#include "core/energy.h"
#include "core/global.h"

class QChart;
class QChartView;
class QLabel;
class QLineSeries;
class QValueAxis;

namespace orv {

class EnergyWindow : public QWidget {
  Q_OBJECT
 public:
  static constexpr int RedrawMilliseconds = 250;
  // Points per curve at most: a few per pixel of the plot's width, and cheap
  // enough to redraw that the run slows by no more than a per cent or two.
  static constexpr std::size_t PlotPoints = 2048;

  explicit EnergyWindow(QWidget* parent = nullptr);

  // Takes the energy of the state after its step StepCount. While idle the
  // plot follows at once; during a run at the next redraw that is due.
  void Record(const GlobalState& state);
  // A run begins at step `step`: the speed is measured from here.
  void RunStarted(int32_t step);
  // The run has ended: the plot and the speed show its last step.
  void RunEnded();
  // Brings the curves, the axes and the speed up to date now.
  void Redraw();

  const EnergyHistory& history() const { return history_; }
  // 0 is the total, 1..3 the groups.
  QLineSeries* series(int k) const { return series_[k]; }
  QValueAxis* stepAxis() const { return stepAxis_; }
  QValueAxis* energyAxis() const { return energyAxis_; }
  QLabel* speedLabel() const { return speed_; }
  QChartView* chartView() const { return view_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void SetRanges();
  void ShowSpeed();

  EnergyHistory history_{PlotPoints};
  uint64_t shownVersion_ = UINT64_MAX;
  QChart* chart_;
  QChartView* view_;
  std::array<QLineSeries*, 4> series_{};
  QValueAxis* stepAxis_;
  QValueAxis* energyAxis_;
  QLabel* speed_;
  QElapsedTimer redrawClock_;
  QElapsedTimer runClock_;
  bool running_ = false;
  int32_t runFirstStep_ = 0;
  int32_t lastStep_ = 0;
};

}  // namespace orv
