// The ensemble file: one fixed record of 6296 bytes holding the 19 run
// parameters and the positions, velocities and presence flags of all 100
// slots. Every read and write goes through the one buffer
// GlobalState::FileRecord. Reals are copied as their ten x87 bytes, whatever
// they encode, so every byte pattern loads and saves unchanged.
#pragma once

#include <string>

#include "core/global.h"
#include "io/files.h"

namespace orv {

// Layout of the record (byte offsets). The two gaps carry no data; a save
// writes back the gap bytes of the last file read.
inline constexpr int RecordParametersOffset = 0;  // parameter k at 10 * k
inline constexpr int RecordGap1Offset = 190;
inline constexpr int RecordGap1Size = 2;
inline constexpr int RecordTaonXOffset = 192;  // slot j at offset + 10 * (j - 1)
inline constexpr int RecordTaonYOffset = 1192;
inline constexpr int RecordTaonZOffset = 2192;
inline constexpr int RecordTaonUXOffset = 3192;
inline constexpr int RecordTaonUYOffset = 4192;
inline constexpr int RecordTaonUZOffset = 5192;
inline constexpr int RecordPresentOffset = 6192;  // slot j at offset + (j - 1)
inline constexpr int RecordGap2Offset = 6292;
inline constexpr int RecordGap2Size = 4;

static_assert(RecordGap1Offset == TRunParameters::Count * ExtendedBytes);
static_assert(RecordPresentOffset == RecordTaonUZOffset + MaxTaons * ExtendedBytes);
static_assert(RecordGap2Offset + RecordGap2Size == TaonRecordSize);

constexpr int RecordParameterOffset(int k) {
  return RecordParametersOffset + ExtendedBytes * k;
}
constexpr int RecordSlotOffset(int arrayOffset, int j) {
  return arrayOffset + ExtendedBytes * (j - 1);
}

// Copies the run parameters, presence flags and the six current arrays into
// FileRecord; the gap bytes stay as they are.
void PackTaonRecord(GlobalState& s);

// Copies FileRecord into the run parameters, presence flags and the current
// arrays of all 100 slots, and sets the Next and View arrays from them.
void UnpackTaonRecord(GlobalState& s);

// Reads the first 6296 bytes of the named file into FileRecord. False, with
// nothing changed, when the file cannot be opened. A failure after the open,
// a file shorter than one record included ("Read beyond end of file"),
// throws InOutError and leaves FileRecord and the state as they were.
bool ReadTaonFile(GlobalState& s, const std::string& name);

// As ReadTaonFile, but a file that cannot be opened throws the InOutError of
// the failed open ("File not found", "File access denied", ...).
void ReadTaonFileOrThrow(GlobalState& s, const std::string& name);

// Replaces the named file with FileRecord, atomically; throws InOutError.
PlacedFile WriteTaonFile(const GlobalState& s, const std::string& name);

}  // namespace orv
