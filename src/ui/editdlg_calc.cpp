// The calculators of the editor dialog. They compute with the texts that the
// dialog's listing shows and write only the dialog's own fields.
#include <QCheckBox>
#include <QLineEdit>

#include "figures/geometry.h"
#include "ui/controls.h"
#include "ui/editdlg.h"
#include "ui/listingcells.h"
#include "ui/widgets.h"

namespace orv {

using controls::SetFieldText;

namespace {

CellReader GridCells(ListingTable& table) {
  return [&table](int column, int row) {
    if (row < 0 || row >= ListingModel::Rows) return std::string();
    return table.listing().Cell(row, column).toStdString();
  };
}

std::string TextOf(const QLineEdit* field) {
  return FieldNumberText(field->text());
}

void SetZero(std::initializer_list<QLineEdit*> fields) {
  for (QLineEdit* field : fields) field->setText("0");
}

}  // namespace

void TEditDlg::ShowDistance(int n) {
  const DistanceBlock& block = Distance[n - 1];
  const Extended d = CalculateDistance(GridCells(*DaonsTable), TextOf(block.Part1),
                                       TextOf(block.Part2), LocaleDecimalSeparator());
  SetFieldText(block.Result, NumberText(d));
}

void TEditDlg::ResetDistance(int n) {
  const DistanceBlock& block = Distance[n - 1];
  SetZero({block.Part1, block.Part2, block.Result});
}

void TEditDlg::ShowFourthPoint() {
  const Vec3 apex =
      CalculateFourthPoint(GridCells(*DaonsTable), TextOf(EditCal5Part1), TextOf(EditCal5Part2),
                           TextOf(EditCal5Part3), Del->isChecked(), LocaleDecimalSeparator());
  SetFieldText(EditResultX4, NumberText(apex.x));
  SetFieldText(EditResultY4, NumberText(apex.y));
  SetFieldText(EditResultZ4, NumberText(apex.z));
  // The slot editor shows the apex at rest, for "&Yes" to store.
  SetFieldText(EditX, NumberText(apex.x));
  SetFieldText(EditY, NumberText(apex.y));
  SetFieldText(EditZ, NumberText(apex.z));
  SetZero({EditV, EditU, EditW});
}

void TEditDlg::ResetFourthPoint() {
  SetZero({EditCal5Part1, EditCal5Part2, EditCal5Part3, EditResultX4, EditResultY4, EditResultZ4,
           EditX, EditY, EditZ});
}

}  // namespace orv
