// Fuzz target: the content of the start file.
//
// The bytes become the start file, and start-up runs on it in a folder of
// ensemble files of every kind: a whole one with its commentary, one without,
// a short one, a long one, a folder named like one, one whose commentary is a
// folder, a FIFO, a device and an endless file named like one, and ones whose
// commentary is a FIFO or endless. Start-up must never block nor read without
// end; it must end in one of its start states with every default
// set, report errors instead of throwing them, and change no file: the start
// file keeps the bytes, the ensembles keep theirs, nothing is added. The
// bytes are also a name to store: any name reads back whole.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "app/startup.h"
#include "fuzz_target.h"
#include "io/documents.h"
#include "odd_records.h"
#include "scratch_folder.h"

namespace orv::fuzz {
namespace {

namespace fs = std::filesystem;

std::string g_folder;                        // the working folder of this process, removed at exit
std::string g_startFile;                     // inside its "config" folder
std::map<std::string, std::string> g_files;  // the ensemble folder as it must stay

void RemoveFolder() {
  std::error_code ec;
  fs::remove_all(g_folder, ec);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  FUZZ_CHECK(out.good(), "a fixture could not be written");
}

// The ensemble files the start file may name, relative to the working folder.
void MakeFixtures() {
  const std::string record = OrdinaryRecord();
  g_files = {{"a.ato", record},
             {"a.txt", "A commentary\r\nof two lines\r\n"},
             {"nocomment.ato", record},
             {"short.ato", record.substr(0, 100)},
             {"long.ato", record + std::string(704, '\x7F')},
             {"odd.ato", std::string(record.size(), '\xFF')},
             {"comdir.ato", record},
             {"fifocom.ato", record},
             {"zerocom.ato", record},
             {"sub/a.ato", record}};
  fs::create_directories(g_folder + "/sub");
  fs::create_directories(g_folder + "/dir.ato");
  fs::create_directories(g_folder + "/comdir.txt");
  fs::create_directories(g_folder + "/config");
  for (const auto& [name, bytes] : g_files) WriteAll(PathIn(g_folder, name), bytes);
  for (const char* fifo : {"/fifo.ato", "/fifocom.txt"}) {
    FUZZ_CHECK(::mkfifo((g_folder + fifo).c_str(), 0644) == 0, "no FIFO");
  }
  fs::create_symlink("/dev/null", g_folder + "/null.ato");
  fs::create_symlink("/dev/zero", g_folder + "/zero.ato");
  fs::create_symlink("/dev/zero", g_folder + "/zerocom.txt");
}

// The names of the fixtures that are no regular file.
bool IsSpecial(const std::string& name) {
  return name == "fifo.ato" || name == "null.ato" || name == "zero.ato";
}

void CheckNothingChanged(const std::string& startBytes) {
  FUZZ_CHECK(ReadAll(g_startFile) == startBytes, "start-up changed the start file");
  for (const auto& [name, bytes] : g_files) {
    FUZZ_CHECK(ReadAll(PathIn(g_folder, name)) == bytes, "start-up changed an ensemble file");
  }
  int entries = 0;
  for (const auto& e : fs::recursive_directory_iterator(g_folder)) {
    (void)e;
    ++entries;
  }
  // The files, the three fixture folders, "config" and the start file in it,
  // and the five special files.
  FUZZ_CHECK(entries == static_cast<int>(g_files.size()) + 10, "start-up added or lost a file");
  FUZZ_CHECK(fs::symlink_status(g_folder + "/fifo.ato").type() == fs::file_type::fifo,
             "start-up replaced a FIFO");
}

// A start file names the file of its first line, unless it starts with an
// empty line and the escaped-name mark.
std::string NameOf(const std::string& startBytes) {
  const std::string mark = "\n" + std::string(EscapedNameMark);
  if (startBytes.starts_with(mark)) return NamedInStartFile(startBytes);
  return startBytes.substr(0, startBytes.find_first_of("\r\n"));
}

// Any name, line ends and '%' included, is stored so that it reads back
// whole; a name without line ends is stored as its bytes alone, as every
// start file of the program has been.
void CheckNameRoundTrip(const std::string& name) {
  const std::string content = StartFileContent(name);
  FUZZ_CHECK(NamedInStartFile(content) == name, "a stored name did not read back whole");
  if (name.find_first_of("\r\n") == std::string::npos) {
    FUZZ_CHECK(content == name, "an ordinary name was not stored as its bytes");
  } else {
    FUZZ_CHECK(content.substr(0, content.find_first_of("\r\n")).empty(),
               "an escaped name left a first line that names a file");
  }
}

void CheckResult(const GlobalState& s, const StartupResult& r, const std::string& startBytes) {
  const std::string name = NameOf(startBytes);
  FUZZ_CHECK(s.StartFileName == name, "the start file's name was not read");
  FUZZ_CHECK(s.TaonCount == MaxTaons && s.ViewScale == 120 && s.RunIdle, "defaults not set");
  FUZZ_CHECK(s.ScreenCenterX == 427 && s.ScreenCenterY == 200, "projection centre not set");
  FUZZ_CHECK(s.ShiftStep == 5 && s.ScaleStep == 3 && s.AngleStep == 0.01L, "steps not set");
  if (name.empty()) {
    FUZZ_CHECK(r.state == StartState::EmptyStartFile && s.SpiralView && !r.canRun &&
                   r.shownFileName == "File Name" && s.CurrentFileName == "ThetraSpiral",
               "an empty name did not give the spiral");
  } else {
    FUZZ_CHECK(r.state == StartState::FileLoaded || r.state == StartState::FileNotOpened,
               "a name gave a start state without a file");
    FUZZ_CHECK(!s.SpiralView && r.canRun && s.CurrentFileName == name,
               "a name did not give the taon view");
    FUZZ_CHECK(r.shownFileName == (r.state == StartState::FileLoaded ? name : "The easy square"),
               "the file name field");
    if (IsSpecial(name)) {
      FUZZ_CHECK(r.state == StartState::FileNotOpened && !r.error,
                 "a file that is no regular file was not passed over silently");
    }
    if (name == "fifocom.ato" || name == "zerocom.ato") {
      FUZZ_CHECK(r.state == StartState::FileLoaded && !r.commentary && !r.error,
                 "a commentary that is no regular file was not passed over silently");
    }
  }
  if (r.state != StartState::FileLoaded) FUZZ_CHECK(s.RunParameters.dt == 0.001L, "dt");
  if (r.error) FUZZ_CHECK(!r.error->empty(), "an error without a message");
}

}  // namespace

std::vector<std::string> Seeds() {
  return {"",
          "\n",
          "\r\n",
          "a.ato",
          "a.ato\r\nb.ato\r\n",
          "nocomment.ato\n",
          "short.ato",
          "long.ato",
          "odd.ato",
          "dir.ato",
          "comdir.ato",
          "sub/a.ato",
          "sub",
          "sub/",
          "/",
          ".",
          "..",
          "missing.ato",
          "fifo.ato",
          "null.ato",
          "zero.ato",
          "fifocom.ato",
          "zerocom.ato",
          "config/Start.-am-",
          std::string("a.a\0to", 6),
          std::string(1, '\0'),
          std::string(5000, 'x'),
          std::string(300, 'y') + ".ato",
          "a.ato ",
          "\xFF\xFE\x01",
          "\nescaped name: a.a%0Ato",
          "\nescaped name: %25%0D%0a%zz%4",
          "\nescaped name: a.ato\r\nrest",
          "lat\xE9.ato"};
}

}  // namespace orv::fuzz

using namespace orv;
using namespace orv::fuzz;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string pattern = (fs::temp_directory_path() / "orvanta-fuzz-XXXXXX").string();
  FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr, "no temporary folder");
  g_folder = pattern;
  g_startFile = g_folder + "/config/Start.-am-";
  std::atexit(RemoveFolder);
  MakeFixtures();
  // Relative names in the start file resolve among the fixtures.
  FUZZ_CHECK(::chdir(g_folder.c_str()) == 0, "cannot enter the temporary folder");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  WriteAll(g_startFile, bytes);
  GlobalState s;
  const StartupResult r = StartUp(s, g_startFile, 854, 400);
  CheckResult(s, r, bytes);
  CheckNothingChanged(bytes);
  CheckNameRoundTrip(bytes);
  return 0;
}
