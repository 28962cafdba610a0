#include "io/checkpoint.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "app/open.h"
#include "core/run.h"
#include "io/record.h"
#include "support/temp_folder.h"

namespace orv {
namespace {

using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

// Every one of the fifteen arrays different from the others, with random
// bits in every cell (NaNs, denormals and unnormals among them), odd
// presence and gap bytes and a step counter near the top of its range.
GlobalState ScrambledState() {
  GlobalState s;
  std::mt19937_64 random(20261224);
  for (EnsembleArray array : EnsembleArrays) {
    for (int j = 1; j <= MaxTaons; ++j) {
      uint8_t cell[ExtendedBytes];
      for (auto& b : cell) b = static_cast<uint8_t>(random());
      (s.*array)[j] = LoadExtended(cell);
    }
  }
  for (int k = 0; k < TRunParameters::Count; ++k) s.RunParameters[k] = 0.001L * (k + 1);
  for (int j = 1; j <= MaxTaons; ++j) s.TaonPresent[j] = static_cast<uint8_t>(j % 3 == 0 ? 0 : j);
  s.FileRecord[190] = 0xAB;
  s.FileRecord[6295] = 0xEF;
  s.StepCount = 2147483000;
  return s;
}

bool SameBits(const SlotArray<Extended>& a, const SlotArray<Extended>& b) {
  for (int j = 1; j <= MaxTaons; ++j) {
    if (std::memcmp(&a[j], &b[j], ExtendedBytes) != 0) return false;
  }
  return true;
}

// Everything a run goes on from.
void ExpectSameState(const GlobalState& a, const GlobalState& b) {
  for (int k = 0; k < EnsembleArrayCount; ++k) {
    EXPECT_TRUE(SameBits(a.*EnsembleArrays[k], b.*EnsembleArrays[k])) << "array " << k;
  }
  EXPECT_EQ(a.TaonPresent, b.TaonPresent);
  for (int k = 0; k < TRunParameters::Count; ++k) {
    EXPECT_EQ(std::memcmp(&a.RunParameters[k], &b.RunParameters[k], ExtendedBytes), 0) << k;
  }
  EXPECT_EQ(a.StepCount, b.StepCount);
}

std::string RecordOf(GlobalState s) {
  PackTaonRecord(s);
  return std::string(reinterpret_cast<const char*>(s.FileRecord.data()), TaonRecordSize);
}

uint32_t Uint32At(const std::string& bytes, int at) {
  uint32_t v = 0;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

TEST(Checkpoint, CrcIsThatOfZlib) {
  EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(Crc32(""), 0u);
}

TEST(Checkpoint, RecordThenTaggedBlockAtTheirOffsets) {
  GlobalState s = ScrambledState();
  const std::string bytes = CheckpointBytes(s, LawMath::X87);
  ASSERT_EQ(bytes.size(), 15324u);
  EXPECT_EQ(bytes.substr(0, TaonRecordSize), RecordOf(s));
  EXPECT_EQ(bytes.substr(6296, 8), "ORVCHKPT");
  EXPECT_EQ(Uint32At(bytes, 6304), 2u);
  EXPECT_EQ(Uint32At(bytes, 6308), 9008u);
  EXPECT_EQ(static_cast<int32_t>(Uint32At(bytes, 6312)), s.StepCount);
  EXPECT_EQ(std::memcmp(bytes.data() + 6316, &s.NextX[1], ExtendedBytes), 0);
  EXPECT_EQ(std::memcmp(bytes.data() + 6316 + 3000 + 10, &s.NextUX[2], ExtendedBytes), 0);
  EXPECT_EQ(std::memcmp(bytes.data() + 15306, &s.ViewZ[100], ExtendedBytes), 0);
  EXPECT_EQ(Uint32At(bytes, 15316), 1u);  // x87
  EXPECT_EQ(Uint32At(CheckpointBytes(s, LawMath::Correct), 15316), 0u);
  EXPECT_EQ(Uint32At(bytes, 15320), Crc32(std::string_view(bytes).substr(0, 15320)));
}

// What version 1.1 wrote: the block without the math field, its check sum
// right after the arrays. It is taken whole, and its run took the x87 math.
std::string Version1Bytes(const GlobalState& s) {
  std::string bytes = CheckpointBytes(s, LawMath::Correct).substr(0, 15316);
  const auto put = [&bytes](int at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); };
  put(6304, 1);
  put(6308, 9004);
  bytes.resize(15320);
  put(15316, Crc32(std::string_view(bytes).substr(0, 15316)));
  return bytes;
}

TEST(Checkpoint, AVersion1CheckpointGoesOnWithTheX87Math) {
  TempFolder dir;
  const GlobalState saved = ScrambledState();
  WriteBytes(dir / "old.ato", Version1Bytes(saved));
  WriteCheckpointFile(saved, LawMath::Correct, dir / "new.ato");
  GlobalState old, current;
  const OpenedEnsemble a = OpenEnsemble(old, dir / "old.ato", OpenForRunner);
  const OpenedEnsemble b = OpenEnsemble(current, dir / "new.ato", OpenForRunner);
  ASSERT_TRUE(a.checkpoint);
  ASSERT_TRUE(b.checkpoint);
  EXPECT_EQ(a.checkpointMath, LawMath::X87);
  EXPECT_EQ(b.checkpointMath, LawMath::Correct);
  ExpectSameState(old, current);
}

TEST(Checkpoint, TheRunnerTakesItWholeAndTheWindowAsItsRecord) {
  TempFolder dir;
  const GlobalState saved = ScrambledState();
  WriteCheckpointFile(saved, LawMath::Correct, dir / "c.ato");

  GlobalState runner;
  EXPECT_TRUE(OpenEnsemble(runner, dir / "c.ato", OpenForRunner).checkpoint);
  GlobalState expected = saved;
  PackTaonRecord(expected);
  ExpectSameState(runner, expected);
  EXPECT_EQ(runner.FileRecord, expected.FileRecord);

  // Any other reader of ensemble files sees the record alone, as if saved.
  GlobalState window;
  window.StepCount = 9;
  EXPECT_FALSE(OpenEnsemble(window, dir / "c.ato", OpenForTaonView).checkpoint);
  EXPECT_EQ(window.FileRecord, expected.FileRecord);
  EXPECT_TRUE(SameBits(window.NextX, saved.TaonX));
  EXPECT_EQ(window.StepCount, 9);
}

// A file longer than its record is a whole checkpoint or refused: a damaged
// tag must not turn a checkpoint into a plain ensemble that starts anew. The
// window, which opens the record of any file, opens it and says so.
TEST(Checkpoint, OtherBytesAfterTheRecordAreADamagedCheckpoint) {
  TempFolder dir;
  const std::string record = RecordOf(ScrambledState());
  std::string badTag = CheckpointBytes(ScrambledState(), LawMath::Correct);
  badTag[6296] = 'o';
  const std::string reason =
      "the file is longer than an ensemble record (6296 bytes) but no checkpoint tag follows it: "
      "it looks like a damaged checkpoint";
  for (const std::string& bytes : {record + "tail beyond the record",
                                   record + std::string(704, '\0'), record + "RVCHKPT", badTag}) {
    WriteBytes(dir / "in.ato", bytes);
    GlobalState s;
    s.StepCount = 5;
    const GlobalState before = s;
    try {
      OpenEnsemble(s, dir / "in.ato", OpenForRunner);
      ADD_FAILURE() << "accepted " << bytes.size() << " bytes";
    } catch (const InOutError& e) {
      EXPECT_EQ(std::string(e.what()), "I/O error: " + reason);
    }
    ExpectSameState(s, before);
    EXPECT_EQ(ReadBytes(dir / "in.ato"), bytes);
    const OpenedEnsemble opened = OpenEnsemble(s, dir / "in.ato", OpenForTaonView);
    EXPECT_TRUE(opened.loaded);
    EXPECT_EQ(opened.damagedCheckpointNotice,
              (dir / "in.ato") + ": " + reason +
                  "; only its first 6296 bytes were opened, as an ensemble");
  }
  WriteBytes(dir / "in.ato", record);
  GlobalState s;
  EXPECT_FALSE(OpenEnsemble(s, dir / "in.ato", OpenForTaonView).damagedCheckpointNotice);
}

// A damaged checkpoint is refused with its reason, and nothing changes.
TEST(Checkpoint, DamageIsRefusedWithItsReasonAndChangesNothing) {
  TempFolder dir;
  const std::string good = CheckpointBytes(ScrambledState(), LawMath::Correct);
  const std::string old = Version1Bytes(ScrambledState());
  auto flipped = [&](int at) {
    std::string b = good;
    b[at] = static_cast<char>(b[at] ^ 0x01);
    return b;
  };
  const std::string sum =
      "the checkpoint's check sum does not match: the file was changed or damaged";
  const std::pair<std::string, std::string> cases[] = {
      {flipped(200), sum},    // the record changed on its own
      {flipped(9000), sum},   // a Next array
      {flipped(15323), sum},  // the sum itself
      {flipped(15316), sum},  // the math
      {good.substr(0, 6300), "the checkpoint is cut short (6300 of 15324 bytes)"},
      {good.substr(0, 15000), "the checkpoint is cut short (15000 of 15324 bytes)"},
      {good.substr(0, 15320), "the checkpoint is cut short (15320 of 15324 bytes)"},
      {good + "x", "the checkpoint has bytes beyond its end of 15324 bytes"},
      {old + "x", "the checkpoint has bytes beyond its end of 15320 bytes"},
      {old.substr(0, 15000), "the checkpoint is cut short (15000 of 15320 bytes)"},
      {flipped(6304), "checkpoint version 3 is not known to this program"},
      {flipped(6308), "the checkpoint's size field is damaged"},
  };
  for (const auto& [bytes, reason] : cases) {
    WriteBytes(dir / "bad.ato", bytes);
    GlobalState s = ScrambledState();
    const GlobalState before = s;
    try {
      OpenEnsemble(s, dir / "bad.ato", OpenForRunner);
      ADD_FAILURE() << "accepted: " << reason;
    } catch (const InOutError& e) {
      EXPECT_EQ(std::string(e.what()), "I/O error: " + reason);
      EXPECT_EQ(e.path(), dir / "bad.ato");
    }
    ExpectSameState(s, before);
    EXPECT_EQ(s.FileRecord, before.FileRecord);
    EXPECT_EQ(ReadBytes(dir / "bad.ato"), bytes);
  }
}

// Without the block a run from the saved file is not the same run: the
// boundary rules' corrections of the last step live in the Next arrays only.
TEST(Checkpoint, ARunGoesOnFromItAsIfUninterrupted) {
  GlobalState start;
  start.RunParameters.dt = 0.01L;
  for (int g = 1; g <= 3; ++g) {
    for (int l = 0; l < 6; ++l) start.RunParameters.Group(g, l) = l + 1;
  }
  for (int j = 1; j <= 4; ++j) {
    start.TaonPresent[j] = 1;
    start.TaonX[j] = 3.25L + 0.01L * j;
    start.TaonY[j] = 0.3L * j;
    start.TaonUX[j] = 5;
    CopyCurrentToNextAndView(start, j);
  }
  RunSwitches hot;
  hot.boundary = BoundaryMode::HotContact;
  GlobalState whole = start;
  for (int i = 0; i < 6; ++i) Step(whole, hot, 1);

  GlobalState part = start;
  for (int i = 0; i < 3; ++i) Step(part, hot, 1);
  ASSERT_FALSE(SameBits(part.NextX, part.TaonX));  // the rules moved a taon
  GlobalState resumed;
  LoadCheckpoint(resumed, CheckpointBytes(part, LawMath::Correct));
  for (int i = 0; i < 3; ++i) Step(resumed, hot, 1);
  ExpectSameState(resumed, whole);
}

}  // namespace
}  // namespace orv
