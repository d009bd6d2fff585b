// The host's drop files: which lines the door takes its values from, and
// SFDOORS.DAT written back with every line it read, only line 11 changed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "ratio/drop_files.h"
#include "support/board.h"
#include "support/process.h"

namespace torva::testing {
namespace {

// SFDOORS.DAT of 34 lines in the line ends `end`: the caller JANE ROE at
// level 10, with line `n` (from 1) made `text`.
std::string sfdoors_with(int n, std::string_view text, std::string_view end = "\r\n") {
  std::string out;
  for (int i = 1; i <= 34; ++i) {
    out += i == n ? std::string(text) : i == 2 ? "JANE ROE" : i == 11 ? "10" : "SF" + std::to_string(i);
    out += end;
  }
  return out;
}

// The lines of `crlf_text` ended by a lone CR instead.
std::string cr_lines(std::string crlf_text) {
  for (size_t at; (at = crlf_text.find("\r\n")) != std::string::npos;) crlf_text.erase(at + 1, 1);
  return crlf_text;
}

// A caller types the texts of some lines (the name, the city, the phone). In
// a file of CR LF lines a lone CR or LF in one of them belongs to that line:
// split there, every later line would move up by one. A file with no CR LF
// at all ends its lines at each CR and each LF.
TEST(DropFiles, ALoneCrOrLfEndsALineOnlyWhereNoCrLfDoes) {
  std::string city = door_sys("10", "3");
  city.replace(city.find("DS11\r\n"), 4, "TOWN\nEVE\rX");
  struct Case {
    const char* what;
    std::string sfdoors;
    std::string door_sys;
    const char* name;
    const char* line_11 = "10";
  } cases[] = {
      {"LF in the name", sfdoors_with(2, "JANE\nEVE"), door_sys("10", "3"), "JANE\nEVE"},
      {"CR in the name", sfdoors_with(2, "JANE\rEVE"), door_sys("10", "3"), "JANE\rEVE"},
      {"CR and LF apart in the name", sfdoors_with(2, "\nJANE\r"), door_sys("10", "3"), "\nJANE\r"},
      {"LF and CR in the city", sfdoors_with(2, "JANE ROE"), city, "JANE ROE"},
      {"LF files split at LF", sfdoors_with(2, "JANE ROE", "\n"), door_sys("10", "3"), "JANE ROE"},
      {"CR files split at CR", sfdoors_with(2, "JANE ROE", "\r"), cr_lines(door_sys("10", "3")), "JANE ROE"},
      {"LF CR is two line ends where no CR LF is", sfdoors_with(2, "JANE ROE", "\n\r"), door_sys("10", "3"), "", "SF6"},
      {"a final Ctrl-Z", sfdoors_with(2, "JANE ROE") + "\x1a", door_sys("10", "3"), "JANE ROE"},
  };
  for (const Case& c : cases) {
    Board board;
    board.put("SFDOORS.DAT", c.sfdoors);
    board.put("DOOR.SYS", c.door_sys);
    int location = 0;
    EXPECT_EQ(read_caller_name(board.tp.platform.disk, location), c.name) << c.what;
    const DoorSys door = read_door_sys(board.tp.platform, location);
    EXPECT_EQ(door.level_text, "10") << c.what;
    EXPECT_EQ(door.message_total_text, "3") << c.what;
    DropFile drop = split_drop_file(read_drop_bytes(board.tp.platform.disk));
    EXPECT_GE(drop.lines.size(), 34u) << c.what;
    EXPECT_EQ(drop.lines[10], c.line_11) << c.what;
    EXPECT_EQ(drop.lines[1], c.name) << c.what;
  }
}

// The attack: a name written as JANE, LF, EVE must not make the caller
// JANE, whose record holds another level.
TEST(DropFiles, ANameWithALineEndInsideIsNotAnotherCaller) {
  Board board;
  board.put("DOOR.SYS", door_sys("10", "110"));
  std::string sfdoors = sfdoors_with(2, "JANE\nEVE");
  board.put("SFDOORS.DAT", sfdoors);
  std::string users = user_file({"10,JANE;00012;100", "10,EVE;00012;100"});
  board.users(users);
  EXPECT_EQ(board.run(), 0);
  EXPECT_EQ(board.transcript(), "SECURITY ->  10 \nNOT TRACKED\n");
  EXPECT_EQ(board.users_text(), users);
  EXPECT_EQ(board.file("SFDOORS.DAT"), sfdoors);
  EXPECT_FALSE(board.has("TRV.LOG"));
}

// Exactly the lines read come back, each ended by CR LF, with the new
// level (a failing caller's 5) on line 11; lines after the 34th are the
// host's and stay.
TEST(DropFiles, RewriteWritesBackTheLinesItRead) {
  struct Case {
    const char* what;
    std::string before;
    std::string after;
  } cases[] = {
      {"39 lines", sfdoors("JANE ROE", "10", 39), sfdoors("JANE ROE", "5", 39)},
      {"lone CR and LF in lines 1 and 32", sfdoors_with(32, "TOWN\nX\r"), sfdoors_with(32, "TOWN\nX\r")},
      {"an LF file", sfdoors_with(32, "TOWN", "\n"), sfdoors_with(32, "TOWN")},
      {"a CR file", sfdoors_with(32, "TOWN", "\r"), sfdoors_with(32, "TOWN")},
      {"a lone CR in an LF file ends its line", sfdoors_with(32, "TOWN\rX", "\n"), sfdoors_with(32, "TOWN\r\nX")},
  };
  cases[1].before.replace(0, 3, "1\r2");
  cases[1].after.replace(0, 3, "1\r2");
  for (Case& c : cases) {
    size_t level = c.after.find("\r\n10\r\n");
    if (level != std::string::npos) c.after.replace(level + 2, 2, "5");
    Board board;
    board.put("DOOR.SYS", door_sys("10", "100"));
    board.put("SFDOORS.DAT", c.before);
    board.users(user_file({"10,JANE ROE;00012;100"}));
    EXPECT_EQ(board.run(), 0) << c.what << board.transcript();
    EXPECT_EQ(board.file("SFDOORS.DAT"), c.after) << c.what;
  }
}

// Too short to hold line 34 at the rewrite: nothing is written.
TEST(DropFiles, ShortFileAtTheRewriteIsLeftAsItWas) {
  Board board;
  board.caller("JANE ROE", "10", "100");
  board.put("SFDOORS.DAT", sfdoors("JANE ROE", "10", 33));
  board.users(user_file({"10,JANE ROE;00012;100"}));
  EXPECT_EQ(board.run(), 1);
  EXPECT_EQ(board.line_of("TRV.LOG", 4), "====[  62  1700]====");
  EXPECT_EQ(board.file("SFDOORS.DAT"), sfdoors("JANE ROE", "10", 33));
}

TEST(DropFiles, RewriteKeepsThePermissions) {
  Board board;
  board.caller("JANE ROE", "10", "110");
  board.users(user_file({"10,JANE ROE;00012;100"}));
  chmod(board.path("SFDOORS.DAT").c_str(), 0640);
  EXPECT_EQ(board.run(), 0);
  struct stat info {};
  ASSERT_EQ(stat(board.path("SFDOORS.DAT").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// As a process: the local screen shows a CR inside line 1 as its glyph.
TEST(DropFiles, ALineEndInsideALineShowsAsItsGlyph) {
  Board board;
  board.put("DOOR.SYS", door_sys("10", "110"));
  board.put("SFDOORS.DAT", sfdoors_with(1, "1\r2"));
  board.users(user_file({"10,JANE ROE;00012;100"}));
  std::string out = board.tp.dir / "out.txt";
  EXPECT_EQ(run_torva(board.tp.dir.path(), {"TRV.CFG"}, out), 0);
  EXPECT_NE(read_file(out).find("sf1$=1\u266a2\n"), std::string::npos) << read_file(out);
}

}  // namespace
}  // namespace torva::testing
