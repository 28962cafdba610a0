// Each sample ensemble in examples/ runs in the modes its commentary names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/lawfast.h"
#include "core/run.h"
#include "io/checkpoint.h"
#include "io/documents.h"
#include "io/record.h"

namespace orv {
namespace {

const std::string ExamplesDir = ORVANTA_EXAMPLES_DIR;

struct ExampleRun {
  const char* name;
  BoundaryMode mode;
  bool blockade;
  bool expPart;
  bool cool;
  int present;   // taons present in the file
  double bound;  // no coordinate of a present taon gets beyond this
};

// Runs each example 200 steps in the modes it is meant for: no floating-point
// error, and the ensemble stays together.
TEST(Examples, RunInTheirModesWithoutFloatError) {
  const ExampleRun runs[] = {
      {"square", BoundaryMode::AtomStand, false, false, false, 4, 1},
      {"square", BoundaryMode::AtomStand, false, true, false, 4, 1},
      {"cloud", BoundaryMode::AtomStand, false, false, false, 100, 6},
      {"cloud", BoundaryMode::AtomStand, false, false, true, 100, 6},
      {"cloud", BoundaryMode::AtomStand, false, true, false, 100, 6},
      {"contact", BoundaryMode::HotContact, false, false, false, 55, 3.4},
      {"contact", BoundaryMode::ColdContact, false, false, false, 55, 3.4},
      {"elcurrent1", BoundaryMode::ElecCurrent1, false, false, false, 61, 1.2},
      {"elcurrent2", BoundaryMode::ElecCurrent2, false, false, false, 62, 1.1},
      {"blockade", BoundaryMode::AtomStand, true, false, false, 100, 6},
      {"blockade", BoundaryMode::AtomStand, false, false, false, 100, 6},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(std::string(run.name) + " mode " + std::to_string(static_cast<int>(run.mode)) +
                 (run.blockade ? " blockade" : "") + (run.expPart ? " exp" : "") +
                 (run.cool ? " cool" : ""));
    const std::string file = ExamplesDir + "/" + run.name + ".ato";
    GlobalState s;
    ASSERT_TRUE(ReadTaonFile(s, file));
    UnpackTaonRecord(s);
    EXPECT_EQ(std::count_if(s.TaonPresent.begin() + 1, s.TaonPresent.end(),
                            [](uint8_t p) { return p != 0; }),
              run.present);
    EXPECT_NE(LoadCommentary(file), std::nullopt);

    RunSwitches sw;
    sw.boundary = run.mode;
    sw.Blockade = run.blockade;
    sw.Cool = run.cool;
    sw.law.ExpPartOn = run.expPart;
    ForceEvaluator evaluator;
    for (int step = 1; step <= 200; ++step) {
      ASSERT_NO_THROW(Step(s, sw, evaluator)) << "step " << step;
    }
    EXPECT_EQ(s.StepCount, 200);
    for (int j = 1; j <= MaxTaons; ++j) {
      if (!s.TaonPresent[j]) continue;
      for (Extended v : {s.TaonX[j], s.TaonY[j], s.TaonZ[j]}) {
        EXPECT_LT(std::fabs(v), run.bound) << "slot " << j;
      }
    }
  }
}

// The state after 1000 steps of each sample in its mode, pinned by the CRC-32
// of its checkpoint: the same on one thread and on every CPU, and on every
// x86-64 processor with the correctly rounded math. A change that moves the
// bits of the plain law and the fast evaluator alike fails here. (An
// unoptimized build, as the sanitizers', takes too long for 12000 steps.)
TEST(Examples, ThousandStepsGiveTheirPinnedDigests) {
#ifndef NDEBUG
  GTEST_SKIP() << "the pinned digests are checked in optimized builds";
#endif
  struct Pinned {
    const char* name;
    BoundaryMode mode;
    bool blockade;
    bool expPart;
    uint32_t crc;
  };
  const Pinned runs[] = {
      {"square", BoundaryMode::AtomStand, false, true, 0x186a1814u},
      {"cloud", BoundaryMode::AtomStand, false, false, 0x302e761du},
      {"contact", BoundaryMode::HotContact, false, false, 0xce9e0a49u},
      {"elcurrent1", BoundaryMode::ElecCurrent1, false, false, 0xf96f2ef2u},
      {"elcurrent2", BoundaryMode::ElecCurrent2, false, false, 0xc943b223u},
      {"blockade", BoundaryMode::AtomStand, true, false, 0xa3117efdu},
  };
  for (const Pinned& run : runs) {
    for (int threads : {1, 0}) {
      SCOPED_TRACE(std::string(run.name) + (threads == 1 ? ", one thread" : ", every CPU"));
      GlobalState s;
      ASSERT_TRUE(ReadTaonFile(s, ExamplesDir + "/" + run.name + ".ato"));
      UnpackTaonRecord(s);
      RunSwitches sw;
      sw.boundary = run.mode;
      sw.Blockade = run.blockade;
      sw.law.ExpPartOn = run.expPart;
      ForceEvaluator evaluator;
      for (int step = 1; step <= 1000; ++step) Step(s, sw, evaluator, threads);
      // Up to the checkpoint's own check sum, which would make every CRC alike.
      const std::string bytes = CheckpointBytes(s, LawMath::Correct);
      const uint32_t crc = Crc32(std::string_view(bytes).substr(0, CheckpointSumOffset));
      EXPECT_EQ(crc, run.crc) << std::hex << "0x" << crc;
    }
  }
}

}  // namespace
}  // namespace orv
