// What the window tests share: an application whose error report goes to
// scripted dialogs, and a main window started on a start file in a folder of
// its own.
#pragma once

#include <QStyleFactory>
#include <QTest>
#include <fstream>
#include <memory>
#include <string>

#include "core/global.h"
#include "io/record.h"
#include "support/scripted_dialogs.h"
#include "support/temp_folder.h"
#include "ui/errorreport.h"
#include "ui/mainform.h"
#include "ui/widgets.h"

namespace orv::test {

inline ScriptedDialogs& TestDialogs() {
  static ScriptedDialogs dialogs;
  return dialogs;
}

// A main window on the start file of its own temporary folder.
struct WindowFixture {
  TempFolder folder;
  GlobalState state;
  std::unique_ptr<TMainForm> form;

  std::string StartFile() const { return folder / "Start.-am-"; }

  void WriteStartFile(const std::string& content) const {
    std::ofstream(StartFile(), std::ios::binary) << content;
  }

  // Writes an ensemble file of the given state's taons and parameters.
  std::string WriteEnsemble(GlobalState ensemble, const std::string& name) const {
    std::string path = folder / name;
    PackTaonRecord(ensemble);
    WriteTaonFile(ensemble, path);
    return path;
  }

  // Starts the window in the taon view, on the default square that stands in
  // for a named file that is missing, and paints it.
  TMainForm& OpenTaonView() {
    WriteStartFile(folder / "missing.ato");
    TMainForm& f = Open();
    f.PaintOnExpose();
    return f;
  }

  TMainForm& Open(bool show = true) {
    TestDialogs() = ScriptedDialogs();
    form = std::make_unique<TMainForm>(state, TestDialogs(), StartFile());
    if (show) {
      form->show();
      form->activateWindow();
      if (!QTest::qWaitForWindowActive(form.get())) qWarning("window not active");
    }
    return *form;
  }
};

}  // namespace orv::test

// A Qt Test main with the application of the program: errors that handlers
// throw reach the scripted dialogs as they would reach the user.
#define ORV_UI_TEST_MAIN(TestClass)                \
  int main(int argc, char** argv) {                \
    orv::ErrorReportApplication app(argc, argv);   \
    app.setApplicationName("Orvanta");             \
    app.setStyle(QStyleFactory::create("Fusion")); \
    app.SetDialogs(&orv::test::TestDialogs());     \
    TestClass test;                                \
    return QTest::qExec(&test, argc, argv);        \
  }
