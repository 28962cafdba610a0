// Cost of numbers as text: a full listing writes 300 values per refresh.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/numtext.h"

namespace {

std::vector<orv::Extended> ListingValues() {
  std::vector<orv::Extended> values;
  for (int i = 1; i <= 300; ++i) values.push_back(std::sin(0.37L * i) * std::pow(10.0L, i % 9 - 4));
  return values;
}

void BM_FormatListing(benchmark::State& state) {
  const std::vector<orv::Extended> values = ListingValues();
  for (auto _ : state) {
    for (const orv::Extended v : values) benchmark::DoNotOptimize(orv::FormatGeneral(v));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values.size()));
}
BENCHMARK(BM_FormatListing);

void BM_ParseFields(benchmark::State& state) {
  std::vector<std::string> texts;
  for (const orv::Extended v : ListingValues()) texts.push_back(orv::FormatGeneral(v));
  for (auto _ : state) {
    for (const std::string& t : texts) benchmark::DoNotOptimize(orv::ParseExtended(t));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
}
BENCHMARK(BM_ParseFields);

}  // namespace

BENCHMARK_MAIN();
