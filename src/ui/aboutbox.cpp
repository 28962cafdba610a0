#include "ui/aboutbox.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

namespace orv {

QPixmap ProgramIconPixmap(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::black);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor colours[] = {QColor(0, 255, 0), QColor(255, 255, 0), QColor(255, 0, 0)};
  const double spots[][2] = {{0.3, 0.3}, {0.7, 0.35}, {0.5, 0.72}};
  for (int k = 0; k < 3; ++k) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(colours[k]);
    painter.drawEllipse(QPointF(spots[k][0] * size, spots[k][1] * size), size * 0.13, size * 0.13);
  }
  return pixmap;
}

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName("AboutBox");
  setWindowTitle("About");
  // Modal to the main window alone: the help window stays usable.
  setWindowModality(Qt::WindowModal);
  setFixedSize(343, 222);

  auto* panel = new QFrame(this);
  panel->setObjectName("Panel1");
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel->setGeometry(8, 8, 329, 169);

  auto* image = new QLabel(panel);
  image->setObjectName("Image1");
  image->setGeometry(16, 16, 33, 33);
  image->setPixmap(ProgramIconPixmap(33));

  auto* programIcon = new QLabel(panel);
  programIcon->setObjectName("ProgramIcon");
  programIcon->setGeometry(280, 16, 33, 33);
  programIcon->setScaledContents(true);
  programIcon->setPixmap(ProgramIconPixmap(64));

  auto* productName = new QLabel("Orvanta", panel);
  productName->setObjectName("ProductName");
  QFont serif("MS Serif");
  serif.setStyleHint(QFont::Serif);
  serif.setPixelSize(24);
  productName->setFont(serif);
  productName->setStyleSheet("color: rgb(255, 0, 0);");
  productName->move(83, 16);
  productName->adjustSize();

  auto* version = new QLabel("Version 1.1", panel);
  version->setObjectName("Version");
  version->move(136, 48);
  version->adjustSize();

  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("OKButton");
  ok->setGeometry(135, 188, 75, 25);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace orv
