// The ensemble editor dialog. Only its frame exists so far: the slot editor,
// the parameter fields and the calculators are added to it later.
#pragma once

#include <QDialog>

namespace orv {

class TEditDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TEditDlg(QWidget* parent = nullptr);
};

}  // namespace orv
