#include "cli/print.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>

#include "cli/messages.h"
#include "cli/status.h"
#include "core/numtext.h"

namespace orv::cli {

namespace {

constexpr const char* ParameterNames[TRunParameters::Count] = {
    "dt", "A1", "B1", "C1", "D1", "F1", "G1", "A2", "B2", "C2",
    "D2", "F2", "G2", "A3", "B3", "C3", "D3", "F3", "G3"};

// The general format, which shows -0 as 0; printed, a value keeps its sign.
std::string PrintedNumber(Extended v) {
  if (v == 0 && std::signbit(v)) return "-0";
  return FormatGeneral(v, '.');
}

}  // namespace

void PrintEnsemble(const GlobalState& state, LawMath math, std::FILE* out) {
  for (int k = 0; k < TRunParameters::Count; ++k) {
    std::fprintf(out, "%s = %s\n", ParameterNames[k],
                 PrintedNumber(state.RunParameters[k]).c_str());
  }
  std::fprintf(out, "math = %s\n", std::string(LawMathName(math)).c_str());
  for (int j = 1; j <= SlotCount(state); ++j) {
    if (state.TaonPresent[j] == 0) continue;
    std::string row = std::to_string(j);
    for (Extended v : {state.TaonX[j], state.TaonY[j], state.TaonZ[j], state.TaonUX[j],
                       state.TaonUY[j], state.TaonUZ[j]}) {
      row += ' ';
      row += PrintedNumber(v);
    }
    std::fprintf(out, "%s\n", row.c_str());
  }
}

int FinishStandardOutput() {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return ExitOk;
  const int err = errno;
  Report(std::string("standard output: ") + (err != 0 ? std::strerror(err) : "write error"));
  return ExitFileError;
}

}  // namespace orv::cli
