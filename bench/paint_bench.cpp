// What the window adds to a step: painting one frame of the ensemble or the
// spiral into the canvas, filling the listing once, and the whole per-step
// work of the window (paint, show, one pass over the events).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/lawfast.h"
#include "core/run.h"
#include "figures/figures.h"
#include "io/record.h"
#include "support/scripted_dialogs.h"
#include "ui/mainform.h"
#include "ui/scene.h"

namespace {

// 100 present taons spread over the drawing area.
orv::GlobalState Cloud() {
  orv::GlobalState s;
  s.ScreenCenterX = 423;
  s.ScreenCenterY = 144;
  for (int i = 1; i <= orv::MaxTaons; ++i) {
    s.TaonPresent[i] = 1;
    s.ViewX[i] = s.TaonX[i] = -3 + 0.06L * i;
    s.ViewY[i] = s.TaonY[i] = 0.5L - 0.01L * i;
    s.ViewZ[i] = s.TaonZ[i] = -1.2L + 0.024L * ((i * 37) % 100);
  }
  s.Teta = 0.3L;
  s.Phi = -0.2L;
  s.RunParameters.dt = 0.001L;
  const orv::Extended letters[6] = {1, 1, 2, 3, 4, 5};  // A, B, C, D, F, G
  for (int g = 1; g <= 3; ++g) {
    for (int l = 0; l < 6; ++l) s.RunParameters.Group(g, l) = letters[l];
  }
  return s;
}

orv::SceneStyle Style() {
  orv::SceneStyle style;
  style.font = QFont("DejaVu Sans");
  style.font.setPointSize(8);
  style.font.setStyleStrategy(QFont::NoAntialias);
  return style;
}

void BM_PaintEnsemble(benchmark::State& state) {
  orv::GlobalState s = Cloud();
  s.ShowNumbersOn = state.range(0) != 0;
  QImage canvas(846, 289, QImage::Format_RGB32);
  for (auto _ : state) {
    orv::PaintEnsemble(s, canvas, Style());
    benchmark::DoNotOptimize(canvas.constBits());
  }
}
BENCHMARK(BM_PaintEnsemble)->Arg(0)->Arg(1)->ArgName("numbers");

void BM_PaintSpiral(benchmark::State& state) {
  orv::GlobalState s;
  orv::BuildDefaultFigure(s);
  s.ScreenCenterX = 423;
  s.ScreenCenterY = 144;
  s.DeltaPhi = 0.01L;
  QImage canvas(846, 289, QImage::Format_RGB32);
  for (auto _ : state) {
    orv::PaintSpiral(s, canvas, Style());
    benchmark::DoNotOptimize(canvas.constBits());
  }
}
BENCHMARK(BM_PaintSpiral);

// A main window in the taon view on a start file of its own.
struct Window {
  std::filesystem::path folder = std::filesystem::temp_directory_path() / "orvanta-paint-bench";
  orv::GlobalState state;
  orv::test::ScriptedDialogs dialogs;
  std::unique_ptr<orv::TMainForm> form;

  Window() {
    std::filesystem::create_directories(folder);
    orv::GlobalState cloud = Cloud();
    orv::PackTaonRecord(cloud);
    orv::WriteTaonFile(cloud, (folder / "cloud.ato").string());
    std::ofstream(folder / "Start.-am-") << (folder / "cloud.ato").string();
    form = std::make_unique<orv::TMainForm>(state, dialogs, (folder / "Start.-am-").string());
    form->show();
    QCoreApplication::processEvents();
  }
  ~Window() {
    form.reset();
    std::filesystem::remove_all(folder);
  }
};

void BM_ShowListing(benchmark::State& state) {
  Window w;
  for (auto _ : state) w.form->ShowListing();
}
BENCHMARK(BM_ShowListing);

// Filling the listing and bringing it to the screen: what a run with "Show
// Listing" ticked adds once a display frame.
void BM_ShowListingOnScreen(benchmark::State& state) {
  Window w;
  for (auto _ : state) {
    w.form->ShowListing();
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_ShowListingOnScreen);

// Paint, ask for the canvas to be shown, and one pass over the events: what
// the window does after each step of a run with the listing off.
void BM_WindowPartOfAStep(benchmark::State& state) {
  Window w;
  for (auto _ : state) {
    w.form->PaintEnsemble();
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_WindowPartOfAStep);

// Steps of a 100-taon run without a window and with the window's work after
// each step (paint, show at most once a frame, one pass over the events).
void RunSteps(benchmark::State& state, bool inWindow) {
  Window w;
  w.state.RunIdle = false;  // as during a run: the screen is updated once a frame
  orv::ForceEvaluator evaluator;
  for (auto _ : state) {
    orv::Step(w.state, w.form->ReadSwitches(), evaluator);
    if (inWindow) {
      w.form->PaintEnsemble();
      QCoreApplication::processEvents();
    }
  }
  w.state.RunIdle = true;
}
void BM_StepWithoutWindow(benchmark::State& state) {
  RunSteps(state, false);
}
void BM_StepInWindow(benchmark::State& state) {
  RunSteps(state, true);
}
BENCHMARK(BM_StepWithoutWindow)->MinTime(2);
BENCHMARK(BM_StepInWindow)->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
