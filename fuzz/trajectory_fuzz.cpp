// Fuzz target: the trajectory writer.
//
// The bytes are an ensemble record (padded to a whole one) whose every slot
// may be present, with any reals, followed by up to three species names and
// a step count. The state goes into frames under changing step numbers; the
// file must hold exactly the frames written, each with the count of present
// slots, its comment line and one row of twelve fields per present slot, and
// writing must leave no floating-point flag behind.
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_target.h"
#include "io/record.h"
#include "io/trajectory.h"
#include "odd_records.h"
#include "scratch_folder.h"

namespace orv::fuzz {
namespace {

// Up to three names from text, each one word of visible characters; the
// default names fill the rest.
TrajectorySpecies SpeciesOf(const std::string& text) {
  TrajectorySpecies species = DefaultSpecies;
  std::istringstream words(text);
  std::string word;
  for (std::size_t k = 0; k < species.size() && words >> word; ++k) {
    bool visible = true;
    for (char c : word) visible = visible && static_cast<unsigned char>(c) > ' ' && c != '\x7F';
    if (visible) species[k] = word;
  }
  return species;
}

void CheckFrame(std::istringstream& in, const GlobalState& s, const TrajectorySpecies& species) {
  std::string line;
  FUZZ_CHECK(static_cast<bool>(std::getline(in, line)), "a frame is missing");
  int present = 0;
  for (int j = 1; j <= MaxTaons; ++j) present += s.TaonPresent[j] != 0;
  FUZZ_CHECK(line == std::to_string(present), "the count is not the present slots");
  FUZZ_CHECK(static_cast<bool>(std::getline(in, line)), "the comment line is missing");
  FUZZ_CHECK(line.find(" Step=" + std::to_string(s.StepCount) + " ") != std::string::npos,
             "the comment line misses the step");
  for (int j = 1; j <= MaxTaons; ++j) {
    if (s.TaonPresent[j] == 0) continue;
    FUZZ_CHECK(static_cast<bool>(std::getline(in, line)), "a row is missing");
    std::istringstream fields(line);
    std::vector<std::string> row;
    for (std::string f; fields >> f;) row.push_back(f);
    FUZZ_CHECK(row.size() == 12, "a row has not twelve fields");
    FUZZ_CHECK(row[0] == species[static_cast<std::size_t>(GroupOf(j, MaxTaons) - 1)],
               "a row names the wrong species");
    FUZZ_CHECK(row[1] == FormatTrajectoryNumber(s.TaonX[j]), "x is not in the row");
  }
}

}  // namespace

std::vector<std::string> Seeds() {
  std::vector<std::string> seeds;
  for (const std::string& record : OddRecords()) {
    if (record.size() >= static_cast<std::size_t>(TaonRecordSize)) {
      seeds.push_back(record.substr(0, TaonRecordSize) + "H He Li\n3");
    }
  }
  seeds.push_back(std::string(TaonRecordSize, '\x01') + "a b");
  seeds.push_back("");
  return seeds;
}

}  // namespace orv::fuzz

using namespace orv;
using namespace orv::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string tail =
      bytes.size() > static_cast<std::size_t>(TaonRecordSize) ? bytes.substr(TaonRecordSize) : "";
  bytes.resize(TaonRecordSize, '\0');
  GlobalState s;
  std::memcpy(s.FileRecord.data(), bytes.data(), TaonRecordSize);
  UnpackTaonRecord(s);
  const TrajectorySpecies species = SpeciesOf(tail.substr(0, tail.find('\n')));
  const int frames = tail.empty() ? 1 : 1 + static_cast<unsigned char>(tail.back()) % 4;

  const std::string path = MakeScratchFolder() + "/t.xyz";
  std::vector<GlobalState> written;
  FUZZ_CHECK(LeavesNoErrorFlag([&] {
               TrajectoryWriter writer(path, species);
               writer.PutInPlace();
               for (int k = 0; k < frames; ++k) {
                 s.StepCount = static_cast<int32_t>(static_cast<uint32_t>(k) * 0x3FFFFFFFu +
                                                    (k == 0 ? 0u : static_cast<uint32_t>(size)));
                 writer.WriteFrame(s);
                 written.push_back(s);
               }
               writer.Close();
             }),
             "writing frames left a floating-point flag");
  std::istringstream in(ReadWhole(path));
  for (const GlobalState& frame : written) CheckFrame(in, frame, species);
  std::string rest;
  FUZZ_CHECK(!std::getline(in, rest), "the file holds more than the frames");
  return 0;
}
