// Fuzz target: any bytes as an ensemble file.
//
// The bytes are written to a file and read as an ensemble. A file shorter
// than one record must give the read error and change nothing; any longer one
// must load, and packing it again must give its first 6296 bytes back. The
// loaded ensemble then takes one step under three switch combinations: each
// ends with a result or a floating-point error that changed nothing, and the
// first gives the same bits on one and two threads and, when the bytes ask
// for it, by the plain law. Last the ensemble
// and the spiral are projected. Bytes past the record choose the switches and
// the view.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "core/run.h"
#include "fuzz_target.h"
#include "io/record.h"
#include "odd_records.h"
#include "record_tail.h"
#include "state_bits.h"
#include "view/projection.h"

namespace orv::fuzz {
namespace {

std::string g_folder;  // a folder of this process, removed at exit
std::string g_file;    // the ensemble file the bytes go into

void RemoveFolder() {
  std::error_code ec;
  std::filesystem::remove_all(g_folder, ec);
}

void WriteInput(const uint8_t* data, size_t size) {
  std::ofstream out(g_file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  FUZZ_CHECK(out.good(), "the input could not be written");
}

// A state with marks in every place a read could change, to see it did not.
GlobalState MarkedState() {
  GlobalState s;
  s.FileRecord.fill(0x5A);
  for (int j = 1; j <= MaxTaons; ++j) {
    s.TaonPresent[j] = static_cast<uint8_t>(j);
    for (EnsembleArray m : CurrentArrays) (s.*m)[j] = j + 0.25L;
    for (EnsembleArray m : NextArrays) (s.*m)[j] = -j;
    for (EnsembleArray m : ViewArrays) (s.*m)[j] = j * 0.5L;
  }
  for (int k = 0; k < TRunParameters::Count; ++k) s.RunParameters[k] = k + 0.5L;
  return s;
}

// Reads the file into s; false when it was short (after checking that the
// error was the read error and that nothing changed).
bool ReadAndCheck(GlobalState& s, const uint8_t* data, size_t size) {
  const GlobalState before = s;
  try {
    FUZZ_CHECK(ReadTaonFile(s, g_file), "an existing file did not open");
  } catch (const InOutError& e) {
    FUZZ_CHECK(size < TaonRecordSize, "a whole record gave an input/output error");
    FUZZ_CHECK(e.kind() == InOutError::Kind::ReadBeyondEnd &&
                   std::string(e.what()) == "Read beyond end of file",
               "a short file gave another error than the read error");
    FUZZ_CHECK(SameEnsemble(s, before), "a short file changed the state");
    return false;
  }
  FUZZ_CHECK(size >= TaonRecordSize, "a short file loaded");
  FUZZ_CHECK(std::memcmp(s.FileRecord.data(), data, TaonRecordSize) == 0,
             "the buffer does not hold the file's first record");
  return true;
}

void UnpackAndRepack(GlobalState& s, const uint8_t* data) {
  UnpackTaonRecord(s);
  for (size_t a = 0; a < 3; ++a) {
    FUZZ_CHECK(SameSlots(s.*CurrentArrays[a], s.*NextArrays[a]) &&
                   SameSlots(s.*CurrentArrays[a], s.*ViewArrays[a]),
               "positions of an unpack differ between their copies");
    FUZZ_CHECK(SameSlots(s.*CurrentArrays[a + 3], s.*NextArrays[a + 3]),
               "velocities of an unpack differ between their copies");
  }
  // Packed into a cleared buffer, every byte but the gaps comes back.
  GlobalState cleared = s;
  cleared.FileRecord.fill(0);
  PackTaonRecord(cleared);
  std::string expected(reinterpret_cast<const char*>(data), TaonRecordSize);
  std::memset(expected.data() + RecordGap1Offset, 0, RecordGap1Size);
  std::memset(expected.data() + RecordGap2Offset, 0, RecordGap2Size);
  FUZZ_CHECK(std::memcmp(cleared.FileRecord.data(), expected.data(), TaonRecordSize) == 0,
             "pack after unpack changed a byte outside the gaps");
  // Packed over the buffer read, the gaps of the file survive as well.
  PackTaonRecord(s);
  FUZZ_CHECK(std::memcmp(s.FileRecord.data(), data, TaonRecordSize) == 0,
             "pack after unpack did not give the record back");
}

RunSwitches SwitchesFrom(uint8_t bits) {
  RunSwitches sw;
  sw.Blockade = bits & 1;
  sw.Cool = bits & 2;
  sw.law.ExpPartOn = bits & 4;
  sw.law.TaoscopeOn = bits & 8;
  sw.boundary = static_cast<BoundaryMode>((bits >> 4) % 5);
  return sw;
}

// The outcome of one step on a copy of s: the state after it, and the error
// it met (none when it succeeded).
struct Outcome {
  GlobalState after;
  std::optional<FloatError::Kind> error;
};

template <class StepFunction>
Outcome StepCopy(const GlobalState& s, StepFunction step) {
  Outcome o{s, std::nullopt};
  try {
    step(o.after);
  } catch (const StepFailure& e) {
    FUZZ_CHECK(e.step() == NextStepNumber(s.StepCount), "the failure names another step");
    FUZZ_CHECK(SameEnsemble(o.after, s), "a failed step changed the state");
    o.error = e.kind();
  }
  return o;
}

// What a step is compared with: the same step on two threads, and the plain
// law (slow: about ten fast steps).
struct References {
  bool twoThreads = false;
  bool plainLaw = false;
};

// One step with the switches on one thread, and the references asked for.
// Returns the state after it, or s itself when the step failed.
GlobalState StepAndCompare(const GlobalState& s, const RunSwitches& sw, References refs) {
  Outcome one = StepCopy(s, [&](GlobalState& w) { Step(w, sw, 1); });
  if (refs.twoThreads) {
    Outcome two = StepCopy(s, [&](GlobalState& w) { Step(w, sw, 2); });
    FUZZ_CHECK(one.error == two.error, "one and two threads ended differently");
    FUZZ_CHECK(SameEnsemble(one.after, two.after), "one and two threads gave different bits");
  }
  if (refs.plainLaw) {
    Outcome plain = StepCopy(s, [&](GlobalState& w) { TranscribedStep(w, sw); });
    FUZZ_CHECK(one.error == plain.error, "the fast and the plain step ended differently");
    FUZZ_CHECK(SameEnsemble(one.after, plain.after),
               "the fast and the plain step gave different bits");
  }
  if (!one.error) FUZZ_CHECK(one.after.StepCount == 1, "the step number is not 1");
  return one.after;
}

void ProjectAndCheck(GlobalState s, const Tail& t) {
  ViewFrom(s, t);
  constexpr int32_t Mark = -7;
  s.ScreenX.fill(Mark);
  s.ScreenY.fill(Mark);
  const GlobalState before = s;
  FUZZ_CHECK(LeavesNoErrorFlag([&] { ProjectTaons(s); }), "projection left a float flag");
  FUZZ_CHECK(SameArrays(s, before, ViewArrays), "projection changed the View arrays");
  for (int j = 1; j <= MaxTaons; ++j) {
    const bool untouched = s.ScreenX[j] == Mark && s.ScreenY[j] == Mark;
    if (s.TaonPresent[j] == 0) FUZZ_CHECK(untouched, "an absent slot got a pixel");
    if (s.TaonPresent[j] != 0 && !s.ScreenValid[j]) FUZZ_CHECK(untouched, "a wild point moved");
  }

  // The spiral turns the first K points in place; K comes from the tail and
  // may be anything, the points beyond the arrays are never touched.
  const int K = t.n >= 8 ? static_cast<int>(t.Byte(4) | (t.Byte(5) << 8)) - 100 : 19;
  MatrixFromIncrements(s);
  const GlobalState turned = s;
  FUZZ_CHECK(LeavesNoErrorFlag([&] { ProjectSpiralPoints(s, K); }), "the spiral left a float flag");
  for (int j = (K < 0 ? 0 : K) + 1; j <= MaxTaons; ++j) {
    FUZZ_CHECK(SameBits(s.ViewX[j], turned.ViewX[j]), "the spiral moved a point beyond K");
  }
}

}  // namespace

// The odd records, and every sample ensemble with bytes after it that ask
// for the comparison with the plain law.
std::vector<std::string> Seeds() {
  std::vector<std::string> seeds = OddRecords();
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(ORVANTA_EXAMPLES_DIR, ec)) {
    if (e.path().extension() != ".ato") continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    seeds.push_back(bytes + std::string("\x00\x80", 2));
  }
  return seeds;
}

}  // namespace orv::fuzz

using namespace orv;
using namespace orv::fuzz;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string pattern = (std::filesystem::temp_directory_path() / "orvanta-fuzz-XXXXXX").string();
  FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr, "no temporary folder");
  g_folder = pattern;
  g_file = g_folder + "/input.ato";
  std::atexit(RemoveFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WriteInput(data, size);
  GlobalState s = MarkedState();
  if (!ReadAndCheck(s, data, size)) return 0;
  UnpackAndRepack(s, data);

  const Tail tail = TailOf(data, size);
  // Without a tail the switches still vary, with the record's first bytes.
  const uint8_t bits = tail.n > 0 ? tail.Byte(0) : static_cast<uint8_t>(data[0] ^ data[9]);
  // The plain law only when the tail asks for it, so that most inputs stay fast.
  const GlobalState after =
      StepAndCompare(s, SwitchesFrom(bits), {true, (tail.Byte(1) & 0x80) != 0});
  StepAndCompare(s, SwitchesFrom(static_cast<uint8_t>(~bits)), {});
  StepAndCompare(s, SwitchesFrom(tail.Byte(1) ^ 0x5A), {});

  ProjectAndCheck(after, tail);
  return 0;
}
