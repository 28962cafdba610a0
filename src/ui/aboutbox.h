// The about box: product name, version and the program icon, closed by OK.
#pragma once

#include <QDialog>

namespace orv {

class TAboutBox : public QDialog {
  Q_OBJECT
 public:
  explicit TAboutBox(QWidget* parent = nullptr);
};

// The program's icon: a few coloured taons on black, drawn rather than
// shipped so that the program needs no image file.
QPixmap ProgramIconPixmap(int size);

}  // namespace orv
