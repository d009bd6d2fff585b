/*
 * Checks the text helpers: cutting and searching by position, letter case, blanks, digits, line
 * breaking and shell quoting. Positions count from 1, which leaves 0 free to mean "not found" as a
 * result and makes it an error as a start. The last test goes beyond comparing strings and has a
 * real shell read the quoted word back.
 */
#include "base/text.h"

#include <gtest/gtest.h>

#include "base/error.h"
#include "support/spawn.h"
#include "support/test_platform.h"

namespace torva {
namespace {

using testing::error_of;

// A start just past the end gives empty text, and a length beyond the end is cut to what is there:
// from 6, "ABCDEFG" has only "FG" left.
TEST(TextParts, LeftAndMiddle) {
  EXPECT_EQ(left_part("TRV.CFG", 3), "TRV");
  EXPECT_EQ(left_part("TRV.CFG", 0), "");
  EXPECT_EQ(left_part("TRV", 10), "TRV");
  EXPECT_EQ(middle_part("CONFIG TRV.CFG", 8), "TRV.CFG");
  EXPECT_EQ(middle_part("CONFIG TRV.CFG", 8, 3), "TRV");
  EXPECT_EQ(middle_part("CONFIG", 7), "");
  EXPECT_EQ(middle_part("ABCDEFG", 8, 2), "");
  EXPECT_EQ(middle_part("ABCDEFG", 6, 100), "FG");
  EXPECT_EQ(middle_part("ABCDEFG", 2, 0), "");
}

TEST(TextParts, ArgumentsOutOfRangeAreError5) {
  EXPECT_EQ(error_of([] { left_part("ABC", -1); }), kIllegalCall);
  EXPECT_EQ(error_of([] { middle_part("ABC", 0); }), kIllegalCall);
  EXPECT_EQ(error_of([] { middle_part("ABC", -3, 1); }), kIllegalCall);
  EXPECT_EQ(error_of([] { search("ABC", "B", 0); }), kIllegalCall);
  EXPECT_EQ(error_of([] { character(-1); }), kIllegalCall);
  EXPECT_EQ(error_of([] { character(256); }), kIllegalCall);
}

// The result counts from the start of the whole text, not from where the search began: from 3, the
// second ";" of "A;B;C" is still 4. A start past the end finds nothing and raises no error.
TEST(TextSearch, FindsFromAPosition) {
  EXPECT_EQ(search("TRV.CFG /D", "/D"), 9);
  EXPECT_EQ(search("C:/DOORS/TRV.CFG", "/D"), 3);
  EXPECT_EQ(search("TRV.CFG", "/D"), 0);
  EXPECT_EQ(search("A;B;C", ";", 3), 4);
  EXPECT_EQ(search("A;B;C", ";", 5), 0);
  EXPECT_EQ(search("A;B;C", ";", 99), 0);
  EXPECT_EQ(search("abc", "ABC"), 0);  // exact, letter case included
}

// The characters @, [ and { lie directly beside the ASCII letter ranges, so a bound off by one
// would change them.
TEST(TextCase, OnlyAsciiLettersChange) {
  const std::string mixed = "door.Sys \x81\x8e\xe1 z{@[";
  EXPECT_EQ(upper_case(mixed), "DOOR.SYS \x81\x8e\xe1 Z{@[");
  EXPECT_EQ(lower_case(mixed), "door.sys \x81\x8e\xe1 z{@[");
}

TEST(TextBlanks, StripsOnlyBlanks) {
  EXPECT_EQ(strip_leading_blanks("   TRV.CFG "), "TRV.CFG ");
  EXPECT_EQ(strip_leading_blanks("\tX"), "\tX");
  EXPECT_EQ(strip_leading_blanks("   "), "");
  EXPECT_EQ(strip_trailing_blanks("TRV.CFG   "), "TRV.CFG");
  EXPECT_EQ(strip_trailing_blanks("  "), "");
}

TEST(TextCharacter, EveryCodeIsOneByte) {
  for (int code = 0; code <= 255; ++code) {
    EXPECT_EQ(character(code), std::string(1, static_cast<char>(code))) << code;
  }
}

// Empty text must be false: check_level looks at the first character of a level only after this
// test has passed. The last row gives its length, since a view made from the bare literal would
// end at the NUL and see just "1".
TEST(Text, AllDigitsIsOneDigitOrMoreAndNothingElse) {
  const std::pair<std::string_view, bool> cases[] = {
      {"0", true},
      {"0012", true},
      {"", false},
      {" 1", false},
      {"1 ", false},
      {"-1", false},
      {"+1", false},
      {"1a", false},
      {"1.5", false},
      {"\xb2", false},
      {std::string_view("1\0", 2), false},
  };
  for (auto [text, digits] : cases) EXPECT_EQ(all_digits(text), digits) << text;
}

// At width 7 "one two" fills the line and the blank after it is dropped, as at width 8. Empty text
// still gives one empty line.
TEST(TextBreak, BreaksAtTheLastBlankThatFitsAndCutsOnlyAWordTooLongForALine) {
  struct Case {
    const char* text;
    size_t width;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", 10, {""}},
      {"fits exactly", 12, {"fits exactly"}},
      {"one two three", 8, {"one two", "three"}},
      {"one two three", 7, {"one two", "three"}},           // the blank at the break goes
      {"abcdefghijkl mn", 5, {"abcde", "fghij", "kl mn"}},  // a word longer than a line is cut
      {"a  b", 2, {"a ", "b"}},                             // only the blank at the break goes
  };
  for (const Case& c : cases) EXPECT_EQ(broken_at_blanks(c.text, c.width), c.lines) << c.text << " / " << c.width;
}

// A word for the sysop to paste into a POSIX shell: quoted, a quote closed
// and escaped, any other byte as a printf escape, so that the shell hands
// on every byte (but NUL) exactly and runs none of it.
TEST(Text, AShellWordIsEveryByteAsItIsAndNoCode) {
  // Empty text needs '' or the word would vanish from the command. The line feed stays in plain
  // quotes because a shell strips line feeds from the end of what $(...) yields.
  const std::pair<std::string, std::string> forms[] = {
      {"", "''"},
      {"SAM SPADE", "'SAM SPADE'"},
      {"O'NEIL", "'O'\\''NEIL'"},
      {"''", "\\'\\'"},
      {"$(touch X)", "'$(touch X)'"},
      {"\x1b[2J\x01", "\"$(printf '\\033')\"'[2J'\"$(printf '\\001')\""},
      {"\xe9\xff", "\"$(printf '\\351\\377')\""},
      {"\x01\n", "\"$(printf '\\001')\"'\n'"},
  };
  for (const auto& [bytes, word] : forms) EXPECT_EQ(shell_word(bytes), word) << bytes;

  std::string every;
  for (int byte = 1; byte < 256; ++byte) every += static_cast<char>(byte);
  testing::TempDir dir;
  testing::Child sh;
  // The words go to printf as arguments of %s, so a % or backslash in them is not read as a
  // format. Had the shell run the second word, a file X would appear in the temporary folder.
  sh.argv = {"/bin/sh", "-c", "printf %s " + shell_word(every) + " > OUT; printf %s " + shell_word("$(touch X)")};
  sh.directory = dir.path();
  EXPECT_EQ(testing::run_and_wait(sh), 0);
  EXPECT_EQ(testing::read_file(dir / "OUT"), every);
  EXPECT_FALSE(testing::file_exists(dir / "X"));
}

}  // namespace
}  // namespace torva
