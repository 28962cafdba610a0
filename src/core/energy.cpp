#include "core/energy.h"

#include <algorithm>
#include <limits>

namespace orv {

namespace {

// The nearest double, with values beyond its range as infinities of their
// sign rather than an out-of-range conversion.
double ToPlotValue(Extended v) {
  constexpr Extended largest = std::numeric_limits<double>::max();
  if (v > largest) return std::numeric_limits<double>::infinity();
  if (v < -largest) return -std::numeric_limits<double>::infinity();
  return static_cast<double>(v);
}

}  // namespace

KineticEnergy ComputeKineticEnergy(const GlobalState& state) {
  const KeepFloatFlags keep;
  KineticEnergy energy;
  const int N = SlotCount(state);
  for (int j = 1; j <= N; ++j) {
    if (state.TaonPresent[j] == 0) continue;
    const Extended ux = state.TaonUX[j], uy = state.TaonUY[j], uz = state.TaonUZ[j];
    const Extended part = 0.5L * (ux * ux + uy * uy + uz * uz);
    energy.total += part;
    energy.group[GroupOf(j, N)] += part;
  }
  return energy;
}

EnergyHistory::EnergyHistory(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 2)) {
  samples_.reserve(capacity_);
}

void EnergyHistory::Add(int32_t step, const KineticEnergy& energy) {
  const bool wentBack = !samples_.empty() && samples_.back().step >= step;
  const auto after = wentBack
                         ? std::find_if(samples_.begin(), samples_.end(),
                                        [step](const EnergySample& s) { return s.step >= step; })
                         : samples_.end();
  if (wentBack) {
    samples_.erase(after, samples_.end());
    if (samples_.empty()) stride_ = 1;
  }
  // Only every stride-th step of a thinned history is kept; the state that a
  // going back left is always shown.
  if (!wentBack && !samples_.empty() &&
      static_cast<int64_t>(step) - samples_.back().step < stride_) {
    return;
  }
  if (samples_.size() == capacity_) Thin();
  EnergySample sample;
  sample.step = step;
  const KeepFloatFlags keep;  // rounding to double is inexact, never an error
  sample.total = ToPlotValue(energy.total);
  for (int g = 1; g <= 3; ++g) sample.group[g] = ToPlotValue(energy.group[g]);
  samples_.push_back(sample);
  ++version_;
}

void EnergyHistory::Clear() {
  samples_.clear();
  stride_ = 1;
  ++version_;
}

void EnergyHistory::Thin() {
  // Keeps the first sample and every other one after it.
  std::size_t kept = 0;
  for (std::size_t k = 0; k < samples_.size(); k += 2) samples_[kept++] = samples_[k];
  samples_.resize(kept);
  stride_ = stride_ > INT32_MAX / 2 ? INT32_MAX : stride_ * 2;
  ++version_;
}

}  // namespace orv
