// The named colours of the windows, as red, green, blue.
#pragma once

#include <QColor>

namespace orv::colours {

inline const QColor Black(0, 0, 0);
inline const QColor White(255, 255, 255);
inline const QColor Red(255, 0, 0);
inline const QColor Lime(0, 255, 0);
inline const QColor Yellow(255, 255, 0);
inline const QColor Blue(0, 0, 255);
inline const QColor Fuchsia(255, 0, 255);
inline const QColor Maroon(128, 0, 0);
inline const QColor Green(0, 128, 0);
inline const QColor Navy(0, 0, 128);
inline const QColor Silver(192, 192, 192);
// The light grey face of buttons and windows.
inline const QColor ButtonFace(240, 240, 240);

}  // namespace orv::colours
