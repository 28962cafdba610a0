#include "app/open.h"

#include <cstring>

#include "app/commentary.h"
#include "app/rollback.h"
#include "io/checkpoint.h"
#include "io/documents.h"
#include "io/files.h"
#include "io/record.h"

namespace orv {

namespace {

// The record into FileRecord; a checkpoint's whole bytes into checkpoint.
bool ReadRecord(GlobalState& s, const std::string& name, const OpenWay& way,
                std::optional<std::string>& checkpoint) {
  if (way.continuesCheckpoint) {
    int openError = 0;
    auto bytes = ReadEnsembleOrCheckpoint(name, openError);
    if (!bytes && way.missingThrows) throw OpenError(openError, name);
    if (!bytes) return false;
    std::memcpy(s.FileRecord.data(), bytes->data(), TaonRecordSize);
    if (bytes->size() > static_cast<std::size_t>(TaonRecordSize)) checkpoint = std::move(bytes);
    return true;
  }
  if (!way.missingThrows) return ReadTaonFile(s, name);
  ReadTaonFileOrThrow(s, name);
  return true;
}

// A longer file than its record is a checkpoint or a damaged one: the latter
// is told, as the runner would refuse it.
std::optional<std::string> DamagedCheckpointNotice(const std::string& name) {
  std::optional<std::string> bytes;
  try {
    bytes = ReadFileStart(name, CheckpointSize + 1);
    if (!bytes || bytes->size() <= static_cast<std::size_t>(TaonRecordSize)) return std::nullopt;
    CheckCheckpoint(*bytes, name);
    return std::nullopt;
  } catch (const InOutError& e) {
    std::string reason = e.what();
    const std::string_view prefix = "I/O error: ";
    if (reason.rfind(prefix, 0) == 0) reason.erase(0, prefix.size());
    return name + ": " + reason + "; only its first " + std::to_string(TaonRecordSize) +
           " bytes were opened, as an ensemble";
  }
}

}  // namespace

OpenedEnsemble OpenEnsemble(GlobalState& s, std::string name, const OpenWay& way) {
  OpenedEnsemble opened;
  std::optional<std::string> checkpoint;
  try {
    AllOrNothing(s, [&] {
      opened.loaded = ReadRecord(s, name, way, checkpoint);
      if (opened.loaded && way.namesInStartFile) {
        s.StartFileName = name;
        WriteStartFile(s);
      }
    });
  } catch (const InOutError&) {
    if (!way.missingThrows) s.UnreadFileName = name;
    throw;
  }
  if (!opened.loaded) {
    s.UnreadFileName = name;
    return opened;
  }
  s.SpiralView = false;
  s.CurrentFileName = name;
  if (s.UnreadFileName == name) s.UnreadFileName.clear();
  opened.checkpoint = checkpoint.has_value();
  if (!way.continuesCheckpoint) opened.damagedCheckpointNotice = DamagedCheckpointNotice(name);
  if (checkpoint) {
    opened.checkpointMath = CheckpointMath(*checkpoint);
    LoadCheckpoint(s, *checkpoint);
  } else {
    UnpackTaonRecord(s);
    if (way.resetsStepCount) s.StepCount = 0;
  }
  if (way.readsCommentary) {
    try {
      CommentaryLoad load = LoadMemoCommentary(s);
      opened.commentary = std::move(load.text);
      opened.commentaryNotice = std::move(load.notice);
    } catch (const InOutError& e) {
      opened.commentaryError = e;
    }
  }
  return opened;
}

}  // namespace orv
