#include "io/record.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "io/documents.h"

namespace orv {

namespace {

// Where each of the six current arrays (in the order of CurrentArrays)
// starts in the record.
constexpr int CurrentArrayOffsets[] = {RecordTaonXOffset,  RecordTaonYOffset,  RecordTaonZOffset,
                                       RecordTaonUXOffset, RecordTaonUYOffset, RecordTaonUZOffset};
static_assert(std::size(CurrentArrayOffsets) == CurrentArrays.size());

// Reads one record of name into FileRecord; false when it cannot be opened,
// with the reason in openError.
bool ReadRecord(GlobalState& s, const std::string& name, int& openError) {
  const auto bytes = ReadFileStart(name, TaonRecordSize, &openError);
  if (!bytes) return false;
  // The record is copied only once it is whole, so a short file leaves the
  // buffer, and with it the gap bytes of the next save, untouched.
  if (bytes->size() < static_cast<std::size_t>(TaonRecordSize)) {
    throw InOutError(InOutError::Kind::ReadBeyondEnd, name);
  }
  std::memcpy(s.FileRecord.data(), bytes->data(), TaonRecordSize);
  return true;
}

}  // namespace

void PackTaonRecord(GlobalState& s) {
  uint8_t* record = s.FileRecord.data();
  for (int k = 0; k < TRunParameters::Count; ++k) {
    StoreExtended(s.RunParameters[k], record + RecordParameterOffset(k));
  }
  for (int j = 1; j <= MaxTaons; ++j) record[RecordPresentOffset + j - 1] = s.TaonPresent[j];
  for (int j = 1; j <= MaxTaons; ++j) {
    for (std::size_t a = 0; a < CurrentArrays.size(); ++a) {
      StoreExtended((s.*CurrentArrays[a])[j], record + RecordSlotOffset(CurrentArrayOffsets[a], j));
    }
  }
}

void UnpackTaonRecord(GlobalState& s) {
  const uint8_t* record = s.FileRecord.data();
  for (int k = 0; k < TRunParameters::Count; ++k) {
    s.RunParameters[k] = LoadExtended(record + RecordParameterOffset(k));
  }
  for (int j = 1; j <= MaxTaons; ++j) s.TaonPresent[j] = record[RecordPresentOffset + j - 1];
  for (int j = 1; j <= MaxTaons; ++j) {
    for (std::size_t a = 0; a < CurrentArrays.size(); ++a) {
      (s.*CurrentArrays[a])[j] = LoadExtended(record + RecordSlotOffset(CurrentArrayOffsets[a], j));
    }
    CopyCurrentToNextAndView(s, j);
  }
}

bool ReadTaonFile(GlobalState& s, const std::string& name) {
  int openError = 0;
  return ReadRecord(s, name, openError);
}

void ReadTaonFileOrThrow(GlobalState& s, const std::string& name) {
  int openError = 0;
  if (!ReadRecord(s, name, openError)) throw OpenError(openError, name);
}

PlacedFile WriteTaonFile(const GlobalState& s, const std::string& name) {
  return WriteFileAtomically(
      name, std::string_view(reinterpret_cast<const char*>(s.FileRecord.data()), TaonRecordSize));
}

}  // namespace orv
