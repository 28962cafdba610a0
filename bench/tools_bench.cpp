// What the tools and the listing cost a run in the window: runs of the sample
// cloud of 100 taons started and stopped with Go, plain, with "Show Listing"
// ticked, with the energy window open, and while a trajectory is recorded
// every 10 steps. Each iteration is one run of
// RunSteps steps; compare the times per iteration.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "core/lawfast.h"
#include "core/run.h"
#include "support/scripted_dialogs.h"
#include "ui/energywindow.h"
#include "ui/mainform.h"
#include "ui/widgets.h"

namespace {

constexpr int RunSteps = 200;

struct Window {
  std::filesystem::path folder = std::filesystem::temp_directory_path() / "orvanta-tools-bench";
  orv::GlobalState state;
  orv::test::ScriptedDialogs dialogs;
  std::unique_ptr<orv::TMainForm> form;

  Window() {
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "Start.-am-") << ORVANTA_EXAMPLES_DIR "/cloud.ato";
    form = std::make_unique<orv::TMainForm>(state, dialogs, (folder / "Start.-am-").string());
    form->show();
    QCoreApplication::processEvents();
  }
  ~Window() {
    form.reset();
    std::filesystem::remove_all(folder);
  }

  // One run of `steps` steps through the Go button.
  void Run(int steps = RunSteps) {
    const int32_t until = state.StepCount + steps;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (state.StepCount < until) return;
      poll.stop();
      form->Go->click();
    });
    poll.start(0);
    form->Go->click();  // returns when the run has stopped
  }
};

// Runs of 1 step, which is what starting and stopping a run costs, and of
// 1000 steps, where that is a small part of the whole.
void RunLengths(benchmark::internal::Benchmark* b) {
  b->ArgName("steps")->Arg(1)->Arg(1000)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();
}

// Runs through Go.
void BM_RunInWindow(benchmark::State& state) {
  Window w;
  const int steps = static_cast<int>(state.range(0));
  for (auto _ : state) w.Run(steps);
  state.SetItemsProcessed(state.iterations() * steps);
}
BENCHMARK(BM_RunInWindow)->Apply(RunLengths);

// The same runs with "Show Listing" ticked: the listing follows the run.
void BM_RunWithListing(benchmark::State& state) {
  Window w;
  w.form->ShowList->setChecked(true);
  int fillings = 0;
  QObject::connect(&w.form->DaonsTable->listing(), &QAbstractItemModel::dataChanged,
                   [&fillings] { ++fillings; });
  for (auto _ : state) w.Run();
  state.SetItemsProcessed(state.iterations() * RunSteps);
  // How often the listing was filled, per run of RunSteps steps.
  state.counters["listings_per_run"] = static_cast<double>(fillings) / state.iterations();
}
BENCHMARK(BM_RunWithListing)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

// The same steps as the runner takes them, without the window: the speed that
// a run through Go is compared with.
void BM_RunWithoutWindow(benchmark::State& state) {
  Window w;
  orv::ForceEvaluator evaluator;
  const int steps = static_cast<int>(state.range(0));
  for (auto _ : state) {
    for (int i = 0; i < steps; ++i) orv::Step(w.state, w.form->ReadSwitches(), evaluator);
  }
  state.SetItemsProcessed(state.iterations() * steps);
}
BENCHMARK(BM_RunWithoutWindow)->Apply(RunLengths);

// A run of 1000 steps through Go and the same steps without the window, in
// turns within each iteration, so that the machine's drift (10-40 % within
// minutes) touches both alike: share = runner / window. Both start from the
// same state: the cloud's steps grow cheaper as it spreads (by a quarter over
// its first 5000 steps), so the turn that came second would be the faster.
void BM_WindowAgainstRunner(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  constexpr int Steps = 1000;
  Window w;
  orv::ForceEvaluator evaluator;
  const orv::GlobalState start = w.state;
  Clock::duration window{}, runner{};
  for (auto _ : state) {
    w.state = start;
    const auto a = Clock::now();
    w.Run(Steps);
    const auto b = Clock::now();
    w.state = start;
    const auto c = Clock::now();
    for (int i = 0; i < Steps; ++i) orv::Step(w.state, w.form->ReadSwitches(), evaluator);
    const auto d = Clock::now();
    window += b - a;
    runner += d - c;
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["window_ms"] = std::chrono::duration<double, std::milli>(window).count() / runs;
  state.counters["runner_ms"] = std::chrono::duration<double, std::milli>(runner).count() / runs;
  state.counters["share"] =
      static_cast<double>(runner.count()) / static_cast<double>(window.count());
}
BENCHMARK(BM_WindowAgainstRunner)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

void BM_RunWithEnergyWindow(benchmark::State& state) {
  Window w;
  w.form->Energy1->trigger();
  for (auto _ : state) w.Run();
  state.SetItemsProcessed(state.iterations() * RunSteps);
}
BENCHMARK(BM_RunWithEnergyWindow)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

void BM_RunRecordingTrajectory(benchmark::State& state) {
  Window w;
  w.dialogs.integerAnswers = {10};
  w.dialogs.fileAnswers = {QString::fromStdString((w.folder / "run.xyz").string())};
  w.form->RecordTrajectory1->trigger();
  for (auto _ : state) w.Run();
  w.form->RecordTrajectory1->trigger();
  state.SetItemsProcessed(state.iterations() * RunSteps);
}
BENCHMARK(BM_RunRecordingTrajectory)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

// One redraw of the energy window with a full history of changing energies,
// and the repaint that follows it: the window does this at most every
// EnergyWindow::RedrawMilliseconds during a run.
void BM_EnergyRedrawFullHistory(benchmark::State& state) {
  Window w;
  w.form->Energy1->trigger();
  orv::EnergyWindow& energy = *w.form->energyWindow();
  orv::GlobalState s = w.state;
  energy.hide();  // filled without drawing each sample
  for (s.StepCount = 0; s.StepCount < 4000; ++s.StepCount) {
    s.TaonUX[1] = 0.001L * (s.StepCount % 97);
    energy.Record(s);
  }
  energy.show();
  for (auto _ : state) {
    s.TaonUX[1] = 0.001L * (s.StepCount % 97);
    energy.Record(s);  // idle: redrawn at once
    energy.repaint();
    s.StepCount += energy.history().stride();  // every iteration a new point
  }
}
BENCHMARK(BM_EnergyRedrawFullHistory)->Unit(benchmark::kMillisecond);

// What the energy window adds to every step of a run between two redraws:
// the energy of 100 taons and its sample.
void BM_EnergyRecordDuringRun(benchmark::State& state) {
  Window w;
  w.form->Energy1->trigger();
  orv::EnergyWindow& energy = *w.form->energyWindow();
  orv::GlobalState s = w.state;
  energy.RunStarted(s.StepCount);
  for (auto _ : state) {
    ++s.StepCount;
    energy.Record(s);
  }
  energy.RunEnded();
}
BENCHMARK(BM_EnergyRecordDuringRun);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
