#include "cli/progress.h"

#include <cmath>

namespace orv::cli {

namespace {

constexpr auto RedrawInterval = std::chrono::milliseconds(100);
constexpr int BarWidth = 24;

double Rate(int64_t steps, double seconds) {
  return seconds > 0 ? steps / seconds : 0;
}

}  // namespace

std::string RunSummary(int64_t steps, double seconds) {
  char text[128];
  std::snprintf(text, sizeof text, "%lld steps in %.2f s, %.1f steps/s",
                static_cast<long long>(steps), seconds, Rate(steps, seconds));
  return text;
}

std::string Duration(double seconds) {
  if (!(seconds >= 0) || seconds > 1e9) return "--:--";
  const long long total = std::llround(seconds);
  char text[32];
  if (total >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60,
                  total % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", total / 60, total % 60);
  }
  return text;
}

ProgressBar::ProgressBar(std::FILE* out, bool enabled, int64_t total)
    : out_(out), enabled_(enabled), total_(total), start_(Clock::now()), last_draw_(start_) {}

void ProgressBar::Update(int64_t done) {
  if (!enabled_) return;
  const auto now = Clock::now();
  if (drawn_ && now - last_draw_ < RedrawInterval && done < total_) return;
  Draw(done, now);
}

void ProgressBar::Draw(int64_t done, Clock::time_point now) {
  const double seconds = std::chrono::duration<double>(now - start_).count();
  const double rate = Rate(done, seconds);
  const int filled = total_ > 0 ? static_cast<int>(BarWidth * done / total_) : BarWidth;
  const std::string bar = std::string(filled, '#') + std::string(BarWidth - filled, '.');
  const std::string left = rate > 0 ? Duration((total_ - done) / rate) : Duration(-1);
  std::fprintf(out_, "\r[%s]  %lld/%lld steps  %.1f steps/s  %s left\033[K", bar.c_str(),
               static_cast<long long>(done), static_cast<long long>(total_), rate, left.c_str());
  std::fflush(out_);
  last_draw_ = now;
  drawn_ = true;
}

void ProgressBar::Clear() {
  if (!drawn_) return;
  std::fprintf(out_, "\r\033[K");
  std::fflush(out_);
  drawn_ = false;
}

}  // namespace orv::cli
