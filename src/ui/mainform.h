// The main window: the drawing area with the switch strip, the bottom panel
// with the listing, the commentary and the run panel, and the main menu. The
// handlers turn events into calls on the core and the state into pixels and
// cell texts.
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QTimer>
#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "core/global.h"
#include "core/lawfast.h"
#include "core/revert.h"
#include "io/trajectory.h"
#include "ui/scene.h"
#include "view/navigation.h"

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;
class QToolButton;

namespace orv {

class Dialogs;
class DoubleClickLabel;
class DrawingArea;
class EnergyWindow;
class HelpViewer;
class ListingTable;
class NumericEdit;
class Shape;
class TEditDlg;
struct RunSwitches;
struct StartupResult;

class TMainForm : public QMainWindow {
  Q_OBJECT
 public:
  // Builds the window and runs its creation handler (the start-up) with the
  // start file at startFilePath.
  TMainForm(GlobalState& state, Dialogs& dialogs, const std::string& startFilePath,
            QWidget* parent = nullptr);
  ~TMainForm() override;

  GlobalState& state() { return s_; }
  // The result of the start-up that the creation handler performed.
  const StartupResult& startup() const { return *startup_; }

  // Operations the other commands call.
  void ShowListing();
  void ShowRunParameters();
  void RepaintCurrentView();
  void PaintEnsemble();
  void PaintSpiral();
  // The ensemble file given on the command line, opened as Open opens a
  // chosen one once the event loop runs, so the window first stands as the
  // start-up left it. A relative name is taken from the working folder.
  void OpenGivenFile(const std::string& name);

  // Window events, callable by tests as the toolkit would call them.
  void PaintOnExpose();
  void LayOutAndRepaint();
  void SpinTick();

  // The switches of the run as the controls show them now.
  RunSwitches ReadSwitches() const;
  // The drawing area's canvas, as last painted.
  const QImage& canvas() const;
  // The top edge of the bottom panel in the drawing area's coordinates.
  int PanTop() const;
  // The window's width from outer edge to outer edge.
  int OuterWidth() const;
  HelpViewer* helpViewer() const { return helpViewer_.get(); }
  // The energy window, once "Energy" has opened it; else null.
  EnergyWindow* energyWindow() const { return energy_; }
  // True while "Record Trajectory" writes frames.
  bool recording() const { return recorder_ != nullptr; }

  // Controls, by their names.
  QCheckBox *Blockade, *Functions3X1, *ShowList, *Cool;
  QRadioButton *RadioButton3, *HotContact, *ColdContact, *ElecCurrent1, *ElecCurrent2;
  QRadioButton *Gravoscope, *Taoscope;
  QFrame *Pan, *Panel1, *RadioGroup3, *RadioGroup2, *Bevel;
  QTabWidget* PageControl;
  QWidget *TabSheet1, *TabSheet2;
  ListingTable* DaonsTable;
  QPlainTextEdit* Comment;
  QLineEdit* FName;
  QLabel *Label1, *DtLabel;
  DoubleClickLabel* LTime;
  NumericEdit* EditDT;
  // The 18 group fields: GroupEdits[group - 1][letter] (letters A, B, C, D, F, G).
  std::array<std::array<NumericEdit*, 6>, 3> GroupEdits{};
  QLineEdit *Edit1, *Edit2, *Edit3;
  QSlider* TrackBar;
  QToolButton *DaoBack, *DaoTeta, *DaoPsi, *DaoPhi, *DaoStop, *DaoPhi1, *DaoForvard, *DaoTeta1,
      *DaoPsi1, *Null00;
  Shape *ShapeRed, *ShapeLime;
  QPushButton* Go;
  QTimer* Timer;

  // Menus and their items.
  QMenu *File1, *View1, *Images, *Tools1, *Manager1, *Help0;
  QAction *New1, *Open1, *Save1, *Saveas1, *Exit1;
  QAction *Daons1, *Spiral1, *ShowSpin, *ShowNumbersOfPoints, *MoveToCenter;
  QAction *Step1, *RevertRun1, *SavePicture1, *RecordTrajectory1, *Energy1, *X87Math1;
  QAction *Left1, *Right1, *Up1, *Down1;
  QAction *Help1, *RusHelp, *PolHelp, *About1;

  // The about box and the editor dialog, created by the program entry.
  void SetAboutBox(QDialog* box);
  void SetEditDlg(TEditDlg* dialog);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The bottom panel's height and the run panel's width, which the layout
  // rule keeps when the window is resized. Null00 is wide enough for its
  // longest caption "Yes Null" (39 pixels in the run panel's font, 4 to spare
  // on each side): the controls right of it stand RunPanelShift further right
  // than beside a 17-pixel button, and the run panel is as much wider.
  static constexpr int PanHeight = 182;
  // The drawing area's height at the design size of the window; a taller
  // area gives the bottom panel the same share of it, so that the listing
  // shows more rows.
  static constexpr int DesignAreaHeight = 471;
  // The smallest drawing area at which every control is whole: the switch
  // strip (593 wide, 73 high) and the picture above the bottom panel, and
  // beside the run panel the colouring pair, which ends at 361.
  static constexpr int SwitchStripHeight = 73;
  static constexpr int NullButtonWidth = 47;
  static constexpr int RunPanelShift = NullButtonWidth - 17;
  static constexpr int RunPanelWidth = 243 + RunPanelShift;
  static constexpr int MinimumAreaWidth = std::max(593, 361 + RunPanelWidth);
  // Above the bottom panel the picture keeps a band whose middle, the view's
  // centre, lies MinimumPictureHeight / 2 below the switch strip, so that the
  // picture is never wholly covered.
  static constexpr int MinimumPictureHeight = 64;
  static constexpr int MinimumAreaHeight = 2 * SwitchStripHeight + MinimumPictureHeight + PanHeight;

  // Construction, in mainform_layout.cpp.
  void BuildSwitchStrip(QWidget* area);
  void BuildBottomPanel(QWidget* area);
  void BuildRunPanel();
  void BuildParameterGrid();
  void BuildViewButtons();
  void BuildMenus();
  void ConnectHandlers();
  void ConnectViewHandlers();
  void ConnectRunHandlers();
  NumericEdit* ParameterField(int k) const;

  // Start-up and fields, in mainform.cpp.
  void RunStartUp(const std::string& startFilePath);
  void CommitField(NumericEdit* field, int parameter);
  // Stores the number shown in the parameter field that has the focus, as
  // leaving it would: the commands that use or save the parameters call it
  // first, so that they use what the field shows. A text that is no number
  // throws, and the command does nothing.
  void CommitFocusedField();
  char DecimalSeparator() const;

  // View handlers, in mainform_view.cpp.
  void ShowSpiralView();
  void ShowTaonView();
  void Turn(navigation::Angle angle, int sign);
  void StopSpin();
  void ZoomOut();
  void ZoomIn();
  void StartDrag(QMouseEvent* event);
  void FinishDrag(QMouseEvent* event);
  void SetStepsFromTrackBar(int position);
  void PanView(navigation::PanDirection direction);
  void CentreView();
  void ToggleSpin();
  void ToggleNumbers();
  void ApplyLayoutRule();
  void SetScreenCentre();
  // Shows the canvas on the screen: at once when idle or when `now`, during a
  // run at most once a display frame.
  void ShowCanvas(bool now = false);
  bool FrameDue() const;  // whether a picture painted now would go to the screen
  SceneStyle Style() const;

  // Run handlers, in mainform_run.cpp.
  void StartOrStopRun();
  // Go, the indicator circles and what a run disables, running or idle.
  void ShowRunLook(bool running);
  void AfterStep(GlobalState& s);
  // What the window shows after a step: time label, picture, listing.
  void ShowStep(GlobalState& s);
  void FinishRun();
  void EndRun();
  void ToggleTimeDisplay();

  // Document commands, in mainform_file.cpp.
  void ConnectFileHandlers();
  void NewEnsemble();
  void OpenFile();
  // Open's steps once the file is chosen.
  void OpenEnsembleFile(const std::string& name);
  void SaveToCurrentFile();
  void SaveAs();
  // Saves the ensemble under name and makes it the current and start file.
  void SaveEnsembleAs(const std::string& name);
  // Tells that the replaced file lives on under other names (hard links).
  void WarnOfOtherNames(const std::string& name, const PlacedFile& placed);
  // FName shows the current file: the one Save writes.
  void ShowFileName();
  void ZeroVelocitiesAndSave();
  void NoteCommentChanged();
  void OfferToSaveComment();
  // A commentary read from its file becomes the memo's text; no change.
  void ShowCommentary(const std::string& text);
  // The memo's lines as it holds them.
  QStringList MemoLines() const;

  // The "Tools" menu, in mainform_tools.cpp.
  void BuildToolsMenu();
  void StepOnce();
  void RevertRun();
  void SavePicture();
  void StartOrStopRecording(bool checked);
  void ShowEnergyWindow();
  // A run or a single step begins: the state is kept for Revert Run.
  void ToolsRunStarted();
  // After each step: the trajectory frame that is due and the energy.
  void ToolsAfterStep(const GlobalState& state);
  void ToolsRunEnded();
  // Another ensemble or view replaces the one a revert would go back to.
  void ClearRevert();
  void UpdateToolsEnabled();
  // Ends the recording and puts its file in place.
  void FinishRecording();
  // The window closes: the recording is finished, the energy window closed.
  void CloseTools();
  // Where a window of that size stands beside the main window on its screen.
  QRect BesideMainWindow(const QSize& size) const;

  // The keys of the menu items act from window too, as from this one: those
  // of items, or of every item that has one.
  void ShareKeysWith(QWidget* window, const QList<QAction*>& items = {});

  // Help and about, in mainform.cpp.
  void ShowHelp(const QString& fileName);
  void ShowAboutBox();

  GlobalState& s_;
  Dialogs& dialogs_;
  std::unique_ptr<StartupResult> startup_;
  DrawingArea* area_ = nullptr;
  std::unique_ptr<HelpViewer> helpViewer_;
  QDialog* aboutBox_ = nullptr;
  TEditDlg* editDlg_ = nullptr;
  bool closeRequested_ = false;
  bool exposeWatched_ = false;
  QFont sceneFont_;
  QElapsedTimer frameClock_;
  bool canvasShown_ = false;  // the last paint went to the screen
  EnsembleDots dots_;         // what the last paint of the ensemble left on the canvas
  ForceEvaluator evaluator_;  // of every run through Go; its threads sleep between runs
  // The tools' state.
  std::optional<EnsembleSnapshot> revert_;
  std::unique_ptr<TrajectoryWriter> recorder_;
  int32_t recordEvery_ = 10;
  QString recordName_;
  EnergyWindow* energy_ = nullptr;
  bool toolRun_ = false;             // a run or a single step is in progress
  bool commentShownExactly_ = true;  // the memo shows its source file's text as it was read
};

}  // namespace orv
