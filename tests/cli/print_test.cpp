#include "cli/print.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace orv::cli {
namespace {

// What PrintEnsemble writes, read back from a temporary file.
std::string Printed(const GlobalState& s) {
  std::FILE* out = std::tmpfile();
  EXPECT_NE(out, nullptr);
  PrintEnsemble(s, LawMath::X87, out);
  std::rewind(out);
  std::string text;
  for (int c; (c = std::fgetc(out)) != EOF;) text += static_cast<char>(c);
  std::fclose(out);
  return text;
}

TEST(PrintEnsemble, ASlotCountBeyondTheArraysPrintsTheHundredSlots) {
  GlobalState s;
  s.TaonCount = 1000;  // read as 100: nothing beyond the arrays is touched
  s.TaonPresent[100] = 1;
  const std::string text = Printed(s);
  EXPECT_NE(text.find("\n100 0 0 0 0 0 0\n"), std::string::npos) << text;
  s.TaonCount = -5;  // no slots at all
  EXPECT_EQ(Printed(s).find("\n100 "), std::string::npos);
}

}  // namespace
}  // namespace orv::cli
