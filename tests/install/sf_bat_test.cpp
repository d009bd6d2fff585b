/*
 * Tests the choice of a door letter and the edit that puts TORVA's lines into SF.BAT, partly on
 * plain strings and partly through a session in a temporary board folder. ask_door_letter leaves
 * the letter and the replace flag in the session, and insert_door_in_sf_bat takes the letter from
 * there, so tests of the edit alone set it themselves. The edit makes SFBAT.ORG, then SFBAT.BAK,
 * and only then renames the new SF.BAT into place. Faults armed inside a FaultScope refuse a
 * system call or change the file in the middle of one, after which the bytes, names and modes left
 * behind are checked.
 */
#include "install/sf_bat.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>

#include "base/error.h"
#include "files/system_calls.h"
#include "support/test_platform.h"

namespace torva {
namespace {

using testing::crlf;
using testing::file_exists;
using testing::read_file;
using testing::TestPlatform;
using testing::write_file;

// The tests expect this line and the remark below byte for byte, in this order, right under the
// label.
const std::string kDoor = "TORVA TRV.CFG /D";
const std::string kRem = "REM Please Refer to TORVA.DOC if you come across any problems";

// The edited SF.BAT as bytes.
std::optional<std::string> with_door(std::string_view sf_bat, char letter, bool replace = false) {
  // The edit gives its result in pieces, which may refer to the caller's bytes, so they are joined
  // into a string of its own here. No value means that no label was found for the letter.
  std::optional<HostPieces> pieces = sf_bat_with_door(sf_bat, letter, replace);
  return pieces ? std::optional(joined(*pieces)) : std::nullopt;
}

const std::string kPrompt =
    "What Door do you wish to have TORVA set up as. (This door must not\n"
    "already exist (valid options, A-Z, not include 'Q' and 'G'))\n"
    "[[[ DO NOT PRESS ANY OTHER KEY BESIDES A to Z or it will not work ]]]\n";

TEST(DoorLetter, TakesOnlyLettersSfBatHasAndIgnoresEveryOtherKey) {
  TestPlatform tp;
  // G and Q have labels here, so their refusal further down comes from the letter itself and not
  // from a missing label.
  write_file(tp.dir / "SF.BAT", crlf({":DOOR_G", ":DOOR_Q", ":DOOR_B", "GOTO END", ":DOOR_Z", ":END"}));
  InstallSession session(tp.platform);
  // A has no label, G and Q are no door letters; digits, Enter, F1 and Alt+B
  // are no letters at all.
  for (const char* key : {"a", "A", "Q", "G", "q", "g", "1", "\r", " ", "[", "@"}) tp.face.key(key);
  tp.face.key(scan_key(59));  // F1
  tp.face.key(scan_key(48));  // Alt+B
  tp.face.idle(3);
  // No Enter is needed. The b is taken as 'B' and ends the first question; the z must stay unread
  // for the second call below.
  tp.face.type("bz");
  ask_door_letter(session);
  EXPECT_EQ(session.door_letter, 'B');
  EXPECT_FALSE(session.replace_door);
  // The key is not echoed; each one ignored is answered with a line.
  std::string ignored = "A: SF.BAT has no :DOOR_A label\n";
  // Doubled because both "a" and "A" were pressed, and each is answered with the upper-case
  // letter.
  ignored += ignored;
  // Eleven keys get this answer: Q, G, q, g, 1, Enter, the blank, "[" and "@", then F1 and Alt+B.
  // "@" and "[" are the characters just before A and just after Z, where a range check would be
  // off by one.
  for (int i = 0; i < 11; ++i) ignored += "That key is no door letter; press one of the letters above\n";
  EXPECT_EQ(tp.face.transcript(), kPrompt + "Free door letters in SF.BAT: B Z\n" + ignored);
  EXPECT_EQ(tp.platform.console.screen().cell(1, 1).fg, 15);
  ask_door_letter(session);
  EXPECT_EQ(session.door_letter, 'Z');
}

TEST(DoorLetter, ALetterInUseIsShownAndAskedAboutOnce) {
  struct Case {
    const char* name;
    const char* keys;
    // The session's door_letter and replace_door are expected to hold this and the next value once
    // a letter is settled.
    char letter;
    bool replace;
    // Text that must appear in the transcript; an empty one means that the letter is taken without
    // a question.
    const char* shown;
  };
  // A letter is taken at a single key, while the yes or no ends with Enter. So "ANo\nC" is the
  // letter A, the answer "No", and then C as the next choice, with nothing to replace.
  const Case cases[] = {
      {"yes takes it over", "Ay\n", 'A', true,
       "Door A is used by another door:\n  SF.BAT: GAME.EXE\n  SFDOOR.MNU line 1: Adventure Game,SEC=10\n"
       "Replace it with TORVA? [y/n] y\n"},
      {"yes in any case too", "AyEs\n", 'A', true, "[y/n] yEs\n"},
      {"no asks for another letter", "ANo\nC", 'C', false, "[y/n] No\nThen choose another letter.\n"},
      {"anything else asks again", "Ax\n\nn\nC", 'C', false,
       "[y/n] x\nPlease answer y or n.\nReplace it with TORVA? [y/n] \nPlease answer y or n.\n"
       "Replace it with TORVA? [y/n] n\nThen choose another letter.\n"},
      {"a menu line alone is use", "By\n", 'B', true,
       "Door B is used by another door:\n  SFDOOR.MNU line 2: Chat,SEC=10\n"},
      {"a free letter is not asked about", "C", 'C', false, ""},
      {"nor TORVA's own", "D", 'D', false, ""},
  };
  for (const Case& c : cases) {
    TestPlatform tp;
    // A runs a program and is taken. B has nothing but its jump and C only an ECHO, so neither is
    // in use by its section. D holds TORVA's own line and is listed apart from both the free and
    // the taken letters.
    write_file(tp.dir / "SF.BAT",
               crlf({":DOOR_A", "CD DOORS", "GAME.EXE", "CD ..", "GOTO START", ":DOOR_B", "GOTO START", ":DOOR_C",
                     "ECHO closed", "GOTO START", ":DOOR_D", kDoor, kRem, "GOTO START"}));
    write_file(tp.dir / "SFDOOR.MNU",
               crlf({"Adventure Game,SEC=10", "Chat,SEC=10", "Door,SEC=9999", "TORVA Fix Security,SEC=5"}));
    InstallSession session(tp.platform);
    tp.face.type(c.keys);
    ask_door_letter(session);
    EXPECT_EQ(session.door_letter, c.letter) << c.name;
    EXPECT_EQ(session.replace_door, c.replace) << c.name;
    const std::string shown = tp.face.transcript();
    EXPECT_NE(shown.find(kPrompt + "Free door letters in SF.BAT: C; taken: A B\nD: TORVA's door now\n"),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find(c.shown), std::string::npos) << c.name << "\n" << shown;
    // An empty text is found in any transcript, so the check above proves nothing for letters
    // taken without a question; this one does.
    if (!*c.shown) {
      EXPECT_EQ(shown.find("used by another door"), std::string::npos) << shown;
    }
  }
}

// The door-letter step reads each section through every IF of its lines:
// 80,000 of them on one line show the line cut short, as any long line is.
TEST(DoorLetter, ASectionLineOfEightyThousandIfsIsShownAsAnotherDoorsLine) {
  TestPlatform tp;
  std::string ifs;
  // Each round adds 16 characters, so 1,280,000 of them stand before GAME.EXE. Code that called
  // itself once for each IF could run out of stack here.
  for (int i = 0; i < 80000; ++i) ifs += "IF EXIST SF.BAT ";
  write_file(tp.dir / "SF.BAT", crlf({":DOOR_A", ifs + "GAME.EXE", "GOTO END", ":DOOR_B", "GOTO END", ":END"}));
  InstallSession session(tp.platform);
  tp.face.type("An\nB");
  ask_door_letter(session);
  EXPECT_EQ(session.door_letter, 'B');
  const std::string shown = tp.face.transcript();
  EXPECT_NE(shown.find("Free door letters in SF.BAT: B; taken: A\n"), std::string::npos) << shown.substr(0, 400);
  // The cut keeps 67 characters and adds three dots, 70 in all: four whole rounds of 16 make 64,
  // and "IF " of the fifth makes up the rest.
  EXPECT_NE(shown.find("Door A is used by another door:\n  SF.BAT: " + ifs.substr(0, 67) + "...\n"), std::string::npos)
      << shown.substr(0, 400);
}

// The label must be the first word on its line and match whole: a jump to it, a remark naming it,
// or :DOOR_END for the letter E is passed over. Letter case and blanks before it do not matter,
// and the label line itself is kept as written.
TEST(SfBat, PutsTheDoorLinesRightUnderTheFirstLineHoldingTheLabel) {
  struct Case {
    const char* name;
    char letter;
    std::string before;
    std::string after;
  };
  // New lines take the first line end found in the file. "A\r:DOOR_B\n\nEND" therefore gets the
  // door line with a lone CR, but the remark after it ends in CR LF: a lone CR would join the LF
  // of the empty line behind it into one line end, and the empty line would be lost.
  const Case cases[] = {
      {"label in the middle", 'B', crlf({"@ECHO OFF", ":DOOR_A", "CALL A.BAT", ":DOOR_B", "GOTO END", ":END"}),
       crlf({"@ECHO OFF", ":DOOR_A", "CALL A.BAT", ":DOOR_B", kDoor, kRem, "GOTO END", ":END"})},
      {"label line last", 'C', crlf({"@ECHO OFF", ":DOOR_C"}), crlf({"@ECHO OFF", ":DOOR_C", kDoor, kRem})},
      {"label line last, unended", 'C', "@ECHO OFF\r\n:DOOR_C", crlf({"@ECHO OFF", ":DOOR_C", kDoor, kRem})},
      {"a jump to the label is no label", 'B', crlf({"IF %1==B GOTO :DOOR_B", ":DOOR_B", "GOTO END"}),
       crlf({"IF %1==B GOTO :DOOR_B", ":DOOR_B", kDoor, kRem, "GOTO END"})},
      {"a remark naming the label is no label", 'C',
       crlf({"REM :DOOR_C was the old trading game", ":DOOR_C", "GOTO S"}),
       crlf({"REM :DOOR_C was the old trading game", ":DOOR_C", kDoor, kRem, "GOTO S"})},
      {"a longer label is another label", 'E', crlf({":DOOR_END", "GOTO S", ":DOOR_E", "GOTO S"}),
       crlf({":DOOR_END", "GOTO S", ":DOOR_E", kDoor, kRem, "GOTO S"})},
      {"a label twice: the first, where the host jumps", 'C', crlf({":DOOR_C", "GOTO S", ":DOOR_C", "GOTO S"}),
       crlf({":DOOR_C", kDoor, kRem, "GOTO S", ":DOOR_C", "GOTO S"})},
      {"any letter case, blanks before", 'B', crlf({"  :door_b", "GOTO END"}),
       crlf({"  :door_b", kDoor, kRem, "GOTO END"})},
      {"an old door line after the label goes", 'B', crlf({":DOOR_B", kDoor, "GOTO END"}),
       crlf({":DOOR_B", kDoor, kRem, "GOTO END"})},
      {"an old remark after the label goes", 'B', crlf({":DOOR_B", kRem, "GOTO END"}),
       crlf({":DOOR_B", kDoor, kRem, "GOTO END"})},
      {"the end mark stays", 'B', crlf({":DOOR_B", "GOTO END"}) + "\x1A",
       crlf({":DOOR_B", kDoor, kRem, "GOTO END"}) + "\x1A"},
      {"the text ends at the first Ctrl-Z, and the bytes after it stay", 'B', ":DOOR_B\r\nEND\x1A\x1A:DOOR_B\r\n",
       crlf({":DOOR_B", kDoor, kRem}) + "END\x1A\x1A:DOOR_B\r\n"},
      {"padding after the last line", 'B', ":DOOR_B\x1A\x1A\x1A\x1A",
       crlf({":DOOR_B", kDoor, kRem}) + "\x1A\x1A\x1A\x1A"},
      {"new lines follow the file's own line ends", 'B', "A\n:DOOR_B\nGOTO END\nEND",
       "A\n:DOOR_B\n" + kDoor + "\n" + kRem + "\nGOTO END\nEND"},
      {"an unended label in an LF file", 'B', "A\n:DOOR_B", "A\n:DOOR_B\n" + kDoor + "\n" + kRem + "\n"},
      {"a lone CR does not join the LF of an empty line after it", 'B', "A\r:DOOR_B\n\nEND",
       "A\r:DOOR_B\n" + kDoor + "\r" + kRem + "\r\n\nEND"},
      {"mixed line ends, and a label of no door letter before", 'B', "REM :DOOR_G\rA\n:DOOR_B\r\nGOTO END",
       "REM :DOOR_G\rA\n:DOOR_B\r\n" + kDoor + "\r" + kRem + "\rGOTO END"},
  };
  for (const Case& c : cases) {
    // A label line without an end is given one before the door line follows: an LF in an LF file,
    // and CR LF where the file has no line end at all. That is how ":DOOR_B" with four Ctrl-Z
    // bytes becomes three whole lines and then the same four bytes.
    std::optional<std::string> after = with_door(c.before, c.letter);
    ASSERT_TRUE(after) << c.name;
    EXPECT_EQ(*after, c.after) << c.name;
  }
}

TEST(SfBat, ReplacingAnotherDoorDropsItsSectionUpToItsJump) {
  const std::string before = crlf({":DOOR_A", "CD DOORS", "GAME.EXE", "CD ..", "GOTO START", "REM after", ":DOOR_B",
                                   "CHAT", ":END"});
  // The three lines between the label and the jump go. The jump stays, since without it the batch
  // file would run on from TORVA's lines into "REM after" and door B; what stands behind the jump
  // is not part of the section and stays too.
  EXPECT_EQ(*with_door(before, 'A', true),
            crlf({":DOOR_A", kDoor, kRem, "GOTO START", "REM after", ":DOOR_B", "CHAT", ":END"}));
  // A section without a jump ends at the next label.
  EXPECT_EQ(*with_door(before, 'B', true), crlf({":DOOR_A", "CD DOORS", "GAME.EXE", "CD ..", "GOTO START", "REM after",
                                                 ":DOOR_B", kDoor, kRem, ":END"}));
  // A label written with blanks before it is a label all the same: door B
  // and what follows it stay.
  EXPECT_EQ(*with_door(crlf({":DOOR_A", "GAME.EXE", "  :DOOR_B", "CHAT", "GOTO START", ":END"}), 'A', true),
            crlf({":DOOR_A", kDoor, kRem, "  :DOOR_B", "CHAT", "GOTO START", ":END"}));
  // Not replacing keeps the old lines.
  EXPECT_EQ(*with_door(before, 'B'), crlf({":DOOR_A", "CD DOORS", "GAME.EXE", "CD ..", "GOTO START", "REM after",
                                           ":DOOR_B", kDoor, kRem, "CHAT", ":END"}));
}

TEST(SfBat, ASecondRunLeavesOneDoorLineAndAddsASecondRemark) {
  std::string once = *with_door(crlf({":DOOR_B", "GOTO END", ":END"}), 'B');
  // Only the one line right under the label is dropped when it is the installer's. In the second
  // run that is the door line, so the first remark stays, and the new door line and remark go in
  // above it.
  EXPECT_EQ(*with_door(once, 'B'), crlf({":DOOR_B", kDoor, kRem, kRem, "GOTO END", ":END"}));
}

// A door line the sysop wrote in another form is the section's door line:
// a second one would run the door twice at each pick of the letter.
TEST(SfBat, ADoorLineOfTheSysopsOwnFormIsLeftAloneAndNoSecondIsAdded) {
  // The last form names another configuration file and counts all the same: what makes it a door
  // line is the program's name with /D, not which file it is given.
  for (const char* own : {"torva trv.cfg /d", "TORVA.EXE TRV.CFG /D", "@TORVA TRV.CFG /D",
                          "@c:\\doors\\torva.exe trv.cfg /d", "  torva   TRV.CFG   /d", "TORVA OTHER.CFG /D"}) {
    const std::string sf_bat = crlf({"@ECHO OFF", ":DOOR_D", "CD DOORS", own, "GOTO END", ":END"});
    // The line comes back as it was written, with its "@" and its blanks, so that a message can
    // quote it.
    EXPECT_EQ(own_door_line(sf_bat, 'D'), std::optional<std::string_view>(own)) << own;
    // Nothing at all is added in this case, not even the remark, so the result equals the input
    // byte for byte.
    EXPECT_EQ(*with_door(sf_bat, 'D'), sf_bat) << own;
    // Replacing the section's body, the line goes with it.
    EXPECT_EQ(*with_door(sf_bat, 'D', true), crlf({"@ECHO OFF", ":DOOR_D", kDoor, kRem, "GOTO END", ":END"})) << own;
  }
  // Ones the host never runs under the letter are no door line: after the
  // section's jump, in another section, a log-on line without /D.
  for (const std::string& sf_bat :
       {crlf({":DOOR_D", "GOTO END", "torva trv.cfg /d", ":END"}), crlf({":DOOR_B", "torva trv.cfg /d", ":DOOR_D"}),
        crlf({":DOOR_D", "torva trv.cfg", "GOTO END"})}) {
    EXPECT_FALSE(own_door_line(sf_bat, 'D')) << sf_bat;
    // Since none of these lines runs the door under D, the edit must go ahead and put its own in.
    EXPECT_NE(*with_door(sf_bat, 'D'), sf_bat) << sf_bat;
  }
  // The installer's own line right after the label is no line of the
  // sysop's; a second line after it is, and the section stays as it is
  // (torva check names it).
  EXPECT_FALSE(own_door_line(crlf({":DOOR_D", kDoor, kRem, "GOTO END"}), 'D'));
  // The search passes over the installer's own line under the label and goes on to the sysop's
  // behind it. Finding that one stops the edit before the line under the label is dropped or a
  // remark added.
  const std::string twice = crlf({":DOOR_D", kDoor, kRem, "torva trv.cfg /d", "GOTO END"});
  EXPECT_EQ(own_door_line(twice, 'D'), std::optional<std::string_view>("torva trv.cfg /d"));
  EXPECT_EQ(*with_door(twice, 'D'), twice);
}

TEST(SfBat, ASectionThatRunsTheDoorAlreadyIsNotWrittenUnlessTheDoorMoves) {
  const std::string old = crlf({":DOOR_B", "GOTO END", ":DOOR_D", "@torva.exe trv.cfg /d", "GOTO END", ":END"});
  struct Case {
    const char* name;
    char letter;
    // Letters the door is moving away from, whose door lines the edit takes out; empty when the
    // letter stays the same.
    std::vector<char> old_doors;
    std::string after;
  };
  // In the move, the sysop's own line under D goes although it is not in the installer's form, so
  // the door ends up under B alone. The label and the jump of D stay, which leaves D as a bare
  // section.
  const Case cases[] = {
      {"the same letter: untouched, no backup", 'D', {}, old},
      {"moved from D to B", 'B', {'D'}, crlf({":DOOR_B", kDoor, kRem, "GOTO END", ":DOOR_D", "GOTO END", ":END"})},
  };
  for (const Case& c : cases) {
    TestPlatform tp;
    write_file(tp.dir / "SF.BAT", old);
    InstallSession session(tp.platform);
    session.door_letter = c.letter;
    session.old_doors = c.old_doors;
    insert_door_in_sf_bat(session);
    EXPECT_EQ(read_file(tp.dir / "SF.BAT"), c.after) << c.name;
    // A backup is made only when SF.BAT is about to be rewritten, so the untouched case must leave
    // none.
    EXPECT_EQ(file_exists(tp.dir / "SFBAT.BAK"), !c.old_doors.empty()) << c.name;
    const bool kept = c.old_doors.empty();
    const std::string shown = tp.face.transcript();
    EXPECT_EQ(shown.find("SF.BAT runs the door under :DOOR_D already with \"@torva.exe trv.cfg /d\"") !=
                  std::string::npos,
              kept)
        << shown;
    EXPECT_EQ(shown.find("Making backup") == std::string::npos, kept) << shown;
    // session.edited lists the files really changed; an SF.BAT that was left alone must not be in
    // it.
    EXPECT_EQ(session.edited, kept ? std::vector<std::string>{} : std::vector<std::string>{"SF.BAT"}) << c.name;
  }
}

TEST(SfBat, NoLabelWhereTheHostWouldNotJump) {
  // The second text has the name behind REM, GOTO and ECHO and as part of a longer label. The
  // third has a real label, but only after the first Ctrl-Z, where the text of a batch file has
  // ended.
  const std::string cases[] = {"", crlf({"REM :DOOR_B", "GOTO DOOR_B", ":DOOR_BB", "ECHO :DOOR_B"}),
                               crlf({":DOOR_A"}) + "\x1A:DOOR_B\r\n"};
  for (const std::string& sf_bat : cases) EXPECT_FALSE(with_door(sf_bat, 'B')) << sf_bat;
}

TEST(SfBat, RewritesSfBatAndKeepsTheOldOneAsSfbatBak) {
  TestPlatform tp;
  // The file is found under its lower-case name and keeps that name, while the backup is written
  // in upper case. The Ctrl-Z at the end must come through in both.
  const std::string old = crlf({"@ECHO OFF", ":DOOR_B", "GOTO END", ":END"}) + "\x1A";
  write_file(tp.dir / "sf.bat", old);
  // A file of this name already in the folder must not stop the edit, and it is gone afterwards.
  write_file(tp.dir / "install$.tmp", "left from before");
  InstallSession session(tp.platform);
  session.door_letter = 'B';
  insert_door_in_sf_bat(session);
  EXPECT_EQ(read_file(tp.dir / "sf.bat"), crlf({"@ECHO OFF", ":DOOR_B", kDoor, kRem, "GOTO END", ":END"}) + "\x1A");
  EXPECT_EQ(read_file(tp.dir / "SFBAT.BAK"), old);
  EXPECT_FALSE(file_exists(tp.dir / "install$.tmp"));
  EXPECT_EQ(tp.face.transcript(),
            "Making backup of current SF.BAT. Backup will be saved as SFBAT.BAK\n"
            "All Done updating SF.BAT, now updating SFDOOR.MNU, SFDOOR.BAK will be\n"
            "created in case you do not like what TORVA does to it\n");
}

// Where SFBAT.BAK can be the old SF.BAT itself (its bytes are on the disk
// already), it is; wherever that would not be the same as a copy, it is one.
TEST(SfBat, TheBackupIsTheOldFileItselfWhereItCanBeAndACopyElsewhere) {
  namespace fs = std::filesystem;
  const std::string old = crlf({":DOOR_B", "GOTO END"});
  const std::string edited = crlf({":DOOR_B", kDoor, kRem, "GOTO END"});
  // Two names of one file share an inode number, which tells a second name from a copy with the
  // same bytes. lstat looks at a symbolic link itself, and 0 stands for a missing file.
  auto inode = [](const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
  };
  struct Case {
    const char* name;
    // The first two set up the case: SF.BAT is a symbolic link, or the call to link() fails. The
    // third is the expected result, SFBAT.BAK having the inode of the old SF.BAT.
    bool sf_bat_linked, link_refused, linked;
  };
  const Case cases[] = {
      {"a plain SF.BAT", false, false, true},
      {"SF.BAT a link to a file elsewhere", true, false, false},
      {"the file system refuses the link", false, true, false},
  };
  for (const Case& c : cases) {
    TestPlatform tp;
    std::string real = tp.dir / "SF.BAT";
    if (c.sf_bat_linked) {
      fs::create_directory(tp.dir / "shared");
      real = tp.dir / "shared/SF.BAT";
      fs::create_symlink(real, tp.dir / "SF.BAT");
    }
    write_file(real, old);
    // Taken before the edit, because the rename puts a new file with another inode under SF.BAT's
    // name, while the old inode can live on only as the backup.
    const ino_t old_inode = inode(real);
    InstallSession session(tp.platform);
    session.door_letter = 'B';
    sys::FaultScope faults;
    // EXDEV is what link() returns when the two names would lie on different file systems.
    if (c.link_refused) sys::arm(sys::Fault(sys::Call::link, EXDEV));
    insert_door_in_sf_bat(session);
    // The edit goes to the file the link points to, and the link stays a link. Replacing the link
    // itself would cut the board off from the shared file.
    EXPECT_EQ(read_file(real), edited) << c.name;
    EXPECT_EQ(fs::is_symlink(tp.dir / "SF.BAT"), c.sf_bat_linked) << c.name;
    EXPECT_EQ(read_file(tp.dir / "SFBAT.BAK"), old) << c.name;
    // On Linux link() does not follow a symbolic link, so a second name made from one would be
    // another link, leading to the edited text. That is why the backup of a linked SF.BAT has to
    // be a copy.
    EXPECT_FALSE(fs::is_symlink(tp.dir / "SFBAT.BAK")) << c.name;
    EXPECT_EQ(inode(tp.dir / "SFBAT.BAK") == old_inode, c.linked) << c.name;
    // The backups are in place, their folder flushed, before SF.BAT is replaced.
    std::vector<std::string> seen;
    // Only renames and flushes of a folder are noted, in the order they were made, a rename under
    // the name it gives the file. SFBAT.BAK arrives by a rename in all three cases, linked or
    // copied.
    for (const sys::CallMade& made : sys::calls_seen()) {
      if (made.call == sys::Call::rename) seen.push_back(fs::path(made.path).filename());
      if (made.call == sys::Call::flush && fs::is_directory(made.path)) seen.push_back("folder");
    }
    const std::string real_name = fs::path(real).filename();
    EXPECT_EQ(seen, (std::vector<std::string>{"SFBAT.ORG", "folder", "SFBAT.BAK", "folder", real_name, "folder"}))
        << c.name;
    EXPECT_EQ(read_file(tp.dir / "SFBAT.ORG"), old) << c.name;
  }
}

// The new SF.BAT is written from pieces of the old one, which a long file
// lends in place: a change another program makes meanwhile must not end up
// mixed into it, nor be overwritten by an edit of what was there before,
// at whatever moment up to the rename it comes (a long file's flush is the
// longest of them).
TEST(SfBat, AFileChangedWhileItIsEditedIsLeftAsTheOtherProgramLeftIt) {
  struct Moment {
    const char* name;
    sys::Call call;
    // The name of the file whose call sets off the other program's change.
    const char* on;
  };
  const Moment moments[] = {
      {"while the new file is written", sys::Call::write, ".sf.bat.torva-new"},
      {"while the new file is flushed", sys::Call::flush, ".sf.bat.torva-new"},
      {"while the backup is made", sys::Call::link, "SFBAT.BAK"},
  };
  for (const Moment& m : moments) {
    for (bool cut : {false, true}) {                       // written over in place, or cut short
      for (size_t filler : {size_t{0}, size_t{300000}}) {  // a copy, and a file long enough to be mapped
        const std::string what = std::string(m.name) + (cut ? ", cut short, " : ", written over, ") +
                                 std::to_string(filler);
        TestPlatform tp;
        // Without the filler the file is 21 bytes long: 9 for the label line, 10 for the jump and
        // 2 for the last line end.
        const std::string old = crlf({":DOOR_B", "GOTO END"}) + std::string(filler, 'x') + "\r\n";
        write_file(tp.dir / "SF.BAT", old);
        // Written long ago, as a board's SF.BAT is.
        const timespec long_ago[2] = {{1000000000, 0}, {1000000000, 0}};
        // With so old a time on the file, the write below gives it a plainly newer one; the size
        // alone would not show a change that keeps the length.
        ASSERT_EQ(utimensat(AT_FDCWD, (tp.dir / "SF.BAT").c_str(), long_ago, 0), 0);
        std::string theirs = old;
        theirs[1] = 'd';  // ":dOOR_B", written in place over the same bytes
        if (cut) theirs = "";
        InstallSession session(tp.platform);
        session.door_letter = 'B';
        sys::FaultScope faults;
        // The change runs inside the armed call. It writes into the same file without making a new
        // one, so a mapping the installer holds shows the new bytes at once, and a second name
        // made by link() shares them.
        sys::arm(sys::Fault(m.call).on(m.on).running([&] {
          int fd = open((tp.dir / "SF.BAT").c_str(), O_WRONLY);
          ASSERT_EQ(pwrite(fd, theirs.data(), theirs.size(), 0), static_cast<ssize_t>(theirs.size()));
          // Here theirs is empty, so pwrite writes nothing and ftruncate does the cutting.
          // Touching a mapped page that lies wholly beyond the new end would raise SIGBUS, which
          // the long file puts to the test.
          if (cut) {
            ASSERT_EQ(ftruncate(fd, 0), 0);
          }
          close(fd);
        }));
        try {
          insert_door_in_sf_bat(session);
          ADD_FAILURE() << what << ": the installer went on";
        } catch (const ProgramExit& exit) {
          EXPECT_EQ(exit.status, ExitStatus::error_report) << what;
          EXPECT_NE(exit.message.find("SF.BAT changed while the installer was editing it"), std::string::npos)
              << what << ": " << exit.message;
        }
        EXPECT_EQ(read_file(tp.dir / "SF.BAT"), theirs) << what;
        // In the moment of the link the backup is already being made, so whether SFBAT.BAK exists
        // is left open for that case.
        if (m.call != sys::Call::link) {
          EXPECT_FALSE(file_exists(tp.dir / "SFBAT.BAK")) << what;
        }
        // The half-made .sf.bat.torva-new must be gone whatever the moment was.
        for (const auto& entry : std::filesystem::directory_iterator(tp.dir.path())) {
          const std::string left = entry.path().filename();
          // The first backup, kept before the last one is made, holds the file as read.
          if (left == "SFBAT.ORG" && m.call == sys::Call::link) {
            EXPECT_EQ(read_file(tp.dir / "SFBAT.ORG"), old) << what;
            continue;
          }
          EXPECT_TRUE(left == "SF.BAT" || left == "SFBAT.BAK") << what << ": " << left << " left beside it";
        }
      }
    }
  }
}

// Written through, the backup would overwrite SF.BAT itself, or whatever
// file the link points to.
TEST(SfBat, ABackupThatIsALinkIsReplacedByAFileOfItsOwn) {
  for (const char* target : {"SF.BAT", "ELSEWHERE"}) {
    TestPlatform tp;
    const std::string old = crlf({":DOOR_B", "GOTO END"});
    write_file(tp.dir / "SF.BAT", old);
    write_file(tp.dir / "ELSEWHERE", "kept\r\n");
    std::filesystem::create_symlink(target, tp.dir / "SFBAT.BAK");
    InstallSession session(tp.platform);
    session.door_letter = 'B';
    // The new backup takes over the name by a rename, which replaces the link and leaves the file
    // it points to as it was.
    insert_door_in_sf_bat(session);
    EXPECT_EQ(read_file(tp.dir / "SF.BAT"), crlf({":DOOR_B", kDoor, kRem, "GOTO END"})) << target;
    EXPECT_FALSE(std::filesystem::is_symlink(tp.dir / "SFBAT.BAK")) << target;
    EXPECT_EQ(read_file(tp.dir / "SFBAT.BAK"), old) << target;
    EXPECT_EQ(read_file(tp.dir / "ELSEWHERE"), "kept\r\n") << target;
  }
}

TEST(SfBat, AnSfBatThatIsAnotherUsersLinkInASharedFolderIsNamedAsSuch) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a link to another owner";
  TestPlatform tp;
  const std::string old = crlf({":DOOR_B", "GOTO END"});
  write_file(tp.dir / "REAL.BAT", old);
  std::filesystem::create_symlink("REAL.BAT", tp.dir / "SF.BAT");
  // lchown gives away the link itself; chown would follow it and change the owner of REAL.BAT.
  ASSERT_EQ(lchown((tp.dir / "SF.BAT").c_str(), testing::kNobody, testing::kNogroup), 0);
  // Writable by all with the sticky bit set, the mode /tmp usually has.
  ASSERT_EQ(chmod(tp.dir.path().c_str(), 01777), 0);
  InstallSession session(tp.platform);
  session.door_letter = 'B';
  try {
    insert_door_in_sf_bat(session);
    ADD_FAILURE() << "the installer went on";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.message,
              "torva: cannot write SF.BAT: it is a link another user made, in a folder that all "
              "may write to or to a file not theirs, which is not written through; remove the link, "
              "or keep the file in a folder of the board's own; the installation stops here");
  }
  EXPECT_EQ(read_file(tp.dir / "REAL.BAT"), old);
}

TEST(SfBat, AMissingFileOrLabelEndsTheInstallerNamingItAndChangesNothing) {
  struct Case {
    const char* name;
    std::optional<std::string> sf_bat;
    // The message must contain this, the file or the label that was not found.
    const char* wanted;
  };
  const Case cases[] = {
      {"no SF.BAT", std::nullopt, "SF.BAT"},
      {"no label for the letter", crlf({":DOOR_A", ":DOOR_C"}), ":DOOR_B"},
  };
  for (const Case& c : cases) {
    TestPlatform tp;
    if (c.sf_bat) write_file(tp.dir / "SF.BAT", *c.sf_bat);
    InstallSession session(tp.platform);
    session.door_letter = 'B';
    try {
      insert_door_in_sf_bat(session);
      FAIL() << c.name << ": the installer went on";
    } catch (const ProgramExit& exit) {
      EXPECT_EQ(exit.status, ExitStatus::error_report) << c.name;
      EXPECT_NE(exit.message.find(c.wanted), std::string::npos) << exit.message;
      // The message has to stay on one line.
      EXPECT_EQ(exit.message.find('\n'), std::string::npos) << exit.message;
    }
    if (c.sf_bat) {
      EXPECT_EQ(read_file(tp.dir / "SF.BAT"), *c.sf_bat) << c.name;
    }
    // The label is looked for before any backup is made, so a failed search leaves no new file
    // behind.
    EXPECT_FALSE(file_exists(tp.dir / "SFBAT.BAK")) << c.name;
  }
}

// SF.BAT is never changed without its backups: one that cannot be made
// leaves it as it was, ends the installer naming that backup, and leaves
// no half-made file behind.
TEST(SfBat, ABackupThatCannotBeMadeLeavesSfBatAsItWasAndNamesTheBackup) {
  namespace fs = std::filesystem;
  const std::string old = crlf({":DOOR_B", "GOTO END"});
  struct Case {
    const char* name;
    // Called inside the case's FaultScope, once SF.BAT is written and the session is set up.
    std::function<void()> arm;
    // The message must begin with this after "torva: ". The last case stops at the opening
    // bracket, since the reason given there is not compared.
    const char* shown;
    std::vector<std::string> left;  // the folder's files afterwards
  };
  const Case cases[] = {
      {"SFBAT.ORG on a full disk",
       [] { sys::arm(sys::Fault(sys::Call::write, ENOSPC).on("SFBAT.ORG").stays()); },
       "SF.BAT was left as it was, as its backup SFBAT.ORG could not be made (disk full); make room on the disk and "
       "run the command again",
       {"SF.BAT"}},
      {"SFBAT.BAK, a copy, on a full disk",
       [] {
         // The link is refused first because only a copy writes bytes to SFBAT.BAK; with a second
         // name for the old file the full disk would not be met.
         sys::arm(sys::Fault(sys::Call::link, EXDEV));
         sys::arm(sys::Fault(sys::Call::write, ENOSPC).on("SFBAT.BAK").stays());
       },
       "SF.BAT was left as it was, as its backup SFBAT.BAK could not be made (disk full)",
       {"SF.BAT", "SFBAT.ORG"}},
      {"SFBAT.BAK, its name refused",
       [] { sys::arm(sys::Fault(sys::Call::rename, EACCES).on("SFBAT.BAK").stays()); },
       "SF.BAT was left as it was, as its backup SFBAT.BAK could not be made (",
       {"SF.BAT", "SFBAT.ORG"}},
  };
  for (const Case& c : cases) {
    TestPlatform tp;
    write_file(tp.dir / "SF.BAT", old);
    InstallSession session(tp.platform);
    session.door_letter = 'B';
    // The exit is kept outside the scope, so that the checks below read the folder after the scope
    // with its faults has ended.
    std::optional<ProgramExit> ended;
    {
      sys::FaultScope faults;
      c.arm();
      try {
        insert_door_in_sf_bat(session);
      } catch (const ProgramExit& exit) {
        ended = exit;
      }
    }
    ASSERT_TRUE(ended) << c.name;
    EXPECT_EQ(ended->status, ExitStatus::error_report) << c.name;
    EXPECT_EQ(ended->message.find(std::string("torva: ") + c.shown), 0u) << c.name << ": " << ended->message;
    EXPECT_EQ(read_file(tp.dir / "SF.BAT"), old) << c.name;
    EXPECT_TRUE(session.edited.empty()) << c.name;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(tp.dir.path())) names.push_back(entry.path().filename());
    // A directory_iterator gives the names in no fixed order, so they are sorted before the
    // comparison. The list must match exactly, which also shows that no temporary file was left.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.left) << c.name;
    if (file_exists(tp.dir / "SFBAT.ORG")) {
      EXPECT_EQ(read_file(tp.dir / "SFBAT.ORG"), old) << c.name;
    }
  }
}

// Gives the permission bits together with setuid, setgid and sticky. A missing file gives 0, which
// equals none of the modes expected below, so a backup that was not made fails the check.
mode_t mode_of(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The backups hold SF.BAT's lines, so they are readable by no more users
// than SF.BAT itself, whether the backup is a second name of it or a copy,
// and a 644 SFBAT.BAK an older installer left becomes as private.
TEST(SfBat, TheBackupsAreReadableByNoMoreUsersThanSfBat) {
  // 0604 lets others read but not the group, so a backup that merely had a narrower or a usual
  // mode would not pass: the bits must be the same.
  for (mode_t mode : {0600u, 0640u, 0604u}) {
    for (bool link_refused : {false, true}) {
      TestPlatform tp;
      write_file(tp.dir / "SF.BAT", crlf({":DOOR_B", "GOTO END"}));
      // Set after the file is written, since the umask may have taken bits from the mode it was
      // created with.
      chmod((tp.dir / "SF.BAT").c_str(), mode);
      if (link_refused) {
        write_file(tp.dir / "SFBAT.BAK", "older");
        chmod((tp.dir / "SFBAT.BAK").c_str(), 0644);
      }
      InstallSession session(tp.platform);
      session.door_letter = 'B';
      sys::FaultScope faults;
      // Refusing the link forces SFBAT.BAK to be a copy, whose mode has to be set; a second name
      // for the old file shares its mode anyway.
      if (link_refused) sys::arm(sys::Fault(sys::Call::link, EXDEV).stays());
      insert_door_in_sf_bat(session);
      for (const char* backup : {"SFBAT.ORG", "SFBAT.BAK"}) {
        EXPECT_EQ(mode_of(tp.dir / backup), mode)
            << backup << " of a " << std::oct << mode << " SF.BAT" << (link_refused ? ", copied" : "");
      }
    }
  }
}

// Root installing for a board of another user, and that user in a folder
// anyone may write: the first backup has SF.BAT's owner, group and mode.
TEST(SfBat, TheFirstBackupHasSfBatsOwnerAndModeForRootAndForTheBoardsUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to hand SF.BAT to nobody";
  using testing::kNobody;
  using testing::kNogroup;
  for (bool as_nobody : {false, true}) {
    TestPlatform tp;
    // Without this the board's user could not make files in a folder that belongs to root.
    if (as_nobody) chmod(tp.dir.path().c_str(), 01777);
    write_file(tp.dir / "SF.BAT", crlf({":DOOR_B", "GOTO END"}));
    ASSERT_EQ(chown((tp.dir / "SF.BAT").c_str(), kNobody, kNogroup), 0);
    // The two runs use different modes, so a mode fixed in the installer could not satisfy both.
    chmod((tp.dir / "SF.BAT").c_str(), as_nobody ? 0600 : 0640);
    auto install = [&] {
      InstallSession session(tp.platform);
      session.door_letter = 'B';
      insert_door_in_sf_bat(session);
      return 0;
    };
    if (as_nobody) {
      ASSERT_EQ(testing::as_nobody(install), 0);
    } else {
      install();
    }
    struct stat info {};
    // SFBAT.ORG is written as a new file, which in root's run would belong to root unless it is
    // handed over. The board's user owns what it creates, so that run shows the same result
    // without root's rights.
    ASSERT_EQ(stat((tp.dir / "SFBAT.ORG").c_str(), &info), 0) << as_nobody;
    EXPECT_EQ(info.st_mode & 07777, as_nobody ? 0600u : 0640u) << as_nobody;
    EXPECT_EQ(info.st_uid, kNobody) << as_nobody;
    EXPECT_EQ(info.st_gid, kNogroup) << as_nobody;
  }
}

}  // namespace
}  // namespace torva
