// The kinetic energy of the ensemble, 1/2 * sum of |u|^2 over the present
// taons, in total and per group, and a bounded history of it per step for a
// live plot.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/global.h"

namespace orv {

struct KineticEnergy {
  Extended total = 0;
  // Part of each group: group[1..3]; entry 0 is unused.
  std::array<Extended, 4> group{};
};

// The energy of the current velocities TaonUX, TaonUY, TaonUZ of the present
// slots 1..TaonCount, each sum taken in ascending slot order. Never fails and
// leaves the floating-point flags as they were: an overflow to infinity is a
// value to show, not an error of the run.
KineticEnergy ComputeKineticEnergy(const GlobalState& state);

// One plotted point: the energy after step `step`.
struct EnergySample {
  int32_t step = 0;
  double total = 0;
  std::array<double, 4> group{};  // group[1..3]
};

// The energy per step, kept within `capacity` samples: when full, every other
// sample is dropped and from then on only every stride-th step is kept, so a
// long run stays a curve of bounded size over its whole length. A sample whose
// step does not follow the last one (a reverted or reloaded ensemble) first
// drops every sample at or after its step, so the curve always reads forward.
class EnergyHistory {
 public:
  explicit EnergyHistory(std::size_t capacity = 4096);

  void Add(int32_t step, const KineticEnergy& energy);
  void Clear();

  const std::vector<EnergySample>& samples() const { return samples_; }
  // Steps between two kept samples: 1 until the history was first thinned.
  int32_t stride() const { return stride_; }
  std::size_t capacity() const { return capacity_; }
  // Counts every change, so a viewer knows when to redraw.
  uint64_t version() const { return version_; }

 private:
  void Thin();

  std::size_t capacity_;
  std::vector<EnergySample> samples_;
  int32_t stride_ = 1;
  uint64_t version_ = 0;
};

}  // namespace orv
