// Fuzz target: painting an ensemble file's taons and the spiral into the
// canvas image of the window.
//
// The bytes are an ensemble record (padded with zeros when short) and the
// view and display switches after it. Painting must never fail nor leave a
// floating-point flag; the canvas keeps its size; without numbers only black
// and the colours of the dots appear; the last dot drawn shows its colour at
// its pixel; and a spiral of another figure kind is all black.
#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>

#include "fuzz_target.h"
#include "io/record.h"
#include "odd_records.h"
#include "record_tail.h"
#include "ui/scene.h"

namespace orv::fuzz {
namespace {

constexpr int CanvasWidth = 854;
constexpr int CanvasHeight = 400;

std::optional<QGuiApplication> g_app;

GlobalState EnsembleOf(const uint8_t* data, size_t size, const Tail& t) {
  GlobalState s;
  std::memcpy(s.FileRecord.data(), data, std::min<size_t>(size, TaonRecordSize));
  UnpackTaonRecord(s);
  ViewFrom(s, t);
  s.ShowNumbersOn = t.Byte(0) & 1;
  s.FigureKind = (t.Byte(0) & 4) ? 2 : 1;
  // The spiral turns by whole angle steps, as the view controls turn it.
  s.DeltaTeta = s.AngleStep * static_cast<int8_t>(t.Byte(5));
  s.DeltaPsi = s.AngleStep * static_cast<int8_t>(t.Byte(6));
  s.DeltaPhi = s.AngleStep * static_cast<int8_t>(t.Byte(7));
  return s;
}

// Whether every pixel is one of the colours; the canvas is black but for a
// few dots, so black is tested first.
bool OnlyColours(const QImage& canvas, std::initializer_list<QRgb> allowed) {
  for (int y = 0; y < canvas.height(); ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
    for (int x = 0; x < canvas.width(); ++x) {
      const QRgb c = line[x] | 0xFF000000u;
      if (c != qRgb(0, 0, 0) && std::find(allowed.begin(), allowed.end(), c) == allowed.end()) {
        return false;
      }
    }
  }
  return true;
}

void CheckCanvas(const QImage& canvas) {
  FUZZ_CHECK(canvas.width() == CanvasWidth && canvas.height() == CanvasHeight,
             "painting changed the canvas size");
}

void PaintTaons(GlobalState s, const SceneStyle& style) {
  QImage canvas(CanvasWidth, CanvasHeight, QImage::Format_RGB32);
  FUZZ_CHECK(LeavesNoErrorFlag([&] { PaintEnsemble(s, canvas, style); }),
             "painting left a float flag");
  CheckCanvas(canvas);
  if (!s.ShowNumbersOn) {
    FUZZ_CHECK(OnlyColours(canvas, {qRgb(0, 255, 0), qRgb(255, 255, 0), qRgb(255, 0, 0)}),
               "a colour that no dot has");
  }
  for (int i = MaxTaons; i >= 1; --i) {
    if (s.TaonPresent[i] == 0 || !s.ScreenValid[i]) continue;
    const int x = s.ScreenX[i], y = s.ScreenY[i];
    if (x >= 0 && y >= 0 && x < CanvasWidth && y < CanvasHeight) {
      FUZZ_CHECK(canvas.pixel(x, y) == TaonColour(i, MaxTaons, style.taoscope).rgb(),
                 "the last dot drawn is not at its pixel");
    }
    break;
  }
}

void PaintTheSpiral(GlobalState s, const SceneStyle& style) {
  QImage canvas(CanvasWidth, CanvasHeight, QImage::Format_RGB32);
  FUZZ_CHECK(LeavesNoErrorFlag([&] { PaintSpiral(s, canvas, style); }),
             "the spiral left a float flag");
  CheckCanvas(canvas);
  if (s.FigureKind != 1) {
    FUZZ_CHECK(OnlyColours(canvas, {}), "another figure kind drew something");
  } else if (!s.ShowNumbersOn) {
    FUZZ_CHECK(OnlyColours(canvas, {qRgb(255, 0, 0), qRgb(255, 255, 255)}),
               "a colour that no segment has");
  }
}

}  // namespace

std::vector<std::string> Seeds() {
  std::vector<std::string> seeds = OddRecords();
  // Numbers on, Taoscope colours, and the second figure kind.
  seeds.push_back(OrdinaryRecord() + std::string("\x03", 1));
  seeds.push_back(OrdinaryRecord() + std::string("\x04", 1));
  return seeds;
}

}  // namespace orv::fuzz

using namespace orv;
using namespace orv::fuzz;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  g_app.emplace(*argc, *argv);
  // Gone before the exit handlers that Qt registered while it started.
  std::atexit([] { g_app.reset(); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Tail tail = TailOf(data, size);
  const GlobalState s = EnsembleOf(data, size, tail);
  SceneStyle style;
  style.taoscope = tail.Byte(0) & 2;
  style.font = QFont("DejaVu Sans", 8);
  PaintTaons(s, style);
  PaintTheSpiral(s, style);
  return 0;
}
