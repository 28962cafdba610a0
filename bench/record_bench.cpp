// Time of one load (read + unpack) and one save (pack + atomic write, with its
// fsync) of an ensemble file, and of the in-memory copies alone.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "io/record.h"

namespace {

struct BenchFolder {
  BenchFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "orvanta-bench-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~BenchFolder() { std::filesystem::remove_all(path); }
  std::string File(const char* name) const { return path + "/" + name; }
  std::string path;
};

orv::GlobalState Ensemble() {
  orv::GlobalState s;
  for (int j = 1; j <= orv::MaxTaons; ++j) {
    s.TaonPresent[j] = 1;
    s.TaonX[j] = j * 0.1L;
    s.TaonY[j] = -j * 0.2L;
    s.TaonZ[j] = j * 0.3L;
  }
  return s;
}

void BM_LoadEnsembleFile(benchmark::State& state) {
  BenchFolder dir;
  orv::GlobalState s = Ensemble();
  orv::PackTaonRecord(s);
  orv::WriteTaonFile(s, dir.File("a.ato"));
  for (auto _ : state) {
    if (!orv::ReadTaonFile(s, dir.File("a.ato"))) state.SkipWithError("cannot open");
    orv::UnpackTaonRecord(s);
    benchmark::DoNotOptimize(s.TaonX[50]);
  }
}
BENCHMARK(BM_LoadEnsembleFile);

void BM_SaveEnsembleFile(benchmark::State& state) {
  BenchFolder dir;
  orv::GlobalState s = Ensemble();
  for (auto _ : state) {
    orv::PackTaonRecord(s);
    orv::WriteTaonFile(s, dir.File("a.ato"));
  }
}
BENCHMARK(BM_SaveEnsembleFile)->Unit(benchmark::kMicrosecond);

void BM_PackAndUnpack(benchmark::State& state) {
  orv::GlobalState s = Ensemble();
  for (auto _ : state) {
    orv::PackTaonRecord(s);
    orv::UnpackTaonRecord(s);
    benchmark::DoNotOptimize(s.FileRecord.data());
  }
}
BENCHMARK(BM_PackAndUnpack);

}  // namespace

BENCHMARK_MAIN();
