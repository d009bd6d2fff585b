#include "hostfiles/menu_entry.h"

#include <gtest/gtest.h>

namespace torva {
namespace {

// Another door on the letter's line is named before it is taken over; an
// empty line, the end mark, a filler or TORVA's own entry is free.
TEST(MenuEntry, AnotherDoorIsFoundOnTheLetterLineByTheFilesOwnLineEnds) {
  struct Case {
    const char* menu;
    char letter;
    std::optional<std::string> entry;
  };
  const Case cases[] = {
      {"A\r\nB\rC\nD", 'C', "C"},
      {"A\r\nB\rC\nD", 'D', "D"},
      {"A\r\nB\rC\nD", 'E', std::nullopt},
      {"A\r\n\r\nC", 'B', std::nullopt},
      {"A\r\n\x1A", 'B', std::nullopt},
      {"Door,SEC=9999\r\n", 'A', std::nullopt},
      {"TORVA Fix Security,SEC=5\r\n", 'A', std::nullopt},
      {"A\r\nB\r\n", 'G', std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(other_door_entry(c.menu, c.letter), c.entry) << c.menu << " " << c.letter;
}

TEST(MenuEntry, AnEmptyViolatorLevelGivesAnEntryWithNothingAfterTheEqualsSign) {
  EXPECT_EQ(door_entry(""), "TORVA Fix Security,SEC=");
  EXPECT_EQ(door_entry(" 20"), "TORVA Fix Security,SEC= 20");
}

}  // namespace
}  // namespace torva
