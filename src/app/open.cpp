#include "app/open.h"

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
  AllOrNothing(s, [&] {
    opened.loaded = ReadRecord(s, name, way);
    if (opened.loaded && way.namesInStartFile) {
      s.StartFileName = name;
      WriteStartFile(s);
    }
  });
  if (!opened.loaded) return opened;
  s.SpiralView = false;
  s.CurrentFileName = name;
  UnpackTaonRecord(s);
  if (way.resetsStepCount) s.StepCount = 0;
  if (way.readsCommentary) {
    try {
      opened.commentary = LoadCommentary(s.CurrentFileName);
    } catch (const InOutError& e) {
      opened.commentaryError = e;
    }
  }
  return opened;
}

}  // namespace orv
