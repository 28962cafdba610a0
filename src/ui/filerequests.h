// What the file dialogs of ensemble files ask for.
#pragma once

#include "ui/dialogs.h"

namespace orv {

// Ensemble files: the one filter "Taons files (*.ato)", and "ato" appended to
// a name typed without an extension.
inline FileRequest TaonsFiles() {
  return {"Taons files (*.ato)", "ato"};
}

}  // namespace orv
