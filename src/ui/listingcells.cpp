#include "ui/listingcells.h"

#include <QLocale>
#include <algorithm>

#include "core/numtext.h"
#include "ui/widgets.h"

namespace orv {

char LocaleDecimalSeparator() {
  const QString point = QLocale::system().decimalPoint();
  return (point.size() == 1 && point[0].unicode() < 128) ? point[0].toLatin1() : '.';
}

std::string FieldNumberText(const QString& text) {
  std::string plain = text.toStdString();
  if (LocaleDecimalSeparator() == ',' && text.count('.') == 1 && !text.contains(',')) {
    std::replace(plain.begin(), plain.end(), '.', ',');
  }
  return plain;
}

QString NumberText(Extended v) {
  return QString::fromStdString(FormatGeneral(v, LocaleDecimalSeparator()));
}

void FillListingCells(ListingModel& cells, const GlobalState& s, bool velocities, char sep) {
  static const char* const headers[2][3] = {{"X", "Y", "Z"}, {"u(x)", "u(y)", "u(z)"}};
  const SlotArray<Extended>* positions[3] = {&s.TaonX, &s.TaonY, &s.TaonZ};
  const SlotArray<Extended>* speeds[3] = {&s.TaonUX, &s.TaonUY, &s.TaonUZ};
  const auto& columns = velocities ? speeds : positions;
  for (int c = 0; c < 3; ++c) cells.Cell(0, c + 1) = headers[velocities][c];
  for (int j = 1; j <= SlotCount(s); ++j) {
    cells.Cell(j, 0) = QString::number(j);
    for (int c = 0; c < 3; ++c) {
      cells.Cell(j, c + 1) = s.TaonPresent[j] != 0
                                 ? QString::fromStdString(FormatGeneral((*columns[c])[j], sep))
                                 : QString();
    }
  }
}

}  // namespace orv
