// Placeholder until the run loop of the core is available.
#include <QPushButton>

#include "ui/mainform.h"
#include "ui/widgets.h"

namespace orv {

void TMainForm::ConnectRunHandlers() {
  LTime->onDoubleClick = [this] { s_.ShowTimeOn = !s_.ShowTimeOn; };
}

}  // namespace orv
