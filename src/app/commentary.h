// The commentary memo's files: what is read into the memo with an ensemble,
// and what happens to a changed text when the memo is left. The memo never
// writes over a commentary file it did not read its text from, and a file
// read as Windows-1251 keeps that encoding, so its bytes survive a save.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/global.h"

namespace orv {

// What the commentary read with an ensemble brings into the memo.
struct CommentaryLoad {
  std::optional<std::string> text;    // the memo's new text, when one was read
  std::optional<std::string> notice;  // what to tell when a file was there but not read
};

// Reads the commentary of the current file: a text read becomes the memo's
// source (CommentSource, CommentSingleByte). One too long to read is reported
// in the notice and leaves the source as it was. Throws InOutError when
// reading fails after the open.
CommentaryLoad LoadMemoCommentary(GlobalState& s);

// What leaving the memo with a changed text offers.
struct CommentaryOffer {
  std::string file;     // the commentary file of the current ensemble file
  bool mayWrite;        // false: the file holds a text the memo did not read
  std::string message;  // the question to ask, or (not mayWrite) why nothing is written
};

// lines: the memo's text; shownExactly: the memo showed the text it was
// given when it was read. A file that exists may be written only when it is
// the memo's source.
CommentaryOffer OfferCommentarySave(const GlobalState& s, const std::vector<std::string>& lines,
                                    bool shownExactly);

// Writes lines to offer.file, in the source's encoding where it takes them;
// the file becomes the memo's source.
void SaveMemoCommentary(GlobalState& s, const CommentaryOffer& offer,
                        const std::vector<std::string>& lines);

}  // namespace orv
