// The ensemble editor dialog: the slot editor, the 19 parameter fields, the
// dialog's own listing, the file name, OK, Cancel and Save As, and on its
// left the distance and fourth-point calculators. It works on the shared
// state directly; every field is reloaded from the state when the dialog is
// shown or uncovered.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "core/global.h"

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orv {

class Dialogs;
class ListingTable;
class NumericEdit;

class TEditDlg : public QDialog {
  Q_OBJECT
 public:
  TEditDlg(GlobalState& state, Dialogs& dialogs, QWidget* parent = nullptr);
  ~TEditDlg() override;

  // Whether the main window colours by Taoscope; the listing's top-left cell
  // names it. Without an answer the listing names Gravons.
  std::function<bool()> taoscopeSelected;

  // Reloads every field from the state: the file name, the slot of the
  // listing's current row, the parameters and the listing.
  void ReloadFields();
  // Fills the dialog's listing, in its own position or velocity mode.
  void ShowEditorListing();
  // Loads the slot editor from the listing's current row.
  void ShowSlotInEditor();

  bool editorListingVelocities() const { return editorListingVelocities_; }
  // The listing's current row, 1..100.
  int CurrentRow() const;
  // Makes row 1..100 the listing's current row, as a click on it would.
  void SelectRow(int row);

  // One distance calculator.
  struct DistanceBlock {
    QLineEdit *Part1, *Part2, *Result;
    QPushButton *Calculate, *Reset;
  };

  // Controls, by their names. Distance[n - 1] is calculator n.
  std::array<DistanceBlock, 4> Distance{};
  QLineEdit *EditCal5Part1, *EditCal5Part2, *EditCal5Part3;
  QLineEdit *EditResultX4, *EditResultY4, *EditResultZ4, *ToCel;
  QPushButton *Calculate5, *Reset5, *DataToCel;
  QCheckBox* Del;
  // The 19 parameter fields in file order: EditDT, EditA1 .. EditG1, .. EditG3.
  std::array<NumericEdit*, TRunParameters::Count> ParamEdits{};
  NumericEdit* EditDT = nullptr;
  QLabel* Edit3;  // the notice
  QLabel* NumberOfTaon;
  NumericEdit *EditX, *EditY, *EditZ, *EditV, *EditU, *EditW;
  QCheckBox* DaoTrue;
  QPushButton *Submit, *Saveas, *OKBtn, *CancelBtn;
  ListingTable* DaonsTable;
  QLabel* TopLeftCell;  // what the listing's top-left cell shows
  QLineEdit* EditFileName;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Construction, in editdlg_layout.cpp.
  void BuildCalculators();
  void BuildDistanceBlock(int n, int x, int y);
  void BuildFourthPoint();
  void BuildTimeStep();
  void BuildSlotEditor();
  void BuildParameters();
  void BuildListing();
  void BuildBottom();
  void ConnectHandlers();

  // Slot editor, parameters, OK and Save As, in editdlg.cpp.
  void ShowCurrentRow();
  void ToggleListingVelocities();
  void StoreShownSlot();
  void Accept();  // NOLINT(bugprone-virtual-near-miss): OK's handler; it calls accept()
  void SaveCopy();
  std::array<std::string, TRunParameters::Count> ParameterTexts() const;
  std::optional<std::string> AskSaveFile();

  // Calculators, in editdlg_calc.cpp.
  void ShowDistance(int n);
  void ResetDistance(int n);
  void ShowFourthPoint();
  void ResetFourthPoint();

  // Runs a handler: what it throws goes to the error report, and the
  // uncovering that a message box or file dialog of the handler causes when
  // it closes does not reload the fields, so what the user typed stays.
  void Run(const std::function<void()>& handler);
  void OnClick(QAbstractButton* button, void (TEditDlg::*handler)());
  bool OwnWindowJustClosed() const;

  GlobalState& s_;
  Dialogs& dialogs_;
  bool editorListingVelocities_ = false;
  bool exposeWatched_ = false;
  bool ownWindowShown_ = false;
  int handlerDepth_ = 0;
  QElapsedTimer ownWindowClosed_;
};

}  // namespace orv
