// What the file dialogs of ensemble files ask for.
#pragma once

#include "ui/dialogs.h"

namespace orv {

// Ensemble files: the one filter "Taons files (*.ato)", and "ato" appended to
// a name typed without an extension, in a dialog captioned title.
inline FileRequest TaonsFiles(const QString& title) {
  return {"Taons files (*.ato)", "ato", {}, title};
}

}  // namespace orv
