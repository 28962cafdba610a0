// The small widgets on their own: the drawing area's canvas on the screen, and
// the listing grid's cells.
#include "ui/widgets.h"

#include <QApplication>
#include <QHeaderView>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTest>
#include <QToolTip>
#include <filesystem>
#include <fstream>
#include <string>

using namespace orv;

namespace {

// The pixels of the grid's cell (row, column), in the grid's own numbering
// (row 0 and column 0 are the headers), as far as width from its left edge.
QImage CellStart(ListingTable& table, int row, int column, int width) {
  const QModelIndex index = table.model()->index(row - 1, column - 1);
  QRect cell = table.visualRect(index);
  cell.setWidth(std::min(width, cell.width()));
  return table.viewport()->grab(cell).toImage();
}

// The threads of Qt's own pools in this process ("Thread (pooled)").
int PooledThreads() {
  int count = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string name;
    std::getline(std::ifstream(task.path() / "comm"), name);
    if (name == "Thread (pooled)") ++count;
  }
  return count;
}

}  // namespace

class WidgetsTest : public QObject {
  Q_OBJECT

 private slots:
  void canvasReachesTheScreenWholeOnThePaintingThread();
  void listingCellsShowTheirTextFromItsStart();
  void listingHeadersAreToldOnlyOfNewTexts();
};

// The canvas is copied in bands of rows: every row arrives, and no thread of
// Qt's is started for the copy (the first test of this process, so that no
// pooled thread is there yet; a copy of the whole canvas at once starts them).
// The test runs at device pixel ratios 1 and 1.5, where the bands' borders
// fall inside device pixels; the size is whole device pixels at both.
void WidgetsTest::canvasReachesTheScreenWholeOnThePaintingThread() {
  DrawingArea area;
  area.resize(1002, 610);
  area.ResizeCanvas(1002, 610);
  QImage& canvas = area.canvas();
  for (int y = 0; y < canvas.height(); ++y) {
    for (int x = 0; x < canvas.width(); ++x) canvas.setPixel(x, y, qRgb(y % 256, x % 256, y / 256));
  }
  // A control on the area, as the switch strip lies on the window's: the area
  // is then painted through a clip of many rectangles.
  QWidget strip(&area);
  strip.setGeometry(0, 0, 300, 20);
  strip.setAutoFillBackground(true);
  const int before = PooledThreads();
  area.show();
  QVERIFY(QTest::qWaitForWindowExposed(&area));
  area.repaint();
  QCOMPARE(PooledThreads(), before);
  QImage shown(canvas.size(), QImage::Format_RGB32);  // the area alone, without the strip
  shown.setDevicePixelRatio(canvas.devicePixelRatio());
  shown.fill(Qt::white);
  area.render(&shown, QPoint(), QRegion(), QWidget::DrawWindowBackground);
  QVERIFY(shown == canvas);
}

void WidgetsTest::listingCellsShowTheirTextFromItsStart() {
  ListingTable table;
  table.resize(300, 200);
  table.SetColumnWidth(60);
  table.show();
  QVERIFY(QTest::qWaitForWindowExposed(&table));
  const QFontMetrics metrics(table.font());
  // Long numbers of either sign, and a short one that fits.
  const QString texts[] = {"3.14159265358979", "-0.150674566301452", "2.71828182845905E-12", "1"};
  for (const QString& text : texts) {
    table.listing().Cell(1, 1) = text;
    table.listing().Publish();
    const bool cut = metrics.horizontalAdvance(text) > 60 - 8;
    QCOMPARE(table.CellToolTip(table.model()->index(0, 0)), cut ? text : QString());
    // What shows is the start of the text: the cell looks as it does with
    // only the characters that fit, as far as they reach.
    QString fitting = text;
    while (metrics.horizontalAdvance(fitting) > 60 - 8) fitting.chop(1);
    const int reach = 3 + metrics.horizontalAdvance(fitting);
    const QImage shown = CellStart(table, 1, 1, reach);
    table.listing().Cell(1, 1) = fitting;
    table.listing().Publish();
    QCOMPARE(CellStart(table, 1, 1, reach), shown);
  }
  // Hovering shows the tooltip of a cut cell.
  table.listing().Cell(1, 1) = texts[1];
  table.listing().Publish();
  const QPoint at = table.visualRect(table.model()->index(0, 0)).center();
  QHelpEvent hover(QEvent::ToolTip, at, table.viewport()->mapToGlobal(at));
  QCoreApplication::sendEvent(table.viewport(), &hover);
  QCOMPARE(QToolTip::text(), texts[1]);
  QToolTip::hideText();
  // Header cells and empty cells have no tooltip.
  table.listing().Cell(1, 2) = QString();
  QCOMPARE(table.CellToolTip(table.model()->index(0, 1)), QString());
}

void WidgetsTest::listingHeadersAreToldOnlyOfNewTexts() {
  // Re-telling the headers relays them out, which costs a run with the
  // listing on as much as all the value cells.
  ListingModel model;
  QSignalSpy cells(&model, &QAbstractItemModel::dataChanged);
  QSignalSpy headers(&model, &QAbstractItemModel::headerDataChanged);
  auto fill = [&](const char* column, const char* value) {
    for (int r = 1; r < ListingModel::Rows; ++r) {
      model.Cell(r, 0) = QString::number(r);
      model.Cell(r, 1) = value;
    }
    model.Cell(0, 1) = column;
    model.Publish();
  };
  fill("X", "1");
  QCOMPARE(headers.count(), 2);  // both headers, the first time
  fill("X", "2");
  fill("X", "3");
  QCOMPARE(cells.count(), 3);
  QCOMPARE(headers.count(), 2);
  fill("u(x)", "3");  // the other mode: the column names change
  QCOMPARE(headers.count(), 3);
  QCOMPARE(headers.last().at(0).value<Qt::Orientation>(), Qt::Horizontal);
  QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QString("u(x)"));
}

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setStyle(QStyleFactory::create("Fusion"));
  WidgetsTest test;
  return QTest::qExec(&test, argc, argv);
}
#include "widgets_test.moc"
