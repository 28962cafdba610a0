#include "ui/editdlg.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <algorithm>

#include "app/commands.h"
#include "app/edits.h"
#include "core/numtext.h"
#include "ui/controls.h"
#include "ui/dialogs.h"
#include "ui/errorreport.h"
#include "ui/filenames.h"
#include "ui/filerequests.h"
#include "ui/listingcells.h"
#include "ui/widgets.h"

namespace orv {

using controls::SetFieldText;

namespace {

std::string TextOf(const QLineEdit* field) {
  return FieldNumberText(field->text());
}

}  // namespace

TEditDlg::TEditDlg(GlobalState& state, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), s_(state), dialogs_(dialogs) {
  setObjectName("EditDlg");
  setWindowTitle(" Editing of gravon's or taon's values");
  // Modal to the main window alone: the help window stays usable.
  setWindowModality(Qt::WindowModal);
  setFont(controls::InterfaceFont());
  BuildCalculators();
  BuildTimeStep();
  BuildSlotEditor();
  BuildParameters();
  BuildListing();
  BuildBottom();
  for (QCheckBox* box : findChildren<QCheckBox*>()) controls::SetPlainIndicator(box);
  ConnectHandlers();
  setFixedSize(787, 447);
  if (QScreen* display = screen()) move(display->availableGeometry().center() - rect().center());
}

TEditDlg::~TEditDlg() {
  // Children go after this body; their last signals must not reach it.
  for (QObject* child : findChildren<QObject*>()) {
    child->disconnect(this);
    child->removeEventFilter(this);
  }
  if (windowHandle()) windowHandle()->removeEventFilter(this);
  DaonsTable->onDoubleClick = nullptr;
}

void TEditDlg::ConnectHandlers() {
  for (int n = 1; n <= 4; ++n) {
    connect(Distance[n - 1].Calculate, &QPushButton::clicked, this,
            [this, n] { Run([this, n] { ShowDistance(n); }); });
    connect(Distance[n - 1].Reset, &QPushButton::clicked, this,
            [this, n] { Run([this, n] { ResetDistance(n); }); });
  }
  OnClick(Calculate5, &TEditDlg::ShowFourthPoint);
  OnClick(Reset5, &TEditDlg::ResetFourthPoint);
  OnClick(Submit, &TEditDlg::StoreShownSlot);
  OnClick(Saveas, &TEditDlg::SaveCopy);
  OnClick(OKBtn, &TEditDlg::Accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  // A new current cell, by mouse or keys, and a click on the current one.
  connect(DaonsTable->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { Run([this] { ShowCurrentRow(); }); });
  connect(DaonsTable, &QAbstractItemView::clicked, this,
          [this] { Run([this] { ShowCurrentRow(); }); });
  DaonsTable->onDoubleClick = [this] { Run([this] { ToggleListingVelocities(); }); };
  // The numeric fields drop the Escape key as any other filtered key, but in
  // the dialog Escape still means Cancel.
  for (NumericEdit* field : findChildren<NumericEdit*>()) field->installEventFilter(this);
  // Enter in the FileName field means OK, whose save dialog offers the name
  // typed there, not "&Yes", which would store the slot shown.
  EditFileName->installEventFilter(this);
}

void TEditDlg::OnClick(QAbstractButton* button, void (TEditDlg::*handler)()) {
  connect(button, &QAbstractButton::clicked, this,
          [this, handler] { Run([this, handler] { (this->*handler)(); }); });
}

void TEditDlg::Run(const std::function<void()>& handler) {
  ++handlerDepth_;
  try {
    handler();
  } catch (...) {
    ownWindowShown_ = true;
    ReportCurrentError();
  }
  if (--handlerDepth_ == 0 && ownWindowShown_) {
    ownWindowShown_ = false;
    ownWindowClosed_.start();
  }
}

bool TEditDlg::OwnWindowJustClosed() const {
  // The uncovering reaches the dialog a little after the message box or file
  // dialog has gone.
  constexpr int SettleMilliseconds = 300;
  return handlerDepth_ > 0 ||
         (ownWindowClosed_.isValid() && ownWindowClosed_.elapsed() < SettleMilliseconds);
}

void TEditDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (windowHandle() && !exposeWatched_) {
    windowHandle()->installEventFilter(this);
    exposeWatched_ = true;
  }
  ReloadFields();
}

bool TEditDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == windowHandle() && event->type() == QEvent::Expose) {
    // Uncovered by another window: the dialog's own paint. Repaints that
    // typing, focus or hovering cause are no exposes and keep the fields.
    if (windowHandle()->isExposed() && isVisible() && !OwnWindowJustClosed()) ReloadFields();
    return false;
  }
  if (event->type() == QEvent::KeyPress && dynamic_cast<NumericEdit*>(watched) &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    reject();
    return true;
  }
  if (event->type() == QEvent::KeyPress && watched == EditFileName) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      OKBtn->click();
      return true;
    }
  }
  if (event->type() == QEvent::Resize && watched == TopLeftCell->parent()) {
    TopLeftCell->setGeometry(static_cast<QWidget*>(watched)->rect());
  }
  return QDialog::eventFilter(watched, event);
}

int TEditDlg::CurrentRow() const {
  const QModelIndex current = DaonsTable->currentIndex();
  return current.isValid() ? std::clamp(current.row() + 1, 1, MaxTaons) : 1;
}

void TEditDlg::SelectRow(int row) {
  const int column = std::max(DaonsTable->currentIndex().column(), 0);
  const QModelIndex index = DaonsTable->model()->index(row - 1, column);
  DaonsTable->scrollTo(index);
  DaonsTable->setCurrentIndex(index);
}

void TEditDlg::ReloadFields() {
  SetFieldText(EditFileName, ShownName(s_.CurrentFileName));
  ShowSlotInEditor();
  for (int k = 0; k < TRunParameters::Count; ++k) {
    SetFieldText(ParamEdits[k], NumberText(s_.RunParameters[k]));
  }
  ShowEditorListing();
}

void TEditDlg::ShowEditorListing() {
  ListingModel& cells = DaonsTable->listing();
  FillListingCells(cells, s_, editorListingVelocities_, LocaleDecimalSeparator());
  QString corner = "Velo";
  if (!editorListingVelocities_) {
    corner = (taoscopeSelected && taoscopeSelected()) ? "Taons" : "Gravons";
  }
  cells.Cell(0, 0) = corner;
  TopLeftCell->setText(corner);
  cells.Publish();
}

void TEditDlg::ShowSlotInEditor() {
  const int r = CurrentRow();
  NumberOfTaon->setText(QString::number(r));
  SetFieldText(EditX, NumberText(s_.TaonX[r]));
  SetFieldText(EditY, NumberText(s_.TaonY[r]));
  SetFieldText(EditZ, NumberText(s_.TaonZ[r]));
  // "V =" holds the x velocity, "U =" the y velocity.
  SetFieldText(EditV, NumberText(s_.TaonUX[r]));
  SetFieldText(EditU, NumberText(s_.TaonUY[r]));
  SetFieldText(EditW, NumberText(s_.TaonUZ[r]));
  DaoTrue->setChecked(s_.TaonPresent[r] != 0);
}

void TEditDlg::ShowCurrentRow() {
  ShowSlotInEditor();
  ShowEditorListing();
}

void TEditDlg::ToggleListingVelocities() {
  editorListingVelocities_ = !editorListingVelocities_;
  ShowEditorListing();
}

void TEditDlg::StoreShownSlot() {
  const int p = std::clamp(ParseInteger(NumberOfTaon->text().toStdString()), 1, MaxTaons);
  // A text that is no number stops the storing there; the fields keep what
  // the user typed.
  const std::array<std::string, 6> texts = {TextOf(EditX), TextOf(EditY), TextOf(EditZ),
                                            TextOf(EditV), TextOf(EditU), TextOf(EditW)};
  StoreSlotTexts(s_, p, texts, LocaleDecimalSeparator(), DaoTrue->isChecked());
  ShowEditorListing();
}

std::array<std::string, TRunParameters::Count> TEditDlg::ParameterTexts() const {
  std::array<std::string, TRunParameters::Count> texts;
  for (int k = 0; k < TRunParameters::Count; ++k) texts[k] = TextOf(ParamEdits[k]);
  return texts;
}

std::optional<std::string> TEditDlg::AskSaveFile() {
  ownWindowShown_ = true;
  // The save dialog offers the name in the FileName field, typed or shown.
  FileRequest request = TaonsFiles("Save As");
  request.suggestedName = EditFileName->text();
  const std::optional<QString> chosen = dialogs_.SaveFile(this, request);
  if (!chosen) return std::nullopt;
  return FileNameBytes(*chosen);
}

void TEditDlg::Accept() {  // NOLINT(bugprone-virtual-near-miss): see the header
  // The texts are taken before the file dialog, whose closing may reload
  // the fields from the state.
  const auto texts = ParameterTexts();
  const auto name = AskSaveFile();
  if (!name) {
    accept();
    return;
  }
  // A text that is no number, or a file that cannot be written, keeps the
  // dialog open with what the user typed; nothing is stored.
  const TRunParameters params = ParseRunParameters(texts, LocaleDecimalSeparator());
  SaveEditedEnsemble(s_, *name, params);
  accept();
}

void TEditDlg::SaveCopy() {
  const auto texts = ParameterTexts();
  const auto name = AskSaveFile();
  if (!name) return;
  SetFieldText(EditFileName, ShownName(*name));
  const TRunParameters params = ParseRunParameters(texts, LocaleDecimalSeparator());
  SaveEnsembleCopy(s_, *name, params);
}

}  // namespace orv
