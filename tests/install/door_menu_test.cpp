/*
 * Checks the step that puts TORVA's line into the board's door menu, from the bare text edit up to
 * the files, screen and messages of a whole run. A door letter becomes a line number through
 * menu_position, door_menu_with_entry builds the new text for that number, and edit_door_menu does
 * the work on real files in a test directory, with the backups made before the menu changes. The
 * tests of the whole step start from a MenuStep and expect a failure to leave the menu as it
 * stood.
 */
#include "install/door_menu.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "files/system_calls.h"
#include "support/test_platform.h"

namespace torva {
namespace {

using testing::crlf;
using testing::file_exists;
using testing::read_file;
using testing::TestPlatform;
using testing::write_file;

// Has to agree with the violator_level of 20 that MenuStep sets: edit_door_menu makes its entry
// from the session, while the expected menus use this text.
const std::string kEntry = "TORVA Fix Security,SEC=20";
// Fills the lines between the old end of a menu and the entry, and takes the place of a TORVA
// entry that is freed.
const std::string kFiller = "Door,SEC=9999";

std::string menu_of(int lines) {
  std::string menu;
  for (int i = 1; i <= lines; ++i) menu += "Door " + std::to_string(i) + ",SEC=10\r\n";
  return menu;
}

TEST(DoorMenu, LettersTakeTheirPlaceInTheAlphabetWithoutGAndQ) {
  EXPECT_EQ(menu_position('A'), 1);
  EXPECT_EQ(menu_position('F'), 6);
  EXPECT_EQ(menu_position('H'), 7);
  EXPECT_EQ(menu_position('P'), 15);
  EXPECT_EQ(menu_position('R'), 16);
  EXPECT_EQ(menu_position('Z'), 24);
  EXPECT_EQ(menu_position('G'), 0);
  EXPECT_EQ(menu_position('Q'), 0);
}

TEST(DoorMenu, TheEntryLandsOnTheLetterLineWhateverTheMenuLength) {
  struct Case {
    const char* name;
    std::string before;
    char letter;
    std::string after;
  };
  const std::string five = menu_of(5);
  const Case cases[] = {
      {"B on five lines", five, 'B',
       crlf({"Door 1,SEC=10", kEntry, "Door 3,SEC=10", "Door 4,SEC=10", "Door 5,SEC=10"})},
      {"E on five lines (the last)", five, 'E',
       crlf({"Door 1,SEC=10", "Door 2,SEC=10", "Door 3,SEC=10", "Door 4,SEC=10", kEntry})},
      {"F on five lines (one past)", five, 'F', five + crlf({kEntry})},
      {"E on three lines (two past)", menu_of(3), 'E', menu_of(3) + crlf({kFiller, kEntry})},
      {"D on two lines", menu_of(2), 'D', menu_of(2) + crlf({kFiller, kEntry})},
      {"H on two lines", menu_of(2), 'H', menu_of(2) + crlf({kFiller, kFiller, kFiller, kFiller, kEntry})},
      {"A on no menu", "", 'A', crlf({kEntry})},
      {"C on no menu", "", 'C', crlf({kFiller, kFiller, kEntry})},
      {"E on five lines, the last unended", "A\r\nB\r\nC\r\nD\r\nE", 'E', crlf({"A", "B", "C", "D", kEntry})},
      {"D on five lines, the last unended", "A\r\nB\r\nC\r\nD\r\nE", 'D', crlf({"A", "B", "C", kEntry, "E"})},
      {"F on five lines, the last unended", "A\r\nB\r\nC\r\nD\r\nE", 'F', crlf({"A", "B", "C", "D", "E", kEntry})},
      {"H on five lines, the last unended", "A\r\nB\r\nC\r\nD\r\nE", 'H',
       crlf({"A", "B", "C", "D", "E", kFiller, kEntry})},
      {"LF line ends and a Ctrl-Z", "A\nB\n\x1A", 'C', "A\nB\n" + kEntry + "\n"},
      {"filled before the Ctrl-Z, where a DOS reader stops", "A\nB\n\x1A", 'D',
       "A\nB\n" + kFiller + "\n" + kEntry + "\n"},
      {"LF line ends, filled", "A\nB", 'D', "A\nB\n" + kFiller + "\n" + kEntry + "\n"},
      {"mixed line ends are kept, the entry's with it", "A\r\nB\rC\nD\r\nE\r\n", 'C',
       "A\r\nB\r" + kEntry + "\nD\r\nE\r\n"},
      {"empty lines of the menu stay", "A\r\n\r\nC\r\n", 'E', crlf({"A", "", "C", kFiller, kEntry})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(joined(door_menu_with_entry(c.before, menu_position(c.letter), kEntry)), c.after) << c.name;
  }
}

// The session is built from tp.platform, and members are initialised in the order they are
// declared, so tp has to stay above session.
struct MenuStep {
  TestPlatform tp;
  InstallSession session{tp.platform};
  explicit MenuStep(char letter) {
    session.door_letter = letter;
    session.config_text.violator_level = "20";
    // A colour set beforehand lets the tests see that the step puts it back after its own
    // messages.
    tp.platform.console.set_colour(15);
  }
};

TEST(DoorMenu, EditKeepsABackupRemovesTheScratchFileAndSaysSoFromRowFifteen) {
  for (int lines : {2, 5, 6, 7, 9}) {
    MenuStep step('F');
    TestPlatform& tp = step.tp;
    const std::string old = menu_of(lines);
    // The menu stands here under a lower-case name and is found and rewritten under that same
    // name, while its backup gets the upper-case one.
    write_file(tp.dir / "sfdoor.mnu", old);
    write_file(tp.dir / "install$.tmp", "scratch from an earlier run\r\n");
    edit_door_menu(step.session);

    EXPECT_EQ(read_file(tp.dir / "sfdoor.mnu"), joined(door_menu_with_entry(old, 6, kEntry))) << lines;
    EXPECT_EQ(read_file(tp.dir / "SFDOOR.BAK"), old) << lines;
    EXPECT_FALSE(file_exists(tp.dir / "install$.tmp")) << lines;
    const Screen& s = tp.platform.console.screen();
    EXPECT_EQ(s.row_text(15), "SFDOOR.MNU has now been updated correctly") << lines;
    EXPECT_EQ(s.cell(15, 1).fg, 11);
    EXPECT_EQ(s.row_text(16), "");
    // The message takes row 15 and row 16 stays blank, so whatever is printed next starts on row
    // 17.
    EXPECT_EQ(s.row(), 17);
    EXPECT_EQ(s.foreground(), 15);  // the closing texts show in their own colour
    EXPECT_EQ(tp.face.transcript().find("ERROR"), std::string::npos) << lines;
    EXPECT_TRUE(step.session.trap.armed());
  }
}

TEST(DoorMenu, TorvasEntryOnALetterWhoseSectionRunsNoTorvaIsFreed) {
  // A move from C to D whose menu step failed left TORVA's entry on line 3;
  // TORVA under another configuration at E keeps its entry.
  MenuStep step('D');
  TestPlatform& tp = step.tp;
  write_file(tp.dir / "SF.BAT", crlf({":DOOR_C", "GOTO END", ":DOOR_D", "TORVA TRV.CFG /D", "GOTO END", ":DOOR_E",
                                      "TORVA NODE2.CFG /D", "GOTO END"}));
  const std::string old = crlf({"A,SEC=10", "B,SEC=10", kEntry, kEntry, kEntry});
  write_file(tp.dir / "SFDOOR.MNU", old);
  edit_door_menu(step.session);
  EXPECT_EQ(read_file(tp.dir / "SFDOOR.MNU"), crlf({"A,SEC=10", "B,SEC=10", kFiller, kEntry, kEntry}));
  EXPECT_EQ(read_file(tp.dir / "SFDOOR.BAK"), old);
  EXPECT_EQ(tp.face.transcript(),
            "SFDOOR.MNU line 3: TORVA's entry for door C, which SF.BAT does not run, is a\nfree door again\n"
            "SFDOOR.MNU has now been updated correctly\n\n");
}

TEST(DoorMenu, AMissingMenuIsCreatedWithoutABackup) {
  MenuStep step('A');
  edit_door_menu(step.session);
  EXPECT_EQ(read_file(step.tp.dir / "SFDOOR.MNU"), crlf({kEntry}));
  EXPECT_FALSE(file_exists(step.tp.dir / "SFDOOR.BAK"));
  EXPECT_EQ(step.tp.platform.console.screen().row_text(15), "SFDOOR.MNU has now been updated correctly");
}

TEST(DoorMenu, AMenuThatCannotBeReadOrWrittenShowsTheErrorAndStaysAsItWas) {
  {  // cannot be read: a directory stands in its place
    MenuStep step('B');
    std::filesystem::create_directory(step.tp.dir / "SFDOOR.MNU");
    edit_door_menu(step.session);
    EXPECT_EQ(step.tp.platform.console.screen().row_text(15), "ERROR:  75");
    EXPECT_EQ(step.tp.face.transcript(), "ERROR:  75 \n");
    EXPECT_TRUE(std::filesystem::is_directory(step.tp.dir / "SFDOOR.MNU"));
    EXPECT_TRUE(step.session.trap.armed());
  }
  {  // cannot be backed up: the menu is not touched
    MenuStep step('B');
    write_file(step.tp.dir / "SFDOOR.MNU", menu_of(5));
    // A directory at the backup's name cannot be replaced by a file, so the backup fails while the
    // menu is still unchanged.
    std::filesystem::create_directory(step.tp.dir / "SFDOOR.BAK");
    edit_door_menu(step.session);
    EXPECT_EQ(read_file(step.tp.dir / "SFDOOR.MNU"), menu_of(5));
    // A failed step may leave no file with .torva-new- in its name beside the menu. The whole
    // directory is searched for that part of the name, so the test does not depend on the rest of
    // it.
    for (const auto& entry : std::filesystem::directory_iterator(step.tp.dir.path())) {
      EXPECT_EQ(entry.path().filename().string().find(".torva-new-"), std::string::npos) << "the new menu is dropped";
    }
    EXPECT_EQ(step.tp.face.transcript(), "ERROR:  75 \n");
    EXPECT_EQ(step.tp.platform.console.screen().foreground(), 15);
  }
}

// The menu is not changed without its backups, and they are readable by
// no more users than the menu itself.
TEST(DoorMenu, TheMenuChangesOnlyOnceItsBackupsAreMadeNoWiderThanIt) {
  const std::string old = crlf({"A,SEC=10"});
  {
    MenuStep step('B');
    write_file(step.tp.dir / "SFDOOR.MNU", old);
    sys::FaultScope faults;
    // The fault stays armed, so a second try at writing SFDOOR.ORG would fail as well. ENOSPC
    // comes back as error 61 in the session's list of things not done, and SFDOOR.BAK is not made
    // either.
    sys::arm(sys::Fault(sys::Call::write, ENOSPC).on("SFDOOR.ORG").stays());
    edit_door_menu(step.session);
    EXPECT_EQ(read_file(step.tp.dir / "SFDOOR.MNU"), old);
    EXPECT_FALSE(file_exists(step.tp.dir / "SFDOOR.BAK"));
    EXPECT_EQ(
        step.session.not_done,
        std::vector<std::string>{
            "the door's entry in SFDOOR.MNU, left as it was as its backup SFDOOR.ORG could not be made (error 61)"});
    EXPECT_TRUE(step.session.edited.empty());
  }
  // In the first round a backup may be a hard link, which shares the menu's inode and with it the
  // mode 0600. The second round refuses links with EXDEV, so the bytes have to be copied and the
  // copy must be given that mode itself.
  for (bool link_refused : {false, true}) {
    MenuStep step('B');
    write_file(step.tp.dir / "SFDOOR.MNU", old);
    chmod((step.tp.dir / "SFDOOR.MNU").c_str(), 0600);
    sys::FaultScope faults;
    if (link_refused) sys::arm(sys::Fault(sys::Call::link, EXDEV).stays());
    edit_door_menu(step.session);
    for (const char* backup : {"SFDOOR.ORG", "SFDOOR.BAK"}) {
      struct stat info {};
      ASSERT_EQ(stat((step.tp.dir / backup).c_str(), &info), 0) << backup;
      // The mask takes the file type bits out of st_mode and leaves the permissions to compare.
      EXPECT_EQ(info.st_mode & 07777, 0600u) << backup << (link_refused ? ", copied" : "");
      EXPECT_EQ(read_file(step.tp.dir / backup), old) << backup;
    }
  }
}

}  // namespace
}  // namespace torva
