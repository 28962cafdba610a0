// Ensembles for the runner tests, made with the core's own functions in a
// temporary folder of each test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/program.h"
#include "core/global.h"
#include "core/run.h"
#include "io/record.h"

namespace orv::test {

namespace fs = std::filesystem;

// The parameters the window starts with in every group.
inline void DefaultParameters(GlobalState& s, Extended dt) {
  s.RunParameters.dt = dt;
  const Extended letters[6] = {1, 1, 2, 3, 4, 5};  // A B C D F G
  for (int g = 1; g <= 3; ++g) {
    for (int l = 0; l < 6; ++l) s.RunParameters.Group(g, l) = letters[l];
  }
}

inline void Place(GlobalState& s, int j, Extended x, Extended y, Extended z) {
  s.TaonPresent[j] = 1;
  s.TaonX[j] = x, s.TaonY[j] = y, s.TaonZ[j] = z;
}

// Two present taons in each group, near enough to pull and push each other
// for thousands of steps; odd gap bytes so that a save shows whose they are.
inline GlobalState LivelyEnsemble() {
  GlobalState s;
  DefaultParameters(s, 0.001L);
  Place(s, 1, 0.5L, 0, 0);
  Place(s, 2, -0.6L, 0.3L, 0.1L);
  Place(s, 51, 0, 1.1L, -0.2L);
  Place(s, 52, 0.2L, -1.0L, 0.4L);
  Place(s, 76, 1.3L, 0.9L, 0.7L);
  Place(s, 77, -1.2L, -0.8L, -0.5L);
  s.TaonUX[2] = 0.25L;
  s.TaonUZ[51] = -0.5L;
  s.TaonPresent[77] = 255;  // any non-zero byte is present and is kept
  s.FileRecord[190] = 0xAB, s.FileRecord[191] = 0xCD;
  for (int k = 0; k < 4; ++k) s.FileRecord[6292 + k] = static_cast<uint8_t>(0xF0 + k);
  return s;
}

// Writes the arrays and parameters of s (as the window's Save does).
inline void WriteEnsemble(GlobalState s, const fs::path& file) {
  PackTaonRecord(s);
  WriteTaonFile(s, file.string());
}

inline std::string RecordBytes(const GlobalState& s) {
  return std::string(reinterpret_cast<const char*>(s.FileRecord.data()), TaonRecordSize);
}

// The state the runner starts from: the file as read and unpacked.
inline GlobalState LoadEnsemble(const fs::path& file) {
  GlobalState s;
  EXPECT_TRUE(ReadTaonFile(s, file.string()));
  UnpackTaonRecord(s);
  return s;
}

// The record the window's Save would write after `steps` steps.
inline std::string RecordAfterSteps(GlobalState s, const RunSwitches& switches, int steps) {
  for (int i = 0; i < steps; ++i) Step(s, switches, 1);
  PackTaonRecord(s);
  return RecordBytes(s);
}

class RunnerTest : public ::testing::Test {
 protected:
  fs::path Path(const std::string& name) const { return dir_ / name; }
  std::string Name(const std::string& name) const { return Path(name).string(); }
  Outcome RunIt(const std::vector<std::string>& args) const { return RunProgram(dir_, args); }

  // Options of a long run of in.ato, each with the message of the file error
  // that must refuse it before its first step.
  using RefusedCase = std::pair<std::vector<std::string>, std::string>;
  void ExpectRefusedBeforeTheRun(const std::vector<RefusedCase>& cases) const {
    for (const auto& [options, message] : cases) {
      std::vector<std::string> args = options;
      for (const char* a : {"-q", "-n", "100000"}) args.push_back(a);
      args.push_back(Name("in.ato"));
      const Outcome o = RunIt(args);
      EXPECT_EQ(o.status, 3) << message;
      EXPECT_EQ(o.err, "orvanta-run: " + message + "\n");
    }
  }

  TempFolder folder_;
  const fs::path& dir_ = folder_.path();
};

}  // namespace orv::test
