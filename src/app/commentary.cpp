#include "app/commentary.h"

#include <sys/stat.h>

#include "core/filemessage.h"
#include "io/documents.h"

namespace orv {

namespace {

constexpr const char* Question = "The text was changed. Save now?";

bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// Writing keeps the source's Windows-1251 when every character has its byte.
bool KeepsSingleByte(const GlobalState& s, const CommentaryOffer& offer,
                     const std::vector<std::string>& lines) {
  return s.CommentSingleByte && s.CommentSource == offer.file && CommentaryBytes(lines, true);
}

}  // namespace

CommentaryLoad LoadMemoCommentary(GlobalState& s) {
  CommentaryLoad load;
  const CommentaryFile file = ReadCommentary(s.CurrentFileName);
  const std::string name = CommentaryFileName(s.CurrentFileName);
  if (file.status == CommentaryFile::Status::TooLong) {
    load.notice = FileMessage(
        name, "The commentary is longer than 16 MiB and was not loaded; the memo keeps its text.");
  } else if (file.status == CommentaryFile::Status::Loaded) {
    load.text = file.text;
    s.CommentSource = name;
    s.CommentSingleByte = file.singleByte;
  }
  return load;
}

CommentaryOffer OfferCommentarySave(const GlobalState& s, const std::vector<std::string>& lines,
                                    bool shownExactly) {
  CommentaryOffer offer;
  offer.file = CommentaryFileName(s.CurrentFileName);
  const bool source = s.CommentSource == offer.file;
  offer.mayWrite = source || !Exists(offer.file);
  if (!offer.mayWrite) {
    offer.message = FileMessage(offer.file,
                                "The text was changed, but it is not saved: this commentary file "
                                "was not loaded into the memo, and its text is not written over.");
    return offer;
  }
  std::string text = Question;
  if (source && !shownExactly) {
    text +=
        " The memo could not show this file's text exactly: saving replaces it with the "
        "text shown.";
  } else if (source && s.CommentSingleByte) {
    text += KeepsSingleByte(s, offer, lines)
                ? " It is written in Windows-1251, the encoding it was read in."
                : " Some characters have no place in Windows-1251, the encoding it was read "
                  "in: the file is written in UTF-8 instead.";
  }
  offer.message = FileMessage(offer.file, text);
  return offer;
}

void SaveMemoCommentary(GlobalState& s, const CommentaryOffer& offer,
                        const std::vector<std::string>& lines) {
  const bool singleByte = KeepsSingleByte(s, offer, lines);
  WriteFileAtomically(offer.file, *CommentaryBytes(lines, singleByte));
  s.CommentSource = offer.file;
  s.CommentSingleByte = singleByte;
}

}  // namespace orv
