// Small widgets of the main window: the numeric field, the indicator circle,
// the drawing area that shows the canvas image, a label that reports double
// clicks, and the listing grid.
#pragma once

#include <QAbstractTableModel>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QWidget>
#include <array>
#include <functional>

namespace orv {

// An edit field for numbers: every typed character goes through
// NumericKeyFilter, and a character it turns into Escape is dropped. Leaving
// the field for another control of its window calls onExit and shows the
// number from its start. A text too long for the field ends in an ellipsis
// while the field is not being edited, and shows whole in its tooltip.
class NumericEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit NumericEdit(QWidget* parent = nullptr) : QLineEdit(parent) {}
  std::function<void()> onExit;
  // True when the whole text fits the field's room for text.
  bool TextFits() const;
  // True when the field ends its text in an ellipsis: it is not being edited
  // and the text does not fit.
  bool ShowsCutMark() const;

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // Where the field draws its text.
  QRect TextRoom() const;
};

// A filled circle.
class Shape : public QWidget {
 public:
  explicit Shape(QWidget* parent = nullptr) : QWidget(parent) {}
  void SetBrushColor(const QColor& colour);
  QColor brushColor() const { return brush_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor brush_;
};

// A label that reports double clicks.
class DoubleClickLabel : public QLabel {
 public:
  using QLabel::QLabel;
  std::function<void()> onDoubleClick;

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// The window's own surface above the bottom panel. The scene is drawn into
// its canvas image; the paint event only shows that image. Mouse presses and
// releases go to the callbacks; a click takes the keyboard focus.
class DrawingArea : public QWidget {
 public:
  explicit DrawingArea(QWidget* parent = nullptr);
  QImage& canvas() { return canvas_; }
  // Makes the canvas width x height in the window's coordinates, with the
  // screen's device pixel ratio; when that changes, its content is undefined.
  void ResizeCanvas(int width, int height);

  std::function<void(QMouseEvent*)> onMousePress;
  std::function<void(QMouseEvent*)> onMouseRelease;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QImage canvas_;
};

// The texts of the listing grid: 101 rows by 4 columns in the grid's own
// numbering, row 0 and column 0 being the fixed header cells.
class ListingModel : public QAbstractTableModel {
 public:
  static constexpr int Rows = 101;
  static constexpr int Columns = 4;

  using QAbstractTableModel::QAbstractTableModel;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  const QString& Cell(int row, int column) const { return cells_[row][column]; }
  QString& Cell(int row, int column) { return cells_[row][column]; }
  // Tells the view that the cells were rewritten.
  void Publish();

 private:
  std::array<std::array<QString, Columns>, Rows> cells_;
  // The header texts as the headers were last told them.
  std::array<QString, Columns - 1> shownTop_;
  std::array<QString, Rows - 1> shownLeft_;
};

// The listing grid: fixed header row and column, not editable, a vertical
// scroll bar only. A double click anywhere calls onDoubleClick.
class ListingTable : public QTableView {
 public:
  explicit ListingTable(QWidget* parent = nullptr);
  ListingModel& listing() { return model_; }
  // Gives all four columns, the header column included, the same width.
  void SetColumnWidth(int width);
  // Gives the four columns equal widths that fill the grid beside its
  // scroll bar.
  void ShareWidth();
  int columnWidthOfAll() const { return columnWidth_; }
  // The whole text of a value cell that is too narrow to show all of it;
  // empty when the cell shows its whole text.
  QString CellToolTip(const QModelIndex& index) const;

  std::function<void()> onDoubleClick;

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  ListingModel model_;
  int columnWidth_ = 80;
};

}  // namespace orv
