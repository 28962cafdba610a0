// Program entry: the application, then the main window (whose creation runs
// the start-up), the editor dialog and the about box, in this order, and the
// event loop until the main window closes. An ensemble file given on the
// command line is opened once the loop runs, as File > Open would open it.
#include <QStyleFactory>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/global.h"
#include "io/documents.h"
#include "io/processio.h"
#include "ui/aboutbox.h"
#include "ui/commandline.h"
#include "ui/dialogs.h"
#include "ui/editdlg.h"
#include "ui/errorreport.h"
#include "ui/mainform.h"

int main(int argc, char** argv) {
  using Action = orv::WindowCommandLine::Action;
  // A save beyond the file size limit (ulimit -f) or into a closed pipe is
  // reported as the write error it is, instead of ending the window with its
  // unsaved state; no file the window opens takes a closed standard stream.
  orv::KeepStandardDescriptors();
  orv::IgnoreWriteSignals();
  // The whole command line is judged before the application exists, so that
  // answers and refusals need no display.
  const orv::WindowCommandLine command = orv::ParseWindowCommandLine(argc, argv);
  if (command.action == Action::Help || command.action == Action::Version) {
    std::fputs(command.action == Action::Help ? orv::WindowUsageText() : orv::WindowVersionText(),
               stdout);
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    const int err = errno;
    std::fprintf(stderr, "orvanta: standard output: %s\n",
                 err != 0 ? std::strerror(err) : "write error");
    return 1;
  }
  if (command.action == Action::Refuse) {
    std::fprintf(stderr, "orvanta: %s\n", command.error.c_str());
    return 2;
  }
  if (orv::DisplayMissing(command, std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"),
                          std::getenv("WAYLAND_DISPLAY"))) {
    std::fprintf(stderr, "orvanta: %s\n", orv::NoDisplayText());
    return 3;
  }
  // The application takes the toolkit's own options out of argv.
  orv::ErrorReportApplication app(argc, argv);
  // The name is the application's, not a display name: that would be added
  // to every window's caption ("About - Orvanta").
  app.setApplicationName("Orvanta");
  // One style everywhere, so the controls show the colours they are given,
  // unless the user asked for another one.
  if (!command.styleGiven && qEnvironmentVariableIsEmpty("QT_STYLE_OVERRIDE")) {
    app.setStyle(QStyleFactory::create("Fusion"));
  }
  orv::QtDialogs dialogs;
  app.SetDialogs(&dialogs);

  orv::GlobalState state;
  dialogs.currentFile = [&state] { return state.CurrentFileName; };
  orv::TMainForm mainForm(state, dialogs, orv::DefaultStartFilePath());
  orv::TEditDlg editDlg(state, dialogs, &mainForm);
  mainForm.SetEditDlg(&editDlg);
  orv::TAboutBox aboutBox(&mainForm);
  mainForm.SetAboutBox(&aboutBox);
  mainForm.show();
  // The name as the system gave it: its bytes need not be UTF-8.
  if (!command.file.empty()) mainForm.OpenGivenFile(command.file);
  return app.exec();
}
