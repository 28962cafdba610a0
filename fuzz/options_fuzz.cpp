// Fuzz target: the command line of orvanta-run.
//
// The bytes are split at NUL bytes into arguments after the program name, and
// the parser reads them: it must give options that can be run, or the usage
// error naming what is wrong, and never exit, crash or read past argv.
#include <string>
#include <vector>

#include "cli/options.h"
#include "fuzz_target.h"

namespace orv::fuzz {
namespace {

constexpr size_t MaxArguments = 64;

std::vector<std::string> ArgumentsOf(const std::string& bytes) {
  std::vector<std::string> args = {"orvanta-run"};
  size_t start = 0;
  while (start <= bytes.size() && args.size() <= MaxArguments) {
    const size_t end = bytes.find('\0', start);
    args.push_back(bytes.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (bytes.empty()) args.pop_back();  // no bytes, no arguments
  return args;
}

std::string Joined(const std::vector<std::string>& args) {
  std::string bytes;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) bytes += '\0';
    bytes += args[i];
  }
  return bytes;
}

void CheckOptions(const cli::RunOptions& o, const std::vector<std::string>& args) {
  FUZZ_CHECK(o.steps >= 0, "negative step count accepted");
  FUZZ_CHECK(o.threads >= 0, "negative thread count accepted");
  FUZZ_CHECK(o.every >= 1, "a frame interval below 1 accepted");
  if (o.action == cli::Action::Run || o.action == cli::Action::Print) {
    bool named = false;
    for (size_t i = 1; i < args.size(); ++i) named = named || args[i] == o.input;
    FUZZ_CHECK(named, "the ensemble file is none of the arguments");
  }
}

}  // namespace

std::vector<std::string> Seeds() {
  const std::vector<std::vector<std::string>> lines = {
      {"a.ato"},
      {"-n", "10", "a.ato"},
      {"--steps=5", "--dt", "0.5", "--boundary", "hot", "--blockade", "--cool", "--exp-part",
       "--taoscope", "-j", "2", "--trajectory", "t.xyz", "--every", "3", "-q", "-o", "out.ato",
       "in.ato"},
      {"--print", "x.ato"},
      {"--help"},
      {"--version", "a.ato", "b.ato"},
      {"-n"},
      {"--dt=abc", "a.ato"},
      {"--dt", "1e99999", "a.ato"},
      {"--boundary=warm", "a.ato"},
      {"--boundary", "elcurrent2", "a.ato"},
      {"-x"},
      {"--unknown", "a.ato"},
      {"--cool=1", "a.ato"},
      {"a.ato", "b.ato"},
      {},
      {"-n", "-1", "a.ato"},
      {"-j0", "a.ato"},
      {"--every", "0", "a.ato"},
      {"--", "-n"},
      {"-qn5", "a.ato"},
      {"--st", "5", "a.ato"},
      {"--steps", "99999999999", "a.ato"},
      {"-", "-o"},
  };
  std::vector<std::string> seeds;
  seeds.reserve(lines.size());
  for (const auto& line : lines) seeds.push_back(Joined(line));
  return seeds;
}

}  // namespace orv::fuzz

using namespace orv;
using namespace orv::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> args =
      ArgumentsOf(std::string(reinterpret_cast<const char*>(data), size));
  // A writable copy, ended by a null pointer as the real argv is; the parser
  // may reorder the pointers.
  std::vector<std::string> storage = args;
  std::vector<char*> argv;
  argv.reserve(storage.size() + 1);
  for (auto& a : storage) argv.push_back(a.data());
  argv.push_back(nullptr);
  try {
    const cli::RunOptions o = cli::ParseRunOptions(static_cast<int>(args.size()), argv.data());
    CheckOptions(o, args);
  } catch (const cli::UsageError& e) {
    FUZZ_CHECK(e.what()[0] != '\0', "a usage error without a message");
  }
  return 0;
}
