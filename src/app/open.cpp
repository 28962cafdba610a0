#include "app/open.h"

#include "app/commentary.h"
#include "app/rollback.h"
#include "io/documents.h"
#include "io/record.h"

namespace orv {

namespace {

bool ReadRecord(GlobalState& s, const std::string& name, const OpenWay& way) {
  if (!way.missingThrows) return ReadTaonFile(s, name);
  ReadTaonFileOrThrow(s, name);
  return true;
}

}  // namespace

OpenedEnsemble OpenEnsemble(GlobalState& s, std::string name, const OpenWay& way) {
  OpenedEnsemble opened;
  try {
    AllOrNothing(s, [&] {
      opened.loaded = ReadRecord(s, name, way);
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
  UnpackTaonRecord(s);
  if (way.resetsStepCount) s.StepCount = 0;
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
