// Fuzz target: a whole session of orvanta-run, in the process.
//
// The bytes are split at NUL bytes and line ends into the arguments of one
// invocation, which runs in a folder of ensembles of every kind (whole,
// short, with a NaN, a FIFO, a folder, a link). File names are kept inside
// that folder, steps are capped and one thread is used, so that each session
// is short. The session must end with one of its exit statuses and leave the
// folder as it was, apart from the output, trajectory and log it was asked
// for: no temporary file, no special file replaced, and a usage error writes
// nothing at all.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/session.h"
#include "cli/status.h"
#include "fuzz_target.h"
#include "io/record.h"
#include "odd_records.h"
#include "scratch_folder.h"

namespace orv::fuzz {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t MaxArguments = 32;
constexpr int32_t MaxSteps = 20;

std::map<std::string, std::string> g_fixtures;  // the folder as it must stay

std::vector<std::string> ArgumentsOf(const std::string& bytes) {
  std::vector<std::string> args = {"orvanta-run"};
  std::string current;
  for (char c : bytes) {
    if (c == '\0' || c == '\n') {
      args.push_back(current);
      current.clear();
      if (args.size() > MaxArguments) break;
    } else {
      current += c;
    }
  }
  if (!current.empty() || bytes.empty()) args.push_back(current);
  if (bytes.empty()) args.pop_back();
  return args;
}

// A name inside the working folder: its last part, in "sub/" when it had a
// folder part. Empty names stay empty (no file).
std::string Confined(const std::string& name) {
  if (name.empty()) return name;
  const auto slash = name.rfind('/');
  std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
  if (last.empty() || last == "." || last == "..") last = "x";
  return slash == std::string::npos ? last : "sub/" + last;
}

void MakeFixtures(const std::string& folder) {
  const std::string record = OrdinaryRecord();
  std::string nan = record;
  nan.replace(192, 10, ExtendedBytesOf(0x7FFF, 0xC000000000000000ull));  // x of slot 1
  const std::map<std::string, std::string> files = {{"in.ato", record},
                                                    {"nan.ato", nan},
                                                    {"short.ato", record.substr(0, 99)},
                                                    {"t.xyz", "old frames"},
                                                    {"sub/in.ato", record}};
  fs::create_directories(folder + "/sub");
  fs::create_directories(folder + "/dir.ato");
  for (const auto& [name, bytes] : files) WriteWhole(PathIn(folder, name), bytes);
  FUZZ_CHECK(::mkfifo((folder + "/fifo.ato").c_str(), 0644) == 0, "no FIFO");
  fs::create_symlink("in.ato", folder + "/link.ato");
  ::chmod((folder + "/in.ato").c_str(), 0640);
  g_fixtures = Listing(folder);
}

// Puts the folder back as it was before the session.
void RestoreFixtures(const std::string& folder) {
  std::error_code ec;
  for (const auto& [name, what] : Listing(folder)) {
    if (g_fixtures.count(name) == 0) fs::remove_all(PathIn(folder, name), ec);
  }
  for (const auto& [name, what] : g_fixtures) {
    const auto colon = what.find(':');
    if (what.substr(0, colon) == std::to_string(static_cast<int>(fs::file_type::regular))) {
      if (ReadWhole(PathIn(folder, name)) != what.substr(colon + 1)) {
        WriteWhole(PathIn(folder, name), what.substr(colon + 1));
      }
    }
  }
  ::chmod((folder + "/in.ato").c_str(), 0640);
}

void CheckFolder(const std::string& folder, const cli::RunOptions& o, int status) {
  const auto now = Listing(folder);
  for (const auto& [name, what] : now) {
    // A file written through link.ato is written to in.ato, the link's target.
    const bool throughLink =
        o.output == "link.ato" || o.trajectory == "link.ato" || o.log == "link.ato";
    const bool asked = name == o.output || name == o.trajectory || name == o.log ||
                       (throughLink && name == "in.ato");
    if (status == cli::ExitUsage || !asked) {
      const auto was = g_fixtures.find(name);
      FUZZ_CHECK(was != g_fixtures.end(), "the session left a file that was not asked for");
      FUZZ_CHECK(was->second == what, "the session changed a file it was not asked to write");
    }
  }
  for (const auto& [name, what] : g_fixtures) {
    FUZZ_CHECK(now.count(name) == 1, "the session removed a file");
  }
  for (const char* special : {"fifo.ato", "dir.ato", "link.ato"}) {
    FUZZ_CHECK(now.at(special) == g_fixtures.at(special), "a FIFO, folder or link was replaced");
  }
  if (status == cli::ExitOk && !o.output.empty() && o.action == cli::Action::Run) {
    FUZZ_CHECK(
        fs::file_size(PathIn(folder, o.output)) == static_cast<std::uintmax_t>(TaonRecordSize),
        "a run that succeeded wrote no whole output");
  }
}

}  // namespace

std::vector<std::string> Seeds() {
  auto joined = [](const std::vector<std::string>& args) {
    std::string bytes;
    for (std::size_t i = 0; i < args.size(); ++i) bytes += (i ? "\n" : "") + args[i];
    return bytes;
  };
  return {joined({"in.ato"}),
          joined({"-n", "3", "-o", "out.ato", "--trajectory", "run.xyz", "in.ato"}),
          joined({"-n", "5", "--boundary", "hot", "-o", "out.ato", "nan.ato"}),
          joined({"-n", "2", "-o", "in.ato", "in.ato"}),
          joined({"-n", "2", "-o", "link.ato", "--every", "1", "--trajectory", "t.xyz", "in.ato"}),
          joined({"--trajectory", "in.ato", "in.ato"}),
          joined({"--trajectory", "link.ato", "in.ato"}),
          joined({"--trajectory", "link.ato", "sub/in.ato"}),
          joined({"-o", "x.ato", "--trajectory", "x.ato", "in.ato"}),
          joined({"-o", "fifo.ato", "in.ato"}),
          joined({"--trajectory", "fifo.ato", "in.ato"}),
          joined({"-o", "dir.ato", "in.ato"}),
          joined({"-o", "in.ato/out.ato", "in.ato"}),
          joined({"-n", "1", "fifo.ato"}),
          joined({"--print", "short.ato"}),
          joined({"--print", "--dt", "0.5", "sub/in.ato"}),
          joined({"-o", "", "in.ato"}),
          joined({"--species", "H,He,Li", "--trajectory", "s.xyz", "-n", "4", "in.ato"}),
          joined({"-n", "3", "--log", "e.csv", "--trajectory", "e.csv", "in.ato"}),
          joined({"-n", "3", "--log", "e.csv", "-o", "fifo.ato", "in.ato"}),
          joined({"-n", "3", "--blockade", "--cool", "--exp-part", "--taoscope", "--boundary",
                  "elcurrent2", "-o", "sub/out.ato", "in.ato"})};
}

}  // namespace orv::fuzz

using namespace orv;
using namespace orv::fuzz;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string& folder = MakeScratchFolder();
  MakeFixtures(folder);
  FUZZ_CHECK(::chdir(folder.c_str()) == 0, "cannot enter the working folder");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& folder = MakeScratchFolder();
  std::vector<std::string> args =
      ArgumentsOf(std::string(reinterpret_cast<const char*>(data), size));
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  cli::RunOptions o;
  try {
    o = cli::ParseRunOptions(static_cast<int>(args.size()), argv.data());
  } catch (const cli::UsageError&) {
    return 0;  // the options target covers refused command lines
  }
  if (o.action != cli::Action::Run && o.action != cli::Action::Print) return 0;
  o.input = Confined(o.input);
  o.output = Confined(o.output);
  o.trajectory = Confined(o.trajectory);
  o.log = Confined(o.log);
  o.steps = std::min(o.steps, MaxSteps);
  o.threads = 1;
  o.quiet = true;
  // The session's messages and prints would flood the fuzzer's log; the
  // fuzzer's and the sanitizers' reports do not go through these streams.
  std::FILE* const savedOutput = stdout;
  std::FILE* const savedError = stderr;
  stdout = stderr = std::fopen("/dev/null", "w");
  FUZZ_CHECK(stdout != nullptr, "no /dev/null");
  const int status = cli::RunSession(o);
  std::fclose(stdout);
  stdout = savedOutput;
  stderr = savedError;
  FUZZ_CHECK(status == cli::ExitOk || status == cli::ExitFloatError || status == cli::ExitUsage ||
                 status == cli::ExitFileError,
             "an exit status outside the documented ones");
  CheckFolder(folder, o, status);
  RestoreFixtures(folder);
  return 0;
}
