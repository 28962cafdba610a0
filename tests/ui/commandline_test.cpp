// The window program's command line: which arguments open a file, which ask
// for help or the version, and which are refused with what message.
#include "ui/commandline.h"

#include <QTest>
#include <string>
#include <vector>

using orv::ParseWindowCommandLine;
using orv::WindowCommandLine;
using Action = WindowCommandLine::Action;

// The enum must be known to Qt's meta-type system before it can be a test data column: the rows
// travel as QVariant, and both addColumn<Action> and QFETCH(Action, ...) rely on this. The macro
// has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Action)

namespace {

// Builds an argv as main would get it, with a program name in slot 0, so args[0] is argv[1]. No
// null pointer closes the array; the count passed along is the parser's only bound.
WindowCommandLine Parse(const QStringList& args) {
  std::vector<std::string> texts{"orvanta"};
  for (const QString& a : args) texts.push_back(a.toStdString());
  std::vector<const char*> argv;
  argv.reserve(texts.size());
  // A second loop, run once texts has stopped growing. A push_back that reallocates moves the
  // strings, and a short one keeps its characters inside the object, so a pointer taken earlier
  // would dangle.
  for (const std::string& t : texts) argv.push_back(t.c_str());
  return ParseWindowCommandLine(static_cast<int>(argv.size()), argv.data());
}

}  // namespace

class CommandLineTest : public QObject {
  Q_OBJECT

 private slots:
  void parse_data();
  void parse();
  void styleIsNotedWhereverItStands();
  void displayIsMissingOnlyWithoutPlatformAndDisplays();
};

// Qt Test calls this before parse(), pairing them by the _data suffix, and then runs parse() once
// per row. Column names and types must match the QFETCH lines there.
void CommandLineTest::parse_data() {
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<Action>("action");
  QTest::addColumn<QString>("file");
  QTest::addColumn<QString>("error");
  // A null QString compares equal to the empty one that fromStdString makes of an empty
  // std::string, so it stands for "no file" and "no error" alike.
  const QString none;
  QTest::newRow("nothing") << QStringList{} << Action::Start << none << none;
  QTest::newRow("a file") << QStringList{"ring.ato"} << Action::Start << "ring.ato" << none;
  QTest::newRow("a lone dash is a name") << QStringList{"-"} << Action::Start << "-" << none;
  QTest::newRow("after --, a name")
      << QStringList{"--", "-x.ato"} << Action::Start << "-x.ato" << none;
  QTest::newRow("help") << QStringList{"--help"} << Action::Help << none << none;
  QTest::newRow("version") << QStringList{"--version"} << Action::Version << none << none;
  QTest::newRow("help before version")
      << QStringList{"--version", "--help"} << Action::Help << none << none;
  // Answered before the toolkit has taken its own options out.
  QTest::newRow("help beside others") << QStringList{"-platform", "xcb", "a.ato", "b.ato", "--help"}
                                      << Action::Help << none << none;
  QTest::newRow("help after -- is a name")
      << QStringList{"--", "--help"} << Action::Start << "--help" << none;
  // The message stops at the equals sign, so '--steps=5' is reported as '--steps'. A refusal also
  // carries no file, although ring.ato came first.
  QTest::newRow("unknown option") << QStringList{"ring.ato", "--steps=5"} << Action::Refuse << none
                                  << "unknown option '--steps'";
  QTest::newRow("unknown short option")
      << QStringList{"-x"} << Action::Refuse << none << "unknown option '-x'";
  // Qt's own options, with or without a value, are passed over.
  QTest::newRow("toolkit options")
      << QStringList{"-platform", "xcb",           "--reverse", "-style=Windows",
                     "a.ato",     "-qwindowtitle", "T"}
      << Action::Start << "a.ato" << none;
  QTest::newRow("toolkit option, then an unknown one")
      << QStringList{"-platform", "offscreen", "--bogus"} << Action::Refuse << none
      << "unknown option '--bogus'";
  // A value option at the end has no value: Qt would abort on it.
  QTest::newRow("-platform without its value")
      << QStringList{"-platform"} << Action::Refuse << none << "option '-platform' needs a value";
  QTest::newRow("--style without its value") << QStringList{"a.ato", "--style"} << Action::Refuse
                                             << none << "option '--style' needs a value";
  QTest::newRow("two files") << QStringList{"a.ato", "b.ato"} << Action::Refuse << none
                             << "one ensemble file only; 'b.ato' is extra";
  QTest::newRow("empty name") << QStringList{""} << Action::Refuse << none
                              << "the ensemble file's name is empty";
}

void CommandLineTest::styleIsNotedWhereverItStands() {
  // '-stylesheet' only begins like '-style' and must not match, and after '--' the same text is a
  // file name.
  const std::pair<QStringList, bool> cases[] = {{{"-style", "Windows"}, true},
                                                {{"a.ato", "--style=Windows"}, true},
                                                {{"-stylesheet", "x.qss"}, false},
                                                {{"a.ato"}, false},
                                                {{"--", "-style"}, false}};
  for (const auto& [args, given] : cases) {
    QVERIFY2(Parse(args).styleGiven == given, qPrintable(args.join(' ')));
  }
  // The value of -style is no file name.
  QCOMPARE(Parse({"-style", "Windows"}).file, std::string());
}

void CommandLineTest::displayIsMissingOnlyWithoutPlatformAndDisplays() {
  // A null pointer stands for a variable that is not set, an empty string for one set to nothing;
  // both count as absent. Passing them as arguments keeps the test independent of the machine's
  // own environment.
  struct Case {
    QStringList args;
    const char* platformVariable;
    const char* x11;
    const char* wayland;
    bool missing;
  };
  const Case cases[] = {
      {{}, nullptr, nullptr, nullptr, true},
      {{}, "", "", "", true},
      {{"a.ato"}, nullptr, ":0", nullptr, false},
      {{}, nullptr, nullptr, "wayland-0", false},
      {{}, "offscreen", nullptr, nullptr, false},
      {{"-platform", "offscreen"}, nullptr, nullptr, nullptr, false},
      {{"-platform=minimal"}, nullptr, nullptr, nullptr, false},
  };
  for (const Case& c : cases) {
    const WindowCommandLine command = Parse(c.args);
    QVERIFY2(orv::DisplayMissing(command, c.platformVariable, c.x11, c.wayland) == c.missing,
             qPrintable(c.args.join(' ')));
  }
  QCOMPARE(Parse({"-platform", "offscreen"}).platform, std::string("offscreen"));
}

// The action is compared first: a failing QCOMPARE leaves the function, so a wrong action is
// reported before the file or message that follows from it.
void CommandLineTest::parse() {
  QFETCH(QStringList, args);
  QFETCH(Action, action);
  QFETCH(QString, file);
  QFETCH(QString, error);
  const WindowCommandLine c = Parse(args);
  QCOMPARE(c.action, action);
  QCOMPARE(QString::fromStdString(c.file), file);
  QCOMPARE(QString::fromStdString(c.error), error);
}

// Runs with a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "commandline_test.moc"
