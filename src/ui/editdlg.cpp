#include "ui/editdlg.h"

namespace orv {

TEditDlg::TEditDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("EditDlg");
  setWindowTitle(" Editing of gravon's or taon's values");
  setModal(true);
}

}  // namespace orv
