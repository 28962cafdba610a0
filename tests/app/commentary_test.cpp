#include "app/commentary.h"

#include <gtest/gtest.h>

#include "io/documents.h"
#include "support/temp_folder.h"

namespace orv {
namespace {

using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

constexpr const char* Cyrillic1251 = "\xCA\xEE\xEB\xFC\xF6\xEE\r\n";  // "Кольцо"
constexpr const char* CyrillicUtf8 = "\xD0\x9A\xD0\xBE\xD0\xBB\xD1\x8C\xD1\x86\xD0\xBE";

struct CommentaryFixture {
  TempFolder dir;
  GlobalState s;
  CommentaryFixture() { s.CurrentFileName = dir / "ring.ato"; }
  std::string File() const { return dir / "ring.txt"; }
};

// The memo leaves its changed text: what is offered, for the memo's source
// and for files it did not read.
TEST(CommentaryOffer, WritesOnlyOverTheFileTheMemoRead) {
  struct Case {
    const char* what;
    const char* onDisk;  // the commentary file, nullptr: none
    bool source;         // the memo read its text from it
    bool singleByte;
    std::vector<std::string> lines;
    bool shownExactly;
    bool mayWrite;
    const char* tail;  // what the message says after the file's name
  };
  const std::vector<std::string> cyrillic = {CyrillicUtf8};
  const std::vector<std::string> polish = {"\xC5\x82"};
  const Case cases[] = {
      {"its own source",
       "old\r\n",
       true,
       false,
       {"new"},
       true,
       true,
       "The text was changed. Save now?"},
      {"no file yet",
       nullptr,
       false,
       false,
       {"new"},
       true,
       true,
       "The text was changed. Save now?"},
      {"a file it did not read",
       "other\r\n",
       false,
       false,
       {"new"},
       true,
       false,
       "The text was changed, but it is not saved: this commentary file was not loaded into the "
       "memo, and its text is not written over."},
      {"read as Windows-1251", Cyrillic1251, true, true, cyrillic, true, true,
       "The text was changed. Save now? It is written in Windows-1251, the encoding it was read "
       "in."},
      {"Windows-1251 that cannot hold the text", Cyrillic1251, true, true, polish, true, true,
       "The text was changed. Save now? Some characters have no place in Windows-1251, the "
       "encoding it was read in: the file is written in UTF-8 instead."},
      {"not shown exactly",
       "a\xE2\x80\xA9"
       "b\r\n",
       true,
       false,
       {"a", "b"},
       false,
       true,
       "The text was changed. Save now? The memo could not show this file's text exactly: saving "
       "replaces it with the text shown."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CommentaryFixture f;
    if (c.onDisk) WriteBytes(f.File(), c.onDisk);
    if (c.source) f.s.CommentSource = f.File();
    f.s.CommentSingleByte = c.singleByte;
    const CommentaryOffer offer = OfferCommentarySave(f.s, c.lines, c.shownExactly);
    EXPECT_EQ(offer.file, f.File());
    EXPECT_EQ(offer.mayWrite, c.mayWrite);
    EXPECT_EQ(offer.message, f.File() + ": " + c.tail);
  }
}

TEST(CommentaryOffer, SavingKeepsTheSourceEncodingAndMakesTheFileTheSource) {
  CommentaryFixture f;
  WriteBytes(f.File(), Cyrillic1251);
  ASSERT_EQ(LoadMemoCommentary(f.s).text, CyrillicUtf8);
  EXPECT_EQ(f.s.CommentSource, f.File());
  EXPECT_TRUE(f.s.CommentSingleByte);
  const std::vector<std::string> lines = {CyrillicUtf8, "\xD0\x9A"};
  SaveMemoCommentary(f.s, OfferCommentarySave(f.s, lines, true), lines);
  EXPECT_EQ(ReadBytes(f.File()), std::string(Cyrillic1251) + "\xCA\r\n");
  // Under another name the text is UTF-8, and that file is the source now.
  f.s.CurrentFileName = f.dir / "copy.ato";
  SaveMemoCommentary(f.s, OfferCommentarySave(f.s, lines, true), lines);
  EXPECT_EQ(ReadBytes(f.dir / "copy.txt"), std::string(CyrillicUtf8) + "\r\n\xD0\x9A\r\n");
  EXPECT_EQ(f.s.CommentSource, f.dir / "copy.txt");
  EXPECT_FALSE(f.s.CommentSingleByte);
}

TEST(LoadMemoCommentary, ATooLongFileIsToldAndLeavesTheSource) {
  CommentaryFixture f;
  f.s.CommentSource = "/before/old.txt";
  WriteBytes(f.File(), "x");
  std::filesystem::resize_file(f.File(), MaxTextFileBytes + 1);
  const CommentaryLoad load = LoadMemoCommentary(f.s);
  EXPECT_EQ(load.text, std::nullopt);
  EXPECT_EQ(load.notice, f.File() +
                             ": The commentary is longer than 16 MiB and was not loaded; the memo "
                             "keeps its text.");
  EXPECT_EQ(f.s.CommentSource, "/before/old.txt");
  // A missing one is silent.
  f.s.CurrentFileName = f.dir / "none.ato";
  const CommentaryLoad none = LoadMemoCommentary(f.s);
  EXPECT_FALSE(none.text || none.notice);
}

}  // namespace
}  // namespace orv
