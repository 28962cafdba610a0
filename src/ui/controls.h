// Placing a window's controls at their design positions, with their names,
// colours and fonts.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QString>
#include <QWidget>

namespace orv::controls {

// A new control of type W in parent, named and placed at x, y, w, h.
template <class W>
W* Place(QWidget* parent, const char* name, int x, int y, int w, int h) {
  auto* widget = new W(parent);
  widget->setObjectName(name);
  widget->setGeometry(x, y, w, h);
  return widget;
}

// A label sized to its text at x, y.
inline QLabel* PlaceLabel(QWidget* parent, const char* name, const QString& text, int x, int y) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->move(x, y);
  label->adjustSize();
  return label;
}

// The text colour of a control.
inline void SetTextColour(QWidget* widget, const QColor& text) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, text);
  palette.setColor(QPalette::Text, text);
  palette.setColor(QPalette::ButtonText, text);
  widget->setPalette(palette);
}

// The background of a control, filled.
inline void SetBackground(QWidget* widget, const QColor& background) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, background);
  palette.setColor(QPalette::Base, background);
  palette.setColor(QPalette::Button, background);
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

// Sets a field's text and shows it from its start, as a long number is read.
inline void SetFieldText(QLineEdit* field, const QString& text) {
  field->setText(text);
  field->setCursorPosition(0);
}

// The windows' fonts. The design gives positions for a compact 8-point
// interface font: Liberation Sans has the metrics of the sans serif that the
// design was laid out for, Liberation Serif those of Times New Roman, so
// every caption fits its control (tools/debian-packages.txt). Pixel sizes,
// so that no screen resolution changes what fits.
inline QFont InterfaceFont(int pixels = 11) {
  QFont font("Liberation Sans");
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixels);
  return font;
}

inline QFont SerifFont(int pixels, bool bold) {
  QFont font("Liberation Serif");
  font.setStyleHint(QFont::Serif);
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

// A check box's or radio button's indicator plain on any background: a
// white inside with a black mark, while the caption keeps its colour.
inline void SetPlainIndicator(QAbstractButton* button) {
  QPalette palette = button->palette();
  palette.setColor(QPalette::Base, Qt::white);
  palette.setColor(QPalette::Text, Qt::black);
  button->setPalette(palette);
}

inline void SetBold(QWidget* widget) {
  QFont font = widget->font();
  font.setBold(true);
  widget->setFont(font);
}

}  // namespace orv::controls
