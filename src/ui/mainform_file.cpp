// The document commands of the main window: New, Open (also of the file given
// on the command line), Save and Save As of the "File" menu, "Make null of
// velocity", and the commentary memo, whose changes are offered for saving
// when it loses the focus.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>
#include <QToolButton>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "app/commands.h"
#include "app/commentary.h"
#include "app/edits.h"
#include "app/open.h"
#include "core/filemessage.h"
#include "io/documents.h"
#include "io/filenames.h"
#include "io/record.h"
#include "ui/colours.h"
#include "ui/dialogs.h"
#include "ui/editdlg.h"
#include "ui/errorreport.h"
#include "ui/filenames.h"
#include "ui/filerequests.h"
#include "ui/mainform.h"
#include "ui/widgets.h"

namespace orv {

namespace {

// Open reads the file, then names it in the start file, all or nothing: a
// start file that cannot be written leaves the ensemble unopened, which the
// message says, since the start file's error alone does not tell it.
OpenedEnsemble OpenNamingInStartFile(GlobalState& s, const std::string& name) {
  try {
    return OpenEnsemble(s, name, OpenByCommand);
  } catch (const InOutError& e) {
    if (e.path() != s.StartFilePath) throw;
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(name, ec);
    throw std::runtime_error(FileMessage(e) + ". " +
                             (ec ? name : full.lexically_normal().string()) +
                             " was not opened: Open names the file it opens in the start file, "
                             "and that could not be written.");
  }
}

}  // namespace

void TMainForm::SetEditDlg(TEditDlg* dialog) {
  editDlg_ = dialog;
  if (!dialog) return;
  dialog->taoscopeSelected = [this] { return Taoscope->isChecked(); };
  // The help and the picture from the editor. Not the step and its revert,
  // nor the energy window or a recording: they would change or watch the
  // state under the fields that the editor shows and writes back.
  ShareKeysWith(dialog, {SavePicture1, Help1, RusHelp, PolHelp});
}

void TMainForm::ConnectFileHandlers() {
  connect(New1, &QAction::triggered, this, Reported([this] { NewEnsemble(); }));
  connect(Open1, &QAction::triggered, this, Reported([this] { OpenFile(); }));
  connect(Save1, &QAction::triggered, this, Reported([this] { SaveToCurrentFile(); }));
  connect(Saveas1, &QAction::triggered, this, Reported([this] { SaveAs(); }));
  connect(Null00, &QToolButton::clicked, this, Reported([this] { ZeroVelocitiesAndSave(); }));
  connect(Comment, &QPlainTextEdit::textChanged, this, [this] { NoteCommentChanged(); });
  // The memo is left when the focus moves to another control of this
  // window; a dialog or another application taking the focus is no exit.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
    if (old == Comment && now && now->window() == this)
      Reported([this] { OfferToSaveComment(); })();
  });
}

void TMainForm::NewEnsemble() {
  CommitFocusedField();  // the editor shows the parameters as the window does
  if (!editDlg_ || editDlg_->exec() != QDialog::Accepted) return;
  s_.SpiralView = false;
  ClearRevert();
  Go->setEnabled(true);
  Null00->setEnabled(true);
  ShowFileName();
  s_.StepCount = 0;
  LTime->setText("0");
  PaintEnsemble();
  ShowListing();
  ShowRunParameters();
}

void TMainForm::OpenFile() {
  const std::optional<QString> chosen = dialogs_.OpenFile(this, TaonsFiles("Open"));
  if (chosen) OpenEnsembleFile(FileNameBytes(*chosen));
}

void TMainForm::OpenGivenFile(const std::string& name) {
  // The start file keeps a full name, good from any working folder.
  const std::string path = name.empty() ? name : FullPath(name);
  QMetaObject::invokeMethod(this, Reported([this, path] { OpenEnsembleFile(path); }),
                            Qt::QueuedConnection);
}

void TMainForm::OpenEnsembleFile(const std::string& name) {
  // Nothing of the window changes unless the file was read and named in the
  // start file.
  const OpenedEnsemble opened = OpenNamingInStartFile(s_, name);
  ClearRevert();
  Go->setEnabled(true);
  Null00->setEnabled(true);
  ShowFileName();
  LTime->setText("0");
  PaintEnsemble();
  ShowListing();
  ShowRunParameters();
  if (opened.commentary) ShowCommentary(*opened.commentary);
  if (opened.commentaryNotice) dialogs_.Information(this, ShownName(*opened.commentaryNotice));
  if (opened.damagedCheckpointNotice) {
    dialogs_.Information(this, ShownName(*opened.damagedCheckpointNotice));
  }
  if (opened.commentaryError) throw *opened.commentaryError;
}

void TMainForm::ShowCommentary(const std::string& text) {
  const QString shown = QString::fromStdString(text);
  Comment->setPlainText(shown);
  // Loading is no change; a text the memo cannot hold as it is (a paragraph
  // separator of its own) is noted, so that saving it asks for the user's word.
  s_.CommentChanged = false;
  commentShownExactly_ = MemoLines().join('\n') == shown;
}

QStringList TMainForm::MemoLines() const {
  // The raw text: the plain text would turn no-break spaces into spaces.
  return Comment->document()->toRawText().split(QChar::ParagraphSeparator);
}

void TMainForm::SaveToCurrentFile() {
  if (s_.SpiralView) return;
  CommitFocusedField();
  // The window did not load that file, or no file was opened or saved yet
  // (the stable structure of an empty start file, whose name shown is a
  // title): the user names the file to write.
  if (SaveNeedsName(s_) || s_.StartFileName.empty()) {
    SaveAs();
    return;
  }
  PackTaonRecord(s_);
  WarnOfOtherNames(s_.CurrentFileName, WriteTaonFile(s_, s_.CurrentFileName));
}

void TMainForm::WarnOfOtherNames(const std::string& name, const PlacedFile& placed) {
  const std::string warning = OtherNamesWarning(placed);
  if (!warning.empty()) dialogs_.Information(this, ShownName(name + ": " + warning));
}

void TMainForm::SaveAs() {
  if (s_.SpiralView) return;
  CommitFocusedField();
  const std::optional<QString> chosen = dialogs_.SaveFile(this, TaonsFiles("Save As"));
  if (chosen) SaveEnsembleAs(FileNameBytes(*chosen));
}

void TMainForm::SaveEnsembleAs(const std::string& name) {
  // A failed write keeps the former file, which Save goes on writing.
  const PlacedFile placed = orv::SaveEnsembleAs(s_, name);
  ShowFileName();
  WarnOfOtherNames(name, placed);
}

void TMainForm::ShowFileName() {
  FName->setText(ShownName(s_.CurrentFileName));
}

void TMainForm::ZeroVelocitiesAndSave() {
  if (s_.SpiralView || !s_.RunIdle) return;
  CommitFocusedField();
  ZeroVelocities(s_);
  Null00->setText("Yes Null");
  QPalette palette = Null00->palette();
  palette.setColor(QPalette::ButtonText, colours::Maroon);
  Null00->setPalette(palette);
  ShowListing();
  // Cancelled, the velocities stay zero and nothing is written.
  const std::optional<QString> chosen = dialogs_.SaveFile(this, TaonsFiles("Save As"));
  if (chosen) SaveEnsembleAs(FileNameBytes(*chosen));
}

void TMainForm::NoteCommentChanged() {
  s_.CommentChanged = true;
}

void TMainForm::OfferToSaveComment() {
  if (!s_.CommentChanged) return;
  s_.CommentChanged = false;
  std::vector<std::string> lines;
  for (const QString& line : MemoLines()) lines.push_back(line.toStdString());
  const CommentaryOffer offer = OfferCommentarySave(s_, lines, commentShownExactly_);
  if (!offer.mayWrite) {
    dialogs_.Information(this, ShownName(offer.message));
    return;
  }
  if (!dialogs_.Confirm(this, ShownName(offer.message))) return;
  SaveMemoCommentary(s_, offer, lines);
  commentShownExactly_ = true;  // the file now holds what the memo shows
}

}  // namespace orv
