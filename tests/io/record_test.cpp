/*
 * Checks that the 6296-byte ensemble record goes between disk, the buffer FileRecord and the
 * fields of GlobalState without losing a bit. Loading takes two steps, ReadTaonFile into the
 * buffer and UnpackTaonRecord into the fields; saving mirrors it with PackTaonRecord and then
 * WriteTaonFile. The buffer also carries the gap bytes, which belong to no field, from a load to
 * the next save. The remaining tests cover files that are too long, too short, read-only or
 * impossible to open, and expect a failed read to leave the state alone.
 */
#include "io/record.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <random>

#include "support/temp_folder.h"

namespace orv {
namespace {

using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

// Ten-byte encodings that arithmetic would change: mantissa (bit 63 is the
// explicit integer bit), then sign and exponent.
struct Encoding {
  uint64_t mantissa;
  uint16_t signExponent;
};

constexpr Encoding Unusual[] = {
    {0xC000000000001234, 0x7FFF},  // quiet NaN with a payload
    {0x8000000000000001, 0x7FFF},  // signalling NaN
    {0xC0000000DEADBEEF, 0xFFFF},  // negative NaN
    {0x8000000000000000, 0x7FFF},  // +infinity
    {0x8000000000000000, 0xFFFF},  // -infinity
    {0x0000000000000001, 0x0000},  // smallest denormal
    {0x8000000000000001, 0x0000},  // pseudo-denormal
    {0x4000000000000000, 0x3FFF},  // unnormal
    {0x4000000000000001, 0x7FFF},  // pseudo-NaN
    {0x0000000000000000, 0x7FFF},  // pseudo-infinity
    {0x0000000000000000, 0x8000},  // -0
};

// Writes the ten bytes lowest first, mantissa before sign and exponent, by shifting integers. No
// floating-point value is formed on the way, so a signalling NaN cannot be quieted.
void PutEncoding(std::string& bytes, std::size_t at, Encoding e) {
  for (int i = 0; i < 8; ++i) bytes[at + i] = static_cast<char>(e.mantissa >> (8 * i));
  bytes[at + 8] = static_cast<char>(e.signExponent & 0xFF);
  bytes[at + 9] = static_cast<char>(e.signExponent >> 8);
}

// A record that uses every field: the unusual encodings spread over all
// parameters and arrays, random bytes between them, presence bytes 0, 1, 2
// and 255, and marked gap bytes.
std::string PatternedRecord() {
  std::string bytes(TaonRecordSize, '\0');
  // The fixed seed makes each call return the same record, so tests may call this again and
  // compare.
  std::mt19937 random(20240601);
  for (auto& b : bytes) b = static_cast<char>(random());
  int field = 0;
  for (int at = 0; at < RecordPresentOffset; at += ExtendedBytes, ++field) {
    // The 19 parameters fill bytes 0 to 189, so after field 18 at 180 the offset is 190 and must
    // skip the two gap bytes to reach 192.
    if (at == RecordGap1Offset) at += RecordGap1Size;
    // Each third field takes the next table entry: field 0 gets entry 0, field 3 entry 1, and
    // field 33 starts over at entry 0. The fields between keep their random bytes.
    if (field % 3 == 0) PutEncoding(bytes, at, Unusual[(field / 3) % std::size(Unusual)]);
  }
  constexpr uint8_t Presence[] = {0, 1, 2, 255};
  for (int j = 1; j <= MaxTaons; ++j) bytes[RecordPresentOffset + j - 1] = Presence[j % 4];
  bytes[190] = '\xAB';
  bytes[191] = '\xCD';
  bytes.replace(RecordGap2Offset, RecordGap2Size, "\x11\x22\x33\x44");
  return bytes;
}

// Compares memory instead of values, because a NaN is unequal to itself and -0 equals +0. Only the
// ten encoded bytes count, not any padding a long double has after them.
bool SameBits(const Extended& v, const std::string& record, int offset) {
  return std::memcmp(&v, record.data() + offset, ExtendedBytes) == 0;
}

std::string RecordOf(const GlobalState& s) {
  return std::string(reinterpret_cast<const char*>(s.FileRecord.data()), TaonRecordSize);
}

TEST(TaonRecord, EveryBytePatternSurvivesLoadAndSave) {
  TempFolder dir;
  const std::string original = PatternedRecord();
  WriteBytes(dir / "in.ato", original);

  GlobalState s;
  ASSERT_TRUE(ReadTaonFile(s, dir / "in.ato"));
  UnpackTaonRecord(s);

  for (int k = 0; k < TRunParameters::Count; ++k) {
    EXPECT_TRUE(SameBits(s.RunParameters[k], original, RecordParameterOffset(k))) << k;
  }
  for (int j = 1; j <= MaxTaons; ++j) {
    EXPECT_EQ(s.TaonPresent[j], static_cast<uint8_t>(original[RecordPresentOffset + j - 1]));
    // Current, Next and View copies all hold the file's bits.
    for (const Extended* v : {&s.TaonX[j], &s.NextX[j], &s.ViewX[j]}) {
      EXPECT_TRUE(SameBits(*v, original, RecordSlotOffset(RecordTaonXOffset, j))) << j;
    }
    for (const Extended* v : {&s.TaonY[j], &s.NextY[j], &s.ViewY[j]}) {
      EXPECT_TRUE(SameBits(*v, original, RecordSlotOffset(RecordTaonYOffset, j))) << j;
    }
    for (const Extended* v : {&s.TaonZ[j], &s.NextZ[j], &s.ViewZ[j]}) {
      EXPECT_TRUE(SameBits(*v, original, RecordSlotOffset(RecordTaonZOffset, j))) << j;
    }
    // Velocities are compared in their Next copies only; the current ones are covered by the byte
    // comparison after the save below.
    EXPECT_TRUE(SameBits(s.NextUX[j], original, RecordSlotOffset(RecordTaonUXOffset, j))) << j;
    EXPECT_TRUE(SameBits(s.NextUY[j], original, RecordSlotOffset(RecordTaonUYOffset, j))) << j;
    EXPECT_TRUE(SameBits(s.NextUZ[j], original, RecordSlotOffset(RecordTaonUZOffset, j))) << j;
  }

  // Scribble over everything but the gaps: packing must restore it all, and
  // the gaps of the file read go out with the save.
  for (int i = 0; i < TaonRecordSize; ++i) {
    // The second gap runs to the end of the record, so it needs no upper bound here.
    const bool gap =
        (i >= RecordGap1Offset && i < RecordGap1Offset + RecordGap1Size) || i >= RecordGap2Offset;
    if (!gap) s.FileRecord[i] = 0x5A;
  }
  PackTaonRecord(s);
  WriteTaonFile(s, dir / "out.ato");
  EXPECT_EQ(ReadBytes(dir / "out.ato"), original);
}

TEST(TaonRecord, FieldsLandAtTheirOffsets) {
  GlobalState s;
  s.RunParameters.dt = 120;
  s.RunParameters.G3 = 120;
  s.TaonX[1] = 120;
  s.TaonY[2] = 120;
  s.TaonZ[3] = 120;
  s.TaonUX[4] = 120;
  s.TaonUY[5] = 120;
  s.TaonUZ[100] = 120;
  s.TaonPresent[1] = 7;
  s.TaonPresent[100] = 255;
  PackTaonRecord(s);

  const std::string record = RecordOf(s);
  // 120 is 1.875 times 2 to the 6th: the top mantissa byte is F0 and the exponent 16383 + 6 =
  // 0x4005, stored low byte first. The length is given because the literal starts with zero bytes.
  const std::string Hundred20("\x00\x00\x00\x00\x00\x00\x00\xF0\x05\x40", 10);
  // Slots count from 1 and are ten bytes wide: TaonZ[3] lies at 2192 + 2 * 10 = 2212, and
  // TaonUZ[100] at 5192 + 99 * 10 = 6182.
  for (int offset : {0, 180, 192, 1202, 2212, 3222, 4232, 6182}) {
    EXPECT_EQ(record.substr(offset, 10), Hundred20) << offset;
  }
  EXPECT_EQ(record[6192], 7);
  EXPECT_EQ(static_cast<uint8_t>(record[6291]), 255);
  // Nothing else is set, and a save before any read has zero gaps.
  EXPECT_EQ(std::count(record.begin(), record.end(), '\0'), TaonRecordSize - 8 * 3 - 2);
}

TEST(TaonRecord, SaveBeforeAnyReadHasZeroGaps) {
  TempFolder dir;
  GlobalState s;
  for (int j = 1; j <= MaxTaons; ++j) s.TaonX[j] = -1;
  PackTaonRecord(s);
  WriteTaonFile(s, dir / "a.ato");
  const std::string bytes = ReadBytes(dir / "a.ato");
  ASSERT_EQ(bytes.size(), 6296u);
  EXPECT_EQ(bytes.substr(190, 2), std::string(2, '\0'));
  EXPECT_EQ(bytes.substr(6292, 4), std::string(4, '\0'));
}

TEST(TaonRecord, LongFileLoadsItsFirstRecordAndIsSavedAsOne) {
  TempFolder dir;
  const std::string record = PatternedRecord();
  WriteBytes(dir / "long.ato", record + std::string(7000 - 6296, '\x77'));
  GlobalState s;
  ASSERT_TRUE(ReadTaonFile(s, dir / "long.ato"));
  EXPECT_EQ(RecordOf(s), record);
  UnpackTaonRecord(s);
  PackTaonRecord(s);
  // Saving over the long file itself shows that its 704 extra bytes do not survive.
  WriteTaonFile(s, dir / "long.ato");
  EXPECT_EQ(ReadBytes(dir / "long.ato"), record);
}

// A short file fails and leaves both the buffer and the ensemble alone, so a
// later save does not pick up its gap bytes.
TEST(TaonRecord, ShortFileFailsAndChangesNothing) {
  // An empty file, one that ends right after the parameters, and one that lacks just the last
  // byte.
  for (std::size_t size : {std::size_t{0}, std::size_t{190}, std::size_t{6295}}) {
    SCOPED_TRACE(size);
    TempFolder dir;
    WriteBytes(dir / "short.ato", PatternedRecord().substr(0, size));
    GlobalState s;
    s.TaonX[7] = 3.5L;
    s.TaonPresent[7] = 1;
    s.RunParameters.dt = 0.25L;
    // Packing puts nonzero bytes into the buffer, so a read that cleared it or filled it partly
    // would show.
    PackTaonRecord(s);
    const std::string before = RecordOf(s);
    try {
      // The file does open, so the failure is thrown; a false result is kept for files that do not
      // open.
      ReadTaonFile(s, dir / "short.ato");
      FAIL() << "no error";
    } catch (const InOutError& e) {
      EXPECT_STREQ(e.what(), "Read beyond end of file");
      EXPECT_EQ(e.kind(), InOutError::Kind::ReadBeyondEnd);
    }
    EXPECT_EQ(RecordOf(s), before);
    EXPECT_EQ(s.TaonX[7], 3.5L);
    EXPECT_EQ(s.RunParameters.dt, 0.25L);
    EXPECT_EQ(ReadBytes(dir / "short.ato").size(), size);
  }
}

TEST(TaonRecord, FileThatCannotBeOpenedChangesNothing) {
  TempFolder dir;
  std::filesystem::create_directory(dir / "folder.ato");
  struct Case {
    std::string name;
    const char* message;
  };
  const Case cases[] = {{dir / "missing.ato", "File not found"},
                        {dir / "nofolder/x.ato", "File not found"},
                        {dir / "folder.ato", "File access denied"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GlobalState s;
    // A marker in the otherwise zero buffer reveals a failed open that touches it.
    s.FileRecord[5] = 9;
    EXPECT_FALSE(ReadTaonFile(s, c.name));
    EXPECT_EQ(s.FileRecord[5], 9);
    try {
      // The same failure that ReadTaonFile answers with false is thrown here, with the message for
      // its cause.
      ReadTaonFileOrThrow(s, c.name);
      FAIL() << "no error";
    } catch (const InOutError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_EQ(s.FileRecord[5], 9);
  }
}

TEST(TaonRecord, ReadOnlyFileLoads) {
  TempFolder dir;
  const std::string record = PatternedRecord();
  WriteBytes(dir / "ro.ato", record);
  ::chmod((dir / "ro.ato").c_str(), 0444);
  GlobalState s;
  ASSERT_TRUE(ReadTaonFile(s, dir / "ro.ato"));
  EXPECT_EQ(RecordOf(s), record);
}

TEST(TaonRecord, UnreadableFileCountsAsNotOpened) {
  if (test::PermissionsBypassed()) GTEST_SKIP() << "root reads files without read permission";
  TempFolder dir;
  WriteBytes(dir / "secret.ato", PatternedRecord());
  ::chmod((dir / "secret.ato").c_str(), 0);
  GlobalState s;
  EXPECT_FALSE(ReadTaonFile(s, dir / "secret.ato"));
  EXPECT_THROW(ReadTaonFileOrThrow(s, dir / "secret.ato"), InOutError);
  // The buffer of a new state is all zero and must still be so after both attempts.
  EXPECT_EQ(RecordOf(s), std::string(TaonRecordSize, '\0'));
}

TEST(TaonRecord, FailedWriteLeavesNoFileBehind) {
  TempFolder dir;
  GlobalState s;
  PackTaonRecord(s);
  try {
    WriteTaonFile(s, dir / "nofolder/x.ato");
    FAIL() << "no error";
  } catch (const InOutError& e) {
    EXPECT_STREQ(e.what(), "File not found");
  }
  EXPECT_TRUE(dir.Entries().empty());
}

}  // namespace
}  // namespace orv
