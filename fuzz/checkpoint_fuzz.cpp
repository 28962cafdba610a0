// Fuzz target: any bytes as a checkpoint.
//
// The bytes are written to a file and opened as the runner opens its input.
// Either they load, or the open throws the I/O error and the state and the
// file are unchanged. A loaded checkpoint written again gives the very bytes
// back; a loaded plain record leaves the Next and View arrays equal to the
// current ones and the step counter 0. The same bytes made into a whole
// checkpoint (tag, version, size and check sum put right) must load, and one
// step from it must equal one step from the state it came from, so that the
// checkpoint holds all that a step reads. The last byte chooses the step's
// boundary mode.
#include <cstring>
#include <string>

#include "app/open.h"
#include "core/run.h"
#include "fuzz_target.h"
#include "io/checkpoint.h"
#include "io/record.h"
#include "odd_records.h"
#include "scratch_folder.h"
#include "state_bits.h"

namespace orv::fuzz {
namespace {

// A state with marks in every place an open could change, to see it did not.
GlobalState MarkedState() {
  GlobalState s;
  s.FileRecord.fill(0x5A);
  s.StepCount = 77;
  for (int j = 1; j <= MaxTaons; ++j) {
    s.TaonPresent[j] = static_cast<uint8_t>(j);
    for (int a = 0; a < EnsembleArrayCount; ++a) (s.*EnsembleArrays[a])[j] = j + 0.125L * a;
  }
  return s;
}

void PutUint32(std::string& bytes, std::size_t at, uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
}

// The bytes as a whole checkpoint that passes its check: the math field takes
// one of the two known codes (0 correctly rounded, 1 x87), chosen by its low
// bit, since any other code is refused as a math this program does not know.
std::string MadeWhole(std::string bytes) {
  bytes.resize(CheckpointSize, '\0');
  bytes.replace(CheckpointTagOffset, CheckpointTag.size(), CheckpointTag);
  PutUint32(bytes, CheckpointTagOffset + 8, CheckpointVersion);
  PutUint32(bytes, CheckpointTagOffset + 12, CheckpointSumOffset - CheckpointStepOffset);
  PutUint32(bytes, CheckpointMathOffset,
            static_cast<uint8_t>(bytes[static_cast<std::size_t>(CheckpointMathOffset)]) & 1U);
  PutUint32(bytes, CheckpointSumOffset,
            Crc32(std::string_view(bytes).substr(0, CheckpointSumOffset)));
  return bytes;
}

void CheckOpen(const std::string& path, const std::string& bytes) {
  WriteWhole(path, bytes);
  GlobalState s = MarkedState();
  const GlobalState before = s;
  OpenedEnsemble opened;
  try {
    opened = OpenEnsemble(s, path, OpenForRunner);
  } catch (const InOutError&) {
    FUZZ_CHECK(SameEnsemble(s, before), "a refused file changed the state");
    FUZZ_CHECK(ReadWhole(path) == bytes, "a refused file was changed");
    return;
  }
  FUZZ_CHECK(opened.loaded, "an existing file was not loaded");
  if (opened.checkpoint) {
    // A checkpoint of version 1 (no math field, x87 math) is written back in
    // the current layout.
    const std::string again = CheckpointBytes(s, opened.checkpointMath);
    if (bytes.size() == again.size()) {
      FUZZ_CHECK(again == bytes, "a checkpoint does not write back as its bytes");
    } else {
      FUZZ_CHECK(bytes.size() == static_cast<std::size_t>(CheckpointVersion1Size) &&
                     opened.checkpointMath == LawMath::X87,
                 "a checkpoint of another size was taken, or not as version 1 with x87 math");
    }
  } else {
    FUZZ_CHECK(s.StepCount == 0, "a plain record kept a step counter");
    GlobalState plain;
    std::memcpy(plain.FileRecord.data(), bytes.data(), TaonRecordSize);
    UnpackTaonRecord(plain);
    FUZZ_CHECK(SameArrays(s, plain), "a plain record did not load as its record");
  }
}

// One step of a, or the error that left it as it was.
std::string StepOf(GlobalState& a, const RunSwitches& sw) {
  try {
    Step(a, sw, 1);
  } catch (const StepFailure& f) {
    return f.what();
  }
  return CheckpointBytes(a, sw.law.math);
}

}  // namespace

std::vector<std::string> Seeds() {
  std::vector<std::string> seeds;
  for (const std::string& record : OddRecords()) {
    seeds.push_back(record);
    if (record.size() < static_cast<std::size_t>(TaonRecordSize)) continue;
    const std::string whole = MadeWhole(record.substr(0, TaonRecordSize));
    seeds.push_back(whole);
    seeds.push_back(whole.substr(0, 6300));
    seeds.push_back(whole + "\x01");
  }
  // A checkpoint whose math field holds a code no program knows.
  std::string unknown = MadeWhole(OddRecords().front().substr(0, TaonRecordSize)) + "\x01";
  unknown[static_cast<std::size_t>(CheckpointMathOffset)] = '\x33';
  seeds.push_back(unknown);
  return seeds;
}

}  // namespace orv::fuzz

using namespace orv;
using namespace orv::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string path = MakeScratchFolder() + "/c.ato";
  CheckOpen(path, bytes);
  if (size < static_cast<std::size_t>(TaonRecordSize)) return 0;

  const std::string whole = MadeWhole(bytes);
  WriteWhole(path, whole);
  GlobalState s;
  FUZZ_CHECK(OpenEnsemble(s, path, OpenForRunner).checkpoint, "a whole checkpoint was refused");
  GlobalState copy;
  LoadCheckpoint(copy, CheckpointBytes(s, LawMath::Correct));
  RunSwitches sw;
  sw.boundary = static_cast<BoundaryMode>(data[size - 1] % 5);
  sw.Blockade = (data[size - 1] & 0x80) != 0;
  FUZZ_CHECK(StepOf(s, sw) == StepOf(copy, sw), "a step from the checkpoint went otherwise");
  return 0;
}
