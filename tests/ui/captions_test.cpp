// Every caption of both windows fits its control in the font it is drawn
// with, and no other control covers it; check and radio indicators stand out
// from every background.
#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include "ui/editdlg.h"
#include "ui/ui_test_support.h"

using namespace orv;
using orv::test::TestDialogs;
using orv::test::WindowFixture;

namespace {

// Where a control's caption stands, in its parent's coordinates, and
// whether it fits the room the control gives it.
struct Caption {
  QWidget* control;
  QString text;
  QRect room;       // where the control can draw it
  QRect drawn;      // where it is drawn: its start, as wide as the text
  QWidget* parent;  // the widget whose children may cover it
};

// Where the control draws text in room: from its left, centred in height; a
// symbol by its ink, in the middle; a wrapped label in as many lines as it
// takes.
QRect Drawn(QWidget* w, const QRect& room, const QString& text) {
  const QFontMetrics metrics = w->fontMetrics();
  if (qobject_cast<QToolButton*>(w)) {
    QRect ink = metrics.tightBoundingRect(text);
    ink.moveCenter(room.center());
    return ink;
  }
  auto* label = qobject_cast<QLabel*>(w);
  if (label && label->wordWrap()) {
    return QRect(room.x(), room.y(), room.width(), label->heightForWidth(label->width()));
  }
  const int height = metrics.height();
  return QRect(room.x(), w->y() + (w->height() - height) / 2, metrics.horizontalAdvance(text),
               height);
}

QRect CheckContents(QAbstractButton* button, QStyle::SubElement element) {
  QStyleOptionButton option;
  option.initFrom(button);
  option.rect = button->rect();
  option.text = button->text();
  return button->style()->subElementRect(element, &option, button);
}

// The caption of a control and the room for it, in the control's own
// coordinates; nullopt for a control without a caption of its own.
std::optional<std::pair<QString, QRect>> CaptionOf(QWidget* w) {
  // Captions of buttons lose their mnemonic ampersand when drawn.
  auto shown = [](QString text) { return text.replace("&", ""); };
  if (auto* box = qobject_cast<QCheckBox*>(w)) {
    return std::pair{shown(box->text()), CheckContents(box, QStyle::SE_CheckBoxContents)};
  }
  if (auto* radio = qobject_cast<QRadioButton*>(w)) {
    return std::pair{shown(radio->text()), CheckContents(radio, QStyle::SE_RadioButtonContents)};
  }
  if (auto* button = qobject_cast<QPushButton*>(w)) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.rect = button->rect();
    QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    if (!button->icon().isNull()) room.setLeft(room.left() + button->iconSize().width() + 4);
    return std::pair{shown(button->text()), room};
  }
  if (auto* tool = qobject_cast<QToolButton*>(w)) {
    return std::pair{tool->text(), tool->rect().adjusted(3, 0, -3, 0)};
  }
  if (auto* label = qobject_cast<QLabel*>(w)) {
    if (label->text().isEmpty()) return std::nullopt;
    return std::pair{label->text(), label->contentsRect()};
  }
  if (auto* field = qobject_cast<QLineEdit*>(w)) {
    // The file-name fields show paths of any length, from their start.
    if (w->objectName() == "FName" || w->objectName() == "EditFileName") return std::nullopt;
    QStyleOptionFrame option;
    option.initFrom(field);
    option.rect = field->rect();
    option.lineWidth = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth,
                                                                       &option, field)
                                         : 0;
    const QMargins margins = field->textMargins();
    QRect room = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
    room = room.marginsRemoved(margins).adjusted(2, 0, -2, 0);  // the field's own margin
    return std::pair{field->text(), room};
  }
  return std::nullopt;
}

// The tabs of a tab widget: their texts within the tab widget's parent.
void AddTabs(QTabWidget* tabs, std::vector<Caption>& captions) {
  QTabBar* bar = tabs->tabBar();
  for (int i = 0; i < bar->count(); ++i) {
    const QRect tab = bar->tabRect(i);
    const QRect room(bar->mapTo(tabs->parentWidget(), tab.topLeft()), tab.size());
    captions.push_back({tabs, bar->tabText(i), room, room, tabs->parentWidget()});
  }
}

std::vector<Caption> CaptionsOf(QWidget* window) {
  std::vector<Caption> captions;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(window) || !w->parentWidget()) continue;
    if (auto* tabs = qobject_cast<QTabWidget*>(w)) AddTabs(tabs, captions);
    if (qobject_cast<QTabBar*>(w) || w->objectName().isEmpty()) continue;  // parts of controls
    const auto caption = CaptionOf(w);
    if (!caption || caption->first.isEmpty()) continue;
    const QRect room = caption->second.translated(w->pos());
    captions.push_back(
        {w, caption->first, room, Drawn(w, room, caption->first), w->parentWidget()});
  }
  return captions;
}

// The visible controls stacked above `control` among its parent's children
// whose rectangles reach into `drawn`.
QStringList CoveredBy(const Caption& c) {
  QStringList covering;
  const QObjectList& siblings = c.parent->children();
  QObject* self = c.control;
  while (self && self->parent() != c.parent) self = self->parent();
  for (qsizetype i = siblings.indexOf(self) + 1; i < siblings.size(); ++i) {
    auto* sibling = qobject_cast<QWidget*>(siblings[i]);
    if (!sibling || !sibling->isVisible() || sibling->isWindow()) continue;
    if (sibling->geometry().intersects(c.drawn)) covering << sibling->objectName();
  }
  return covering;
}

void ExpectEveryCaptionFits(QWidget* window) {
  const std::vector<Caption> captions = CaptionsOf(window);
  QVERIFY(captions.size() > 40);
  QStringList faults;
  for (const Caption& c : captions) {
    const QString where = QString("%1 \"%2\"").arg(c.control->objectName(), c.text);
    // A number wider than its field ends in the field's ellipsis, which says
    // it is cut; its tooltip holds it whole.
    auto* number = qobject_cast<NumericEdit*>(c.control);
    const bool markedCut = number && number->ShowsCutMark();
    if ((c.drawn.width() > c.room.width() && !markedCut) ||
        c.drawn.height() > c.control->height()) {
      faults << QString("%1: %2 x %3 in %4 x %5")
                    .arg(where)
                    .arg(c.drawn.width())
                    .arg(c.drawn.height())
                    .arg(c.room.width())
                    .arg(c.control->height());
    }
    const QStringList covering = CoveredBy(c);
    if (!covering.isEmpty()) faults << where + ": covered by " + covering.join(", ");
  }
  QVERIFY2(faults.isEmpty(), qPrintable("\n" + faults.join("\n")));
}

// How far apart two colours are, as the eye roughly takes it.
int Distance(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
         std::abs(a.blue() - b.blue());
}

}  // namespace

class CaptionsTest : public QObject {
  Q_OBJECT

 private slots:
  void everyCaptionOfTheMainWindowFits();
  void everyCaptionOfTheEditorFits();
  void indicatorsStandOutFromEveryBackground();
};

void CaptionsTest::everyCaptionOfTheMainWindowFits() {
  WindowFixture w;
  TMainForm& f = w.OpenTaonView();  // the square's parameters: 2.718, cut, among them
  // The longest caption Null00 takes.
  f.state().RunIdle = true;
  f.Null00->setText("Yes Null");
  ExpectEveryCaptionFits(&f);
}

void CaptionsTest::everyCaptionOfTheEditorFits() {
  WindowFixture w;
  TMainForm& f = w.OpenTaonView();
  TEditDlg dialog(f.state(), TestDialogs());
  dialog.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  ExpectEveryCaptionFits(&dialog);
}

void CaptionsTest::indicatorsStandOutFromEveryBackground() {
  WindowFixture w;
  TMainForm& f = w.OpenTaonView();
  TEditDlg dialog(f.state(), TestDialogs());
  dialog.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  for (QWidget* window : {static_cast<QWidget*>(&f), static_cast<QWidget*>(&dialog)}) {
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
      const bool radio = qobject_cast<QRadioButton*>(button) != nullptr;
      if (!radio && !qobject_cast<QCheckBox*>(button)) continue;
      // Some part of the indicator, its inside or its frame, stands out
      // from the control's background.
      const QImage look = button->grab().toImage();
      const QRect indicator = CheckContents(
          button, radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator);
      const QColor background = button->palette().color(button->backgroundRole());
      int contrast = 0;
      for (int y = indicator.top(); y <= indicator.bottom(); ++y) {
        for (int x = indicator.left(); x <= indicator.right(); ++x) {
          contrast = std::max(contrast, Distance(look.pixelColor(x, y), background));
        }
      }
      QVERIFY2(contrast >= 150, qPrintable(QString("%1: %2 on %3")
                                               .arg(button->objectName())
                                               .arg(contrast)
                                               .arg(background.name())));
    }
  }
}

ORV_UI_TEST_MAIN(CaptionsTest)
#include "captions_test.moc"
