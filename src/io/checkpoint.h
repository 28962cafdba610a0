// Checkpoints: an ensemble file that a run goes on from exactly. Its first
// 6296 bytes are the ordinary record, so every reader of ensemble files opens
// it as one; a tagged, checksummed block follows with what the record leaves
// out and the next step starts from: the Next and View arrays, which the
// boundary rules leave different from the current ones, and the step counter
// (the time of a frame is the step counter times dt), and the math of the
// law that made it, which the run that goes on from it takes too.
//
//   offset  size  content
//   0       6296  the record, as PackTaonRecord makes it
//   6296    8     the tag "ORVCHKPT"
//   6304    4     the version, 2
//   6308    4     the size of what follows up to the check sum, 9008
//   6312    4     StepCount, signed
//   6316    9000  NextX, NextY, NextZ, NextUX, NextUY, NextUZ, ViewX, ViewY,
//                 ViewZ: 100 ten-byte reals each, slot j at 10 * (j - 1)
//   15316   4     the math: 0 correctly rounded, 1 x87
//   15320   4     CRC-32 (that of zlib and PNG) of bytes 0..15319
//
// Integers are little-endian. The check sum covers the record too, so a
// record changed on its own no longer passes for the start of its block.
// Version 1, written by version 1.1, has no math field (its runs took the
// x87 math): its check sum follows the arrays at 15316, and it is read as
// before.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/global.h"
#include "core/lawmath.h"
#include "io/files.h"

namespace orv {

inline constexpr int CheckpointTagOffset = TaonRecordSize;
inline constexpr std::string_view CheckpointTag = "ORVCHKPT";
inline constexpr uint32_t CheckpointVersion = 2;
inline constexpr int CheckpointStepOffset = CheckpointTagOffset + 16;
inline constexpr int CheckpointArraysOffset = CheckpointStepOffset + 4;
inline constexpr int CheckpointArrayCount = 9;  // the Next and View arrays
inline constexpr int CheckpointMathOffset =
    CheckpointArraysOffset + CheckpointArrayCount * MaxTaons * ExtendedBytes;
inline constexpr int CheckpointSumOffset = CheckpointMathOffset + 4;
inline constexpr int CheckpointSize = CheckpointSumOffset + 4;
static_assert(CheckpointSize == 15324);
// Version 1: no math field, the check sum where version 2 has the math.
inline constexpr uint32_t CheckpointVersion1 = 1;
inline constexpr int CheckpointVersion1SumOffset = CheckpointMathOffset;
inline constexpr int CheckpointVersion1Size = CheckpointVersion1SumOffset + 4;

// CRC-32 of bytes (the polynomial 0xEDB88320 of zlib and PNG).
uint32_t Crc32(std::string_view bytes);

// The checkpoint of the state made with the given math, byte for byte (the
// gap bytes of the record are those of FileRecord, as a save writes them).
// Changes nothing.
std::string CheckpointBytes(const GlobalState& s, LawMath math);

// Replaces the named file with the checkpoint of the state, atomically;
// throws InOutError.
PlacedFile WriteCheckpointFile(const GlobalState& s, LawMath math, const std::string& name);

// True when the bytes after the record begin as a checkpoint's block does:
// the tag, or a start of it cut short.
bool HasCheckpointBlock(std::string_view bytes);

// Throws InOutError naming `name`, with the reason, unless bytes are one
// whole checkpoint that has not changed since it was written.
void CheckCheckpoint(std::string_view bytes, const std::string& name);

// Sets the state from a checked checkpoint: the record into FileRecord and
// unpacked, then the Next and View arrays and the step counter of the block.
void LoadCheckpoint(GlobalState& s, std::string_view bytes);

// The math that made a checked checkpoint: x87 for version 1.
LawMath CheckpointMath(std::string_view bytes);

// Reads the named file, an ensemble file or a checkpoint. nullopt when it
// cannot be opened (openError receives the reason, as from ReadFileStart).
// Otherwise its bytes, up to one checkpoint's: a record when the file is no
// longer, else a checkpoint, checked (a longer file that is not a whole,
// valid checkpoint is refused, a damaged tag included). A file shorter than a record
// ("Read beyond end of file") or a block that fails its check throws
// InOutError. Changes no state.
std::optional<std::string> ReadEnsembleOrCheckpoint(const std::string& name, int& openError);

}  // namespace orv
