// The texts of a listing grid as the state gives them, and the decimal
// separator that every number of the windows is written and read with.
#pragma once

#include <QString>
#include <string>

#include "core/global.h"

namespace orv {

class ListingModel;

// The decimal separator of the user's locale; a full stop where the locale's
// is not a single ASCII character.
char LocaleDecimalSeparator();

// The text of a number field as it is read with the locale's separator. Where
// that is a comma, a full stop stands for it too (as in files and on the
// command line): a text with one full stop and no comma is read as if the
// full stop were the comma. Any other text is left as it is.
std::string FieldNumberText(const QString& text);

// A number as the fields and cells show it: general format, the locale's
// decimal separator.
QString NumberText(Extended v);

// Fills the header cells of columns 1..3 ("X", "Y", "Z", or "u(x)", "u(y)",
// "u(z)" for velocities), the slot numbers of column 0 and, for every
// present slot, its three values; the value cells of absent slots are empty.
// The top-left cell is left as it is, and the view is not told.
void FillListingCells(ListingModel& cells, const GlobalState& s, bool velocities, char sep);

}  // namespace orv
