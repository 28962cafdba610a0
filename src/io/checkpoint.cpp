#include "io/checkpoint.h"

#include <array>
#include <cstring>

#include "io/files.h"
#include "io/record.h"

namespace orv {

namespace {

constexpr uint32_t BlockSize = CheckpointSumOffset - CheckpointStepOffset;
constexpr uint32_t Version1BlockSize = CheckpointVersion1SumOffset - CheckpointStepOffset;
constexpr uint32_t CorrectMathCode = 0, X87MathCode = 1;

constexpr EnsembleArray BlockArrays[CheckpointArrayCount] = {
    &GlobalState::NextX,  &GlobalState::NextY,  &GlobalState::NextZ,
    &GlobalState::NextUX, &GlobalState::NextUY, &GlobalState::NextUZ,
    &GlobalState::ViewX,  &GlobalState::ViewY,  &GlobalState::ViewZ};

constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> CrcTable = MakeCrcTable();

void PutUint32(std::string& bytes, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
}

uint32_t GetUint32(std::string_view bytes, std::size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t{static_cast<uint8_t>(bytes[at + i])} << (8 * i);
  return v;
}

std::size_t ArrayCell(int array, int j) {
  return CheckpointArraysOffset +
         static_cast<std::size_t>(array * MaxTaons + j - 1) * std::size_t{ExtendedBytes};
}

[[noreturn]] void Refuse(const std::string& name, const std::string& reason) {
  throw InOutError(InOutError::Kind::Other, name, reason);
}

}  // namespace

uint32_t Crc32(std::string_view bytes) {
  uint32_t c = 0xFFFFFFFFu;
  for (const char b : bytes) c = CrcTable[(c ^ static_cast<uint8_t>(b)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::string CheckpointBytes(const GlobalState& s, LawMath math) {
  GlobalState packed;
  packed.FileRecord = s.FileRecord;
  packed.TaonPresent = s.TaonPresent;
  packed.RunParameters = s.RunParameters;
  for (EnsembleArray array : CurrentArrays) packed.*array = s.*array;
  PackTaonRecord(packed);
  std::string bytes(CheckpointSize, '\0');
  std::memcpy(bytes.data(), packed.FileRecord.data(), TaonRecordSize);
  bytes.replace(CheckpointTagOffset, CheckpointTag.size(), CheckpointTag);
  PutUint32(bytes, CheckpointTagOffset + 8, CheckpointVersion);
  PutUint32(bytes, CheckpointTagOffset + 12, BlockSize);
  PutUint32(bytes, CheckpointStepOffset, static_cast<uint32_t>(s.StepCount));
  for (int a = 0; a < CheckpointArrayCount; ++a) {
    for (int j = 1; j <= MaxTaons; ++j) {
      StoreExtended((s.*BlockArrays[a])[j], reinterpret_cast<uint8_t*>(&bytes[ArrayCell(a, j)]));
    }
  }
  PutUint32(bytes, CheckpointMathOffset, math == LawMath::X87 ? X87MathCode : CorrectMathCode);
  PutUint32(bytes, CheckpointSumOffset,
            Crc32(std::string_view(bytes).substr(0, CheckpointSumOffset)));
  return bytes;
}

PlacedFile WriteCheckpointFile(const GlobalState& s, LawMath math, const std::string& name) {
  return WriteFileAtomically(name, CheckpointBytes(s, math));
}

bool HasCheckpointBlock(std::string_view bytes) {
  if (bytes.size() <= static_cast<std::size_t>(TaonRecordSize)) return false;
  const std::string_view tail = bytes.substr(CheckpointTagOffset, CheckpointTag.size());
  return CheckpointTag.substr(0, tail.size()) == tail;
}

void CheckCheckpoint(std::string_view bytes, const std::string& name) {
  const std::size_t size = bytes.size();
  if (size > static_cast<std::size_t>(TaonRecordSize) && !HasCheckpointBlock(bytes)) {
    Refuse(name,
           "the file is longer than an ensemble record (" + std::to_string(TaonRecordSize) +
               " bytes) but no checkpoint tag follows it: it looks like a damaged checkpoint");
  }
  if (size < static_cast<std::size_t>(CheckpointStepOffset)) {
    Refuse(name, "the checkpoint is cut short (" + std::to_string(size) + " of " +
                     std::to_string(CheckpointSize) + " bytes)");
  }
  const uint32_t version = GetUint32(bytes, CheckpointTagOffset + 8);
  if (version != CheckpointVersion && version != CheckpointVersion1) {
    Refuse(name, "checkpoint version " + std::to_string(version) + " is not known to this program");
  }
  const bool first = version == CheckpointVersion1;
  const int sumOffset = first ? CheckpointVersion1SumOffset : CheckpointSumOffset;
  const std::size_t end = static_cast<std::size_t>(sumOffset) + 4;
  const std::string whole = std::to_string(end);
  if (GetUint32(bytes, CheckpointTagOffset + 12) != (first ? Version1BlockSize : BlockSize)) {
    Refuse(name, "the checkpoint's size field is damaged");
  }
  if (size < end) {
    Refuse(name,
           "the checkpoint is cut short (" + std::to_string(size) + " of " + whole + " bytes)");
  }
  if (size > end) {
    Refuse(name, "the checkpoint has bytes beyond its end of " + whole + " bytes");
  }
  if (Crc32(bytes.substr(0, sumOffset)) != GetUint32(bytes, sumOffset)) {
    Refuse(name, "the checkpoint's check sum does not match: the file was changed or damaged");
  }
  if (!first) {
    const uint32_t math = GetUint32(bytes, CheckpointMathOffset);
    if (math != CorrectMathCode && math != X87MathCode) {
      Refuse(name, "the checkpoint names a math (" + std::to_string(math) +
                       ") that is not known to this program");
    }
  }
}

void LoadCheckpoint(GlobalState& s, std::string_view bytes) {
  std::memcpy(s.FileRecord.data(), bytes.data(), TaonRecordSize);
  UnpackTaonRecord(s);
  for (int a = 0; a < CheckpointArrayCount; ++a) {
    for (int j = 1; j <= MaxTaons; ++j) {
      (s.*BlockArrays[a])[j] =
          LoadExtended(reinterpret_cast<const uint8_t*>(&bytes[ArrayCell(a, j)]));
    }
  }
  s.StepCount = static_cast<int32_t>(GetUint32(bytes, CheckpointStepOffset));
}

LawMath CheckpointMath(std::string_view bytes) {
  if (GetUint32(bytes, CheckpointTagOffset + 8) == CheckpointVersion1) return LawMath::X87;
  return GetUint32(bytes, CheckpointMathOffset) == X87MathCode ? LawMath::X87 : LawMath::Correct;
}

std::optional<std::string> ReadEnsembleOrCheckpoint(const std::string& name, int& openError) {
  // One byte more than a checkpoint, to tell a longer file from a whole one.
  auto bytes = ReadFileStart(name, CheckpointSize + 1, &openError);
  if (!bytes) return std::nullopt;
  if (bytes->size() < static_cast<std::size_t>(TaonRecordSize)) {
    throw InOutError(InOutError::Kind::ReadBeyondEnd, name);
  }
  // Whatever follows the record must be a whole checkpoint: a damaged tag
  // must not make a checkpoint a plain ensemble that a run starts anew.
  if (bytes->size() > static_cast<std::size_t>(TaonRecordSize)) {
    CheckCheckpoint(*bytes, name);
  } else {
    bytes->resize(TaonRecordSize);
  }
  return bytes;
}

}  // namespace orv
