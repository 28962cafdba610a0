#include "ui/widgets.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolTip>
#include <cmath>

#include "core/numtext.h"
#include "ui/errorreport.h"

namespace orv {

void NumericEdit::keyPressEvent(QKeyEvent* event) {
  // Only typed characters go through the filter. Keys without a character
  // (arrows, Delete, Home) and the editing shortcuts of a text field (Ctrl+Z,
  // Ctrl+A, Ctrl+C, Ctrl+V, Ctrl+X ...) work as in any field; Enter, a letter
  // or a blank has no effect.
  const QString text = event->text();
  const bool shortcut = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
  if (!text.isEmpty() && !shortcut) {
    const char32_t key = text.toUcs4().value(0);
    if (NumericKeyFilter(key) == U'\x1b') {
      event->accept();
      return;
    }
  }
  QLineEdit::keyPressEvent(event);
}

namespace {

// The field's own margin on each side of the text, inside its contents.
constexpr int InnerMargin = 2;

}  // namespace

QRect NumericEdit::TextRoom() const {
  QStyleOptionFrame option;
  initStyleOption(&option);
  return style()
      ->subElementRect(QStyle::SE_LineEditContents, &option, this)
      .marginsRemoved(textMargins())
      .adjusted(InnerMargin, 0, -InnerMargin, 0);
}

bool NumericEdit::TextFits() const {
  return fontMetrics().horizontalAdvance(text()) <= TextRoom().width();
}

bool NumericEdit::ShowsCutMark() const {
  return !hasFocus() && !TextFits();
}

void NumericEdit::paintEvent(QPaintEvent* event) {
  QLineEdit::paintEvent(event);
  if (!ShowsCutMark()) return;
  // The end of the room gives way to a small ellipsis on the field's
  // background, so that a number cut by the field's edge does not pass for a
  // whole one. Smaller than the digits, it leaves them the most room.
  QFont small = font();
  small.setPixelSize(std::max(6, QFontInfo(font()).pixelSize() * 2 / 3));
  const QString mark = QStringLiteral("\u2026");
  const QRect room = TextRoom();
  const int width = QFontMetrics(small).horizontalAdvance(mark) + 1;
  const QRect markRoom(room.right() - width + 1, room.top(), width, room.height());
  QPainter painter(this);
  // To the end of the field's inside, leaving its frame.
  painter.fillRect(markRoom.adjusted(0, 0, InnerMargin, 0), palette().brush(QPalette::Base));
  painter.setFont(small);
  painter.setPen(palette().color(QPalette::Text));
  // On the digits' baseline, as a typed ellipsis would stand.
  const int baseline =
      (room.height() - fontMetrics().height() + 1) / 2 + room.top() + fontMetrics().ascent();
  painter.drawText(QPoint(markRoom.left() + 1, baseline), mark);
}

bool NumericEdit::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    if (TextFits()) {
      QToolTip::hideText();
    } else {
      QToolTip::showText(help->globalPos(), text(), this, rect());
    }
    return true;
  }
  return QLineEdit::event(event);
}

void NumericEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // The field is left when the focus goes to another control of its window.
  // Its own context menu, a dialog or another window taking the focus is no
  // exit: the focus comes back to the field as it was.
  const Qt::FocusReason reason = event->reason();
  if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason) return;
  setCursorPosition(0);  // a long number shows its beginning
  if (onExit) Reported(onExit)();
}

void Shape::SetBrushColor(const QColor& colour) {
  brush_ = colour;
  update();
}

void Shape::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::black);
  painter.setBrush(brush_);
  painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void DoubleClickLabel::mouseDoubleClickEvent(QMouseEvent* event) {
  QLabel::mouseDoubleClickEvent(event);
  if (onDoubleClick) Reported(onDoubleClick)();
}

DrawingArea::DrawingArea(QWidget* parent) : QWidget(parent) {
  // The canvas covers the area; nothing needs to be erased before showing it.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // A click on the picture takes the keyboard focus from a text field, so
  // that the window's keys (Ctrl+Z among them) mean what the menu says.
  setFocusPolicy(Qt::ClickFocus);
}

void DrawingArea::ResizeCanvas(int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  // The canvas has the screen's pixels: a ratio of 2 or 1.5 paints the scene
  // finer instead of enlarging a picture of the window's size.
  const qreal ratio = devicePixelRatioF();
  const QSize pixels(static_cast<int>(std::ceil(width * ratio)),
                     static_cast<int>(std::ceil(height * ratio)));
  if (canvas_.size() != pixels || canvas_.devicePixelRatio() != ratio) {
    canvas_ = QImage(pixels, QImage::Format_RGB32);
    canvas_.setDevicePixelRatio(ratio);
    canvas_.fill(Qt::black);
  }
}

void DrawingArea::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // Only what the canvas leaves uncovered is filled: a fill under all of it
  // would cost each frame of a run as much again as the canvas itself.
  const QRect covered(QPoint(0, 0), canvas_.deviceIndependentSize().toSize());
  for (const QRect& bare : event->region().subtracted(covered)) {
    painter.fillRect(bare, palette().window());
  }
  // The canvas at its logical size; the painter clips it to the region to
  // repaint and, with the canvas's ratio that of the screen, copies its pixels.
  // It goes in bands of rows: through the clip that the controls lying on the
  // area make, QPainter splits the copy of a larger image among Qt's own
  // worker threads, and during a run, with every CPU busy with the law, they
  // waited for a CPU (a frame took ten times as long as the copy). A band this
  // small is copied by this thread at once. Each band reaches one row into
  // the next, so that no rounding at a fractional device pixel ratio can
  // leave a row out.
  constexpr double BandPixels = 32768;
  const QRect target = event->rect() & covered;
  const double ratio = canvas_.devicePixelRatio();
  const double rowPixels = std::max(1, target.width()) * ratio * ratio;
  const int rows = std::max(1, static_cast<int>(BandPixels / rowPixels) - 1);
  for (int y = target.top(); y <= target.bottom(); y += rows) {
    painter.setClipRect(QRect(target.left(), y, target.width(), rows + 1) & target);
    painter.drawImage(QPointF(0, 0), canvas_);
  }
}

void DrawingArea::mousePressEvent(QMouseEvent* event) {
  if (onMousePress) onMousePress(event);
}

void DrawingArea::mouseReleaseEvent(QMouseEvent* event) {
  if (onMouseRelease) onMouseRelease(event);
}

int ListingModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : Rows - 1;
}

int ListingModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : Columns - 1;
}

QVariant ListingModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  return cells_[index.row() + 1][index.column() + 1];
}

QVariant ListingModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal) return cells_[0][section + 1];
  return cells_[section + 1][0];
}

void ListingModel::Publish() {
  emit dataChanged(index(0, 0), index(Rows - 2, Columns - 2), {Qt::DisplayRole});
  // The headers are told only when their texts changed (the mode's column
  // names, the slot numbers at the first filling): telling them costs as
  // much as all the value cells.
  std::array<QString, Columns - 1> top;
  std::array<QString, Rows - 1> left;
  for (int c = 1; c < Columns; ++c) top[c - 1] = cells_[0][c];
  for (int r = 1; r < Rows; ++r) left[r - 1] = cells_[r][0];
  if (top != shownTop_) {
    shownTop_ = top;
    emit headerDataChanged(Qt::Horizontal, 0, Columns - 2);
  }
  if (left != shownLeft_) {
    shownLeft_ = left;
    emit headerDataChanged(Qt::Vertical, 0, Rows - 2);
  }
}

ListingTable::ListingTable(QWidget* parent) : QTableView(parent) {
  setModel(&model_);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(18);
  verticalHeader()->setMinimumSectionSize(18);
  verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setFixedHeight(18);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  horizontalHeader()->setHighlightSections(false);
  verticalHeader()->setHighlightSections(false);
  connect(horizontalHeader(), &QHeaderView::sectionDoubleClicked, this, Reported([this] {
            if (onDoubleClick) onDoubleClick();
          }));
  connect(verticalHeader(), &QHeaderView::sectionDoubleClicked, this, Reported([this] {
            if (onDoubleClick) onDoubleClick();
          }));
  // A cell shows its number's text from the start, as many characters as
  // fit, the same for every value: no wrapping, no ellipsis.
  setWordWrap(false);
  setTextElideMode(Qt::ElideNone);
  SetColumnWidth(80);
}

QString ListingTable::CellToolTip(const QModelIndex& index) const {
  const QString text = model_.data(index, Qt::DisplayRole).toString();
  if (text.isEmpty()) return {};
  // The item view keeps this margin on each side of a cell's text.
  const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
  const int room = columnWidth(index.column()) - 2 * margin;
  return fontMetrics().horizontalAdvance(text) > room ? text : QString();
}

bool ListingTable::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString tip = CellToolTip(indexAt(help->pos()));
    if (tip.isEmpty()) {
      QToolTip::hideText();
    } else {
      QToolTip::showText(help->globalPos(), tip, viewport(), visualRect(indexAt(help->pos())));
    }
    return true;
  }
  return QTableView::viewportEvent(event);
}

void ListingTable::SetColumnWidth(int width) {
  columnWidth_ = width;
  const int shown = std::max(width, 0);
  horizontalHeader()->setMinimumSectionSize(0);
  horizontalHeader()->setDefaultSectionSize(shown);
  for (int c = 0; c < ListingModel::Columns - 1; ++c) horizontalHeader()->resizeSection(c, shown);
  verticalHeader()->setFixedWidth(shown);
}

void ListingTable::ShareWidth() {
  const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  SetColumnWidth(std::max(0, (width() - 2 * frameWidth() - scrollBar) / ListingModel::Columns));
}

void ListingTable::mouseDoubleClickEvent(QMouseEvent* event) {
  QTableView::mouseDoubleClickEvent(event);
  if (onDoubleClick) Reported(onDoubleClick)();
}

}  // namespace orv
