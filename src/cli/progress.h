// The progress bar of a run on a terminal, and the summary at its end.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace orv::cli {

using Clock = std::chrono::steady_clock;

// "1000 steps in 2.35 s, 425.5 steps/s".
std::string RunSummary(int64_t steps, double seconds);

// "1:02:03" for a duration in seconds; "--:--" when not known yet.
std::string Duration(double seconds);

// One line, redrawn in place at most ten times a second:
// "[#########...........]  4500/10000 steps  812.3 steps/s  0:06 left".
// A disabled bar draws nothing.
class ProgressBar {
 public:
  ProgressBar(std::FILE* out, bool enabled, int64_t total);
  ~ProgressBar() { Clear(); }
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;
  // done steps of total have been made.
  void Update(int64_t done);
  // Removes the bar from the line, so that messages start on a clean line;
  // the destructor does it too, also when a run ends by an exception.
  void Clear();

 private:
  void Draw(int64_t done, Clock::time_point now);

  std::FILE* out_;
  bool enabled_;
  int64_t total_;
  Clock::time_point start_;
  Clock::time_point last_draw_;
  bool drawn_ = false;
};

}  // namespace orv::cli
