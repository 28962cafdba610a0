// A long run of a full ensemble with the listing on, while between the steps
// the view is turned, zoomed and panned, the point numbers are switched on and
// off and dialogs are opened and cancelled: the run ends without an error, on
// finite values, and the memory of the process stays flat once the window has
// warmed up.
#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "core/numtext.h"
#include "io/documents.h"
#include "ui/editdlg.h"
#include "ui/ui_test_support.h"

using namespace orv;
using orv::test::ScriptedDialogs;
using orv::test::TempFolder;
using orv::test::TestDialogs;

namespace {

// Under AddressSanitizer a step costs many times more; the sanitized build
// runs a shorter soak that still goes well past the warm-up.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool Sanitized = true;
constexpr int32_t SoakSteps = 4000;
#else
constexpr bool Sanitized = false;
constexpr int32_t SoakSteps = 20000;
#endif
constexpr int32_t WarmUpSteps = 1000;
// How much the peak and the resident memory may grow after the warm-up.
constexpr double AllowedGrowth = 0.03;

struct Memory {
  long peakKb = -1;      // VmHWM
  long residentKb = -1;  // VmRSS
};

Memory ReadMemory() {
  Memory m;
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    std::istringstream fields(line);
    std::string name;
    long kb = -1;
    fields >> name >> kb;
    if (name == "VmHWM:") m.peakKb = kb;
    if (name == "VmRSS:") m.residentKb = kb;
  }
  return m;
}

double Growth(long from, long to) {
  return double(to - from) / double(from);
}

// A user's action between two steps; true when it had the effect it should.
// Keys go to the window as the platform delivers them, so that they reach the
// shortcuts the way a user's keys do.
using Action = std::function<bool()>;

// Every action is undone by another of the list, so that a long soak keeps
// the view near where it began.
std::vector<Action> Actions(TMainForm& f, TEditDlg& editor, int& editorShown) {
  GlobalState& s = f.state();
  auto changes = [&s](QAbstractButton* button, Extended GlobalState::*value) -> Action {
    return [&s, button, value] {
      const Extended before = s.*value;
      QTest::mouseClick(button, Qt::LeftButton);
      return s.*value != before;
    };
  };
  auto pans = [&f, &s](Qt::Key key, Extended GlobalState::*shift) -> Action {
    return [&f, &s, key, shift] {
      const Extended before = s.*shift;
      QTest::keyClick(f.windowHandle(), key, Qt::ControlModifier);
      return s.*shift != before;
    };
  };
  auto asksForAFile = [&f](const std::function<void()>& open) -> Action {
    return [&f, open] {
      ScriptedDialogs& dialogs = TestDialogs();
      const std::string current = f.state().CurrentFileName;
      open();  // no answer is scripted: the file dialog is cancelled
      const bool asked = dialogs.fileFilters == QStringList("Taons files (*.ato)");
      // The scripted dialogs keep every request; dropped here, so that their
      // record does not count as memory of the window.
      dialogs.fileFilters.clear();
      return asked && f.state().CurrentFileName == current;
    };
  };
  using G = GlobalState;
  return {
      changes(f.DaoTeta, &G::Teta),
      changes(f.DaoPsi, &G::Psi),
      changes(f.DaoPhi, &G::Phi),
      changes(f.DaoForvard, &G::ViewScale),
      changes(f.DaoTeta1, &G::Teta),
      changes(f.DaoPsi1, &G::Psi),
      changes(f.DaoPhi1, &G::Phi),
      changes(f.DaoBack, &G::ViewScale),
      [&f] {
        QTest::mouseClick(f.DaoStop, Qt::LeftButton);
        return f.state().DeltaTeta == 0 && f.state().DeltaPsi == 0 && f.state().DeltaPhi == 0;
      },
      pans(Qt::Key_Left, &G::ShiftX),
      pans(Qt::Key_Up, &G::ShiftY),
      pans(Qt::Key_Right, &G::ShiftX),
      pans(Qt::Key_Down, &G::ShiftY),
      [&f] {
        const bool before = f.state().ShowNumbersOn;
        QTest::keyClick(f.windowHandle(), Qt::Key_F7);
        return f.state().ShowNumbersOn != before;
      },
      [&f, &editor, &editorShown] {
        const int before = editorShown;
        QTimer::singleShot(0, &editor, [&editor, &editorShown] {
          if (editor.isVisible()) ++editorShown;
          editor.CancelBtn->click();
          if (editor.isVisible()) editor.reject();  // a soak that went wrong must not hang
        });
        QTest::keyClick(f.windowHandle(), Qt::Key_F2);
        // The offscreen platform has no window manager to hand the activation
        // back to the main window when the dialog closes; the keys that
        // follow need it.
        f.activateWindow();
        const bool active = QTest::qWaitFor([&f] {
          return f.isActiveWindow() && QGuiApplication::focusWindow() == f.windowHandle();
        });
        return active && editorShown == before + 1 && editor.result() == QDialog::Rejected;
      },
      asksForAFile([&f] { QTest::keyClick(f.windowHandle(), Qt::Key_F3); }),
      asksForAFile([&f] { f.Saveas1->trigger(); }),
  };
}

// The window on a copy of the cloud of 100 taons, named by the start file in
// a configuration folder of the test's own.
struct CloudWindow {
  TempFolder folder;
  GlobalState state;
  std::string ensemble = folder / "cloud.ato";
  std::unique_ptr<TMainForm> form;
  std::unique_ptr<TEditDlg> editor;

  CloudWindow() {
    const std::filesystem::path examples(ORVANTA_EXAMPLES_DIR);
    std::filesystem::copy_file(examples / "cloud.ato", ensemble);
    std::filesystem::copy_file(examples / "cloud.txt", folder / "cloud.txt");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(folder / "config"));
    MakeFolders(FolderOf(DefaultStartFilePath()));
    std::ofstream(DefaultStartFilePath(), std::ios::binary) << ensemble;
    TestDialogs() = ScriptedDialogs();
    form = std::make_unique<TMainForm>(state, TestDialogs(), DefaultStartFilePath());
    editor = std::make_unique<TEditDlg>(state, TestDialogs(), form.get());
    form->SetEditDlg(editor.get());
    form->show();
    form->activateWindow();
  }
  ~CloudWindow() {
    editor.reset();
    form.reset();
    qunsetenv("XDG_CONFIG_HOME");
  }
};

int PresentTaons(const GlobalState& s) {
  int n = 0;
  for (int j = 1; j <= 100; ++j) n += s.TaonPresent[j] != 0;
  return n;
}

bool AllFinite(const GlobalState& s) {
  for (int j = 1; j <= 100; ++j) {
    if (!s.TaonPresent[j]) continue;
    for (Extended v : {s.TaonX[j], s.TaonY[j], s.TaonZ[j], s.TaonUX[j], s.TaonUY[j], s.TaonUZ[j]})
      if (!std::isfinite(v)) return false;
  }
  return true;
}

}  // namespace

class SoakTest : public QObject {
  Q_OBJECT

 private slots:
  void longRunWithViewChangesAndDialogsStaysCorrectAndFlat();
};

void SoakTest::longRunWithViewChangesAndDialogsStaysCorrectAndFlat() {
  QTest::failOnWarning(QRegularExpression(".*"));
  CloudWindow w;
  TMainForm& f = *w.form;
  QVERIFY(QTest::qWaitForWindowActive(&f));
  GlobalState& s = f.state();
  QCOMPARE(s.CurrentFileName, w.ensemble);
  QCOMPARE(PresentTaons(s), 100);
  QVERIFY(TestDialogs().errors.isEmpty());
  f.ShowList->setChecked(true);

  int editorShown = 0;
  const std::vector<Action> actions = Actions(f, *w.editor, editorShown);
  std::vector<int> missed(actions.size(), 0);
  Memory warm, end;
  QElapsedTimer clock;
  qint64 warmMs = 0;
  long actionsDone = 0, highestResidentKb = 0;
  int32_t lastStep = -1;
  QString residentSamples;  // VmRSS every 2000 steps
  bool acting = false;

  // Runs once after each step, from the events the run lets through; the
  // nested event loops of the dialogs reach it too, hence the guard.
  QTimer between;
  connect(&between, &QTimer::timeout, [&] {
    const int32_t step = s.StepCount;
    if (acting || step == lastStep) return;
    lastStep = step;
    if (step >= WarmUpSteps) {
      const long resident = ReadMemory().residentKb;
      if (warm.peakKb < 0) {
        warm = ReadMemory();
        warmMs = clock.elapsed();
      }
      highestResidentKb = std::max(highestResidentKb, resident);
      if (step % 2000 == 0) residentSamples += " " + QString::number(resident);
    }
    if (step >= SoakSteps) {
      between.stop();
      QTest::mouseClick(f.Go, Qt::LeftButton);  // the run ends after this step
      return;
    }
    acting = true;
    const size_t k = actionsDone++ % actions.size();
    if (!actions[k]()) ++missed[k];
    acting = false;
  });
  between.start(0);
  clock.start();
  QTest::mouseClick(f.Go, Qt::LeftButton);  // returns when the run has stopped
  const qint64 totalMs = clock.elapsed();
  end = ReadMemory();

  QVERIFY2(TestDialogs().errors.isEmpty(), qPrintable(TestDialogs().errors.join("\n")));
  QVERIFY(s.RunIdle);
  QCOMPARE(s.StepCount, SoakSteps);
  QVERIFY(AllFinite(s));
  QCOMPARE(PresentTaons(s), 100);
  QCOMPARE(f.DaonsTable->listing().Cell(1, 1), QString::fromStdString(FormatGeneral(s.TaonX[1])));
  // Every action ran many times and did what it should each time.
  QVERIFY(actionsDone >= long(50 * actions.size()));
  QCOMPARE(missed, std::vector<int>(actions.size(), 0));
  QCOMPARE(editorShown, int(actionsDone / actions.size()));
  QCOMPARE(s.CurrentFileName, w.ensemble);

  const double stepsPerSecond = 1000.0 * SoakSteps / double(std::max<qint64>(totalMs, 1));
  const double laterPerSecond =
      1000.0 * (SoakSteps - WarmUpSteps) / double(std::max<qint64>(totalMs - warmMs, 1));
  qInfo("%s%d steps, %ld actions between them, in %.1f s: %.0f steps/s (%.0f after the warm-up)",
        Sanitized ? "sanitized build, shortened soak: " : "", SoakSteps, actionsDone,
        totalMs / 1000.0, stepsPerSecond, laterPerSecond);
  qInfo("VmHWM %ld kB at step %d, %ld kB at the end (%+.2f %%)", warm.peakKb, WarmUpSteps,
        end.peakKb, 100 * Growth(warm.peakKb, end.peakKb));
  qInfo("VmRSS %ld kB at step %d, %ld kB at the end (%+.2f %%), highest %ld kB", warm.residentKb,
        WarmUpSteps, end.residentKb, 100 * Growth(warm.residentKb, end.residentKb),
        highestResidentKb);
  qInfo("VmRSS every 2000 steps, in kB:%s", qPrintable(residentSamples));
  QVERIFY(warm.peakKb > 0 && warm.residentKb > 0);
  if (Sanitized) {
    // AddressSanitizer holds freed blocks back in its quarantine, so the
    // memory of the process grows with every allocation; leaks are its own
    // check at the exit.
    qInfo("sanitized build: the memory figures are shown, not checked");
    return;
  }
  QVERIFY(Growth(warm.peakKb, end.peakKb) < AllowedGrowth);
  QVERIFY(Growth(warm.residentKb, highestResidentKb) < AllowedGrowth);
}

ORV_UI_TEST_MAIN(SoakTest)
#include "soak_test.moc"
