// Fuzz target: the road of a file, without the law.
//
// The bytes become an ensemble file, which is read, unpacked, packed again
// and saved through the atomic writer, over an older file, through a link and
// under a new name, then read back; and they become the lines of a commentary
// that is saved and loaded again. A short file must fail with "Read beyond end
// of file" and change nothing; every save must give back exactly the bytes,
// keep the permission bits of the file it replaces, follow the link and leave
// no temporary file beside it. Names made of the bytes lie beside the
// targets: a write removes only the temporary files of this machine's dead
// processes, and a file that grows is put in place by name.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_target.h"
#include "io/documents.h"
#include "io/encoding.h"
#include "io/growingfile.h"
#include "io/record.h"
#include "io/tempnames.h"
#include "odd_records.h"
#include "scratch_folder.h"

namespace orv::fuzz {
namespace {

namespace fs = std::filesystem;

std::string Record(const GlobalState& s) {
  return std::string(reinterpret_cast<const char*>(s.FileRecord.data()), TaonRecordSize);
}

// The folder holds the given names and nothing else.
void CheckOnly(const std::string& folder, std::size_t names) {
  FUZZ_CHECK(Listing(folder).size() == names, "a save left a file behind or lost one");
}

void ShortFileChangesNothing(const std::string& in, const std::string& bytes) {
  GlobalState s;
  s.FileRecord.fill(0x5A);
  const auto before = s.FileRecord;
  bool refused = false;
  try {
    ReadTaonFile(s, in);
  } catch (const InOutError& e) {
    refused = e.kind() == InOutError::Kind::ReadBeyondEnd;
  }
  FUZZ_CHECK(refused || bytes.size() >= static_cast<std::size_t>(TaonRecordSize),
             "a short file was not refused with the read error");
  FUZZ_CHECK(s.FileRecord == before, "a short file changed the record buffer");
}

void RecordRoad(const std::string& folder, const std::string& bytes) {
  const std::string in = folder + "/in.ato";
  WriteWhole(in, bytes);
  if (bytes.size() < static_cast<std::size_t>(TaonRecordSize)) {
    ShortFileChangesNothing(in, bytes);
    return;
  }
  GlobalState s;
  FUZZ_CHECK(ReadTaonFile(s, in), "a regular file could not be opened");
  const std::string record = bytes.substr(0, TaonRecordSize);
  FUZZ_CHECK(Record(s) == record, "the record read is not the file's first bytes");
  UnpackTaonRecord(s);
  PackTaonRecord(s);
  FUZZ_CHECK(Record(s) == record, "unpack and pack changed a byte");

  // Over the input itself (its permission bits kept), through a link, and
  // under a new name.
  ::chmod(in.c_str(), 0640);
  WriteTaonFile(s, in);
  struct stat info {};
  FUZZ_CHECK(::stat(in.c_str(), &info) == 0 && (info.st_mode & 07777) == 0640,
             "a save lost the permission bits");
  WriteTaonFile(s, folder + "/link.ato");
  WriteTaonFile(s, folder + "/new.ato");
  for (const char* name : {"/in.ato", "/real/linked.ato", "/new.ato"}) {
    GlobalState back;
    FUZZ_CHECK(ReadTaonFile(back, folder + name), "a saved file could not be opened");
    FUZZ_CHECK(Record(back) == record, "a saved file does not read back equal");
  }
  FUZZ_CHECK(fs::is_symlink(folder + "/link.ato"), "a save replaced the link");
}

// The bytes as lines: split at LF, with every CR dropped (a CR ends a line).
std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines(1);
  for (char c : bytes) {
    if (c == '\n') {
      lines.emplace_back();
    } else if (c != '\r') {
      lines.back() += c;
    }
  }
  return lines;
}

// The memo's lines of a loaded text.
std::vector<std::string> MemoLines(const std::string& text) {
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (c == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  return lines;
}

// UTF-8 lines load back as they are; other bytes load as Windows-1251 text
// (valid UTF-8), which is written back as the very bytes of the file.
void CommentaryRoad(const std::string& folder, const std::string& bytes) {
  const std::vector<std::string> lines = Lines(bytes);
  SaveCommentary(folder + "/new.ato", lines);
  const std::string saved = ReadWhole(folder + "/new.txt");
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) joined += (i ? "\n" : "") + lines[i];
  const CommentaryFile loaded = ReadCommentary(folder + "/new.ato");
  FUZZ_CHECK(loaded.status == CommentaryFile::Status::Loaded, "a commentary did not load");
  FUZZ_CHECK(IsValidUtf8(loaded.text), "a commentary loaded as no UTF-8");
  FUZZ_CHECK(loaded.singleByte == !IsValidUtf8(saved), "the encoding read");
  if (!loaded.singleByte) {
    FUZZ_CHECK(loaded.text == joined, "a commentary does not load back as its lines");
    return;
  }
  SaveCommentary(folder + "/new.ato", MemoLines(loaded.text), true);
  FUZZ_CHECK(ReadWhole(folder + "/new.txt") == saved,
             "a Windows-1251 commentary did not keep its bytes");
}

// The bytes as a file name in the folder (a '/' or NUL made '_'), or "" when
// they name no file of their own.
std::string NameOf(const std::string& bytes) {
  std::string name = bytes.substr(0, 200);
  for (char& c : name) {
    if (c == '/' || c == '\0') c = '_';
  }
  return name == "." || name == ".." ? std::string() : name;
}

// True when the next write must remove the file of that name: a temporary
// file of this machine whose process is gone.
bool RemovedByTheNextWrite(const std::string& name) {
  const auto owner = OwnerOfTemporary(name);
  const std::string ours = TemporaryTag(0);
  return owner && owner->machine == ours.substr(0, ours.size() - 2) && owner->pid != ::getpid() &&
         ::kill(owner->pid, 0) != 0 && errno == ESRCH;
}

// Names from the bytes beside a target, as any file and as a temporary file
// of a process that cannot exist (beyond the largest process id): a write
// removes the second and keeps the first unless it names such a file too. A
// file that grows replaces the old one by name, so a hard link keeps it.
void FolderRoad(const std::string& folder, const std::string& bytes) {
  const std::string ours = TemporaryTag(0);
  const std::string names[] = {NameOf(bytes), ".orvanta-" + ours.substr(0, ours.size() - 2) +
                                                  "-4194305-link-" + std::to_string(bytes.size()) +
                                                  ".tmp"};
  for (const std::string& name : names) {
    if (name.empty() || name.size() > 255 || name == "grown.txt" || name == "kept.txt" ||
        fs::exists(fs::symlink_status(PathIn(folder, name)))) {
      continue;
    }
    WriteWhole(PathIn(folder, name), "left");
    WriteWhole(folder + "/grown.txt", "old");
    fs::create_hard_link(folder + "/grown.txt", folder + "/kept.txt");
    GrowingFile grown(folder + "/grown.txt");
    grown.Append(bytes);
    FUZZ_CHECK(ReadWhole(folder + "/grown.txt") == "old", "a grown file replaced too early");
    grown.PutInPlace();
    grown.Close();
    FUZZ_CHECK(ReadWhole(folder + "/grown.txt") == bytes, "a grown file lost bytes");
    FUZZ_CHECK(ReadWhole(folder + "/kept.txt") == "old", "a grown file emptied the old one");
    const bool removed = !fs::exists(fs::symlink_status(PathIn(folder, name)));
    FUZZ_CHECK(removed == RemovedByTheNextWrite(name) && (name != names[1] || removed),
               removed ? "a write removed a file that is no dead temporary file"
                       : "a write kept a dead process's temporary file");
    std::error_code ec;
    for (const std::string& left : {name, std::string("grown.txt"), std::string("kept.txt")}) {
      fs::remove(PathIn(folder, left), ec);
    }
  }
}

}  // namespace

std::vector<std::string> Seeds() {
  std::vector<std::string> seeds = OddRecords();
  seeds.push_back("one line");
  seeds.push_back("two\r\nlines\r\n");
  seeds.push_back("\r\r\n\n");
  seeds.push_back("\xCF\xF0\xE8\xE2\xE5\xF2 \x98\xA0\r\n");  // Windows-1251, 0x98 and NBSP
  seeds.push_back("\xC3\xA9t\xC3\xA9 \xE9t\xE9");            // UTF-8 and Latin-1 mixed
  seeds.push_back(".orvanta-elsewhere-1-2-link-3.tmp");
  seeds.push_back(".orvanta-12-link-3.tmp");
  return seeds;
}

}  // namespace orv::fuzz

using namespace orv;
using namespace orv::fuzz;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string& folder = MakeScratchFolder();
  std::filesystem::create_directory(folder + "/real");
  std::filesystem::create_symlink("real/linked.ato", folder + "/link.ato");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& folder = MakeScratchFolder();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  RecordRoad(folder, bytes);
  CommentaryRoad(folder, bytes);
  FolderRoad(folder, bytes);
  // real/, link.ato, in.ato, and what was saved: real/linked.ato, new.ato,
  // new.txt (a short record saves no ensemble).
  const bool whole = size >= static_cast<std::size_t>(TaonRecordSize);
  CheckOnly(folder, whole ? 6 : 4);
  std::error_code ec;
  for (const char* name : {"/real/linked.ato", "/new.ato", "/new.txt"}) {
    std::filesystem::remove(folder + name, ec);
  }
  return 0;
}
