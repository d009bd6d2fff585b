// torva user NAME: each change to a caller's record, the names that match
// nothing, the refusals, and the lock shared with door runs.
#include "sysop/user_edit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <tuple>

#include "host/run_child.h"
#include "program/modes.h"
#include "ratio/config_file.h"
#include "ratio/door_state.h"
#include "ratio/user_file.h"
#include "support/board.h"
#include "support/process.h"

namespace torva::testing {
namespace {

// Every other line must come through byte for byte: one that ends in LF
// alone, and a last line without a line end.
const std::string kUsers =
    "--- TORVA v1.10 ---\r\n----[07-01-1996]----- \r\n10,ANN;00009;10\r\n"
    "10,JANE ROE;00013;123\r\n20,BOB;00020;7\n10,CAL;00008;1";

struct UserBoard : Board {
  UserBoard() { users(kUsers); }
  int user(std::vector<std::string> words) {
    tp.face.clear_transcript();
    tp.report.clear();
    words.insert(words.begin(), "user");
    return run_program(tp.platform, words, tp.report);
  }
};

std::string with_line(const std::string& from, const std::string& to) {
  std::string users = kUsers;
  size_t at = users.find(from);
  return users.replace(at, from.size(), to);
}

TEST(UserEdit, EachChangeRewritesTheOneRecordInPlace) {
  struct Case {
    std::vector<std::string> words;
    std::string users_after;
    std::string printed;
  };
  const Case cases[] = {
      {{"JANE ROE", "--level", "20"},
       with_line("10,JANE ROE;00013;123", "20,JANE ROE;00013;123"),
       "before: 10,JANE ROE;00013;123\nafter:  20,JANE ROE;00013;123\n"},
      {{"JANE ROE", "--reset"},
       with_line("10,JANE ROE;00013;123", "10,JANE ROE;00000;123"),
       "before: 10,JANE ROE;00013;123\nafter:  10,JANE ROE;00000;123\n"},
      {{"JANE ROE", "TRV.CFG", "--base", "200"},
       with_line("10,JANE ROE;00013;123", "10,JANE ROE;00013;200"),
       "before: 10,JANE ROE;00013;123\nafter:  10,JANE ROE;00013;200\n"},
      // The door reads a message base to the end of the line.
      {{"JANE ROE", "--base", "123456"},
       with_line("10,JANE ROE;00013;123", "10,JANE ROE;00013;123456"),
       "before: 10,JANE ROE;00013;123\nafter:  10,JANE ROE;00013;123456\n"},
      {{"JANE ROE", "--reset", "--base", "0", "--level", "20"},
       with_line("10,JANE ROE;00013;123", "20,JANE ROE;00000;0"),
       "before: 10,JANE ROE;00013;123\nafter:  20,JANE ROE;00000;0\n"},
      {{"JANE ROE", "--remove"},
       with_line("10,JANE ROE;00013;123\r\n", ""),
       "before: 10,JANE ROE;00013;123\nafter:  (removed)\n"},
      // The last line, without its line end, and one that ended in LF alone.
      {{"CAL", "--reset"},
       with_line("10,CAL;00008;1", "10,CAL;00000;1\r\n"),
       "before: 10,CAL;00008;1\nafter:  10,CAL;00000;1\n"},
      {{"BOB", "--remove"}, with_line("20,BOB;00020;7\n", ""), "before: 20,BOB;00020;7\nafter:  (removed)\n"},
      // No change asked for: the record is shown and the file left alone.
      {{"BOB"},
       kUsers,
       "record:      20,BOB;00020;7\nlevel back:  20 (given back at a PASSED)\ncalls:       20 counted\n"
       "base:        7 messages (entered before counting began)\nlast check:  none in TRV.LOG\n"
       "next check:  at the next call\n"},
      {{"ANN", "--base", "10"},
       kUsers,
       "before: 10,ANN;00009;10\nafter:  10,ANN;00009;10\n(the record was already so; the file was left as it was)\n"},
  };
  for (const Case& c : cases) {
    UserBoard b;
    struct stat before {
    }, after{};
    ASSERT_EQ(stat(b.path("WORK/TRVUSER.DAT").c_str(), &before), 0);
    EXPECT_EQ(b.user(c.words), 0) << c.words[1] << ": " << b.tp.report;
    EXPECT_EQ(b.users_text(), c.users_after) << c.words[0] << " " << c.words[1];
    EXPECT_EQ(b.transcript(), c.printed);
    EXPECT_EQ(b.tp.report, "");
    // Nothing to change: the very file, not a copy, and its times as they were.
    if (c.users_after != kUsers) continue;
    ASSERT_EQ(stat(b.path("WORK/TRVUSER.DAT").c_str(), &after), 0);
    auto kept = [](const struct stat& s) {
      return std::tuple(s.st_ino, s.st_mtim.tv_sec, s.st_mtim.tv_nsec, s.st_ctim.tv_sec, s.st_ctim.tv_nsec);
    };
    EXPECT_EQ(kept(after), kept(before)) << c.words[0] << " " << c.words[1];
  }
}

// Shown, a record tells what it means, with the last check the log holds;
// the level the host holds now is not TORVA's to know.
TEST(UserEdit, ARecordShownIsLabelledWithItsLastCheckAndTheCallsToTheNext) {
  UserBoard b;
  b.users(user_file({"010,ANN;00002;10", "10,JANE ROE;00013;123", "10,--DARK KNIGHT--;00000;0"}));
  b.put("TRV.LOG",
        crlf({"FAILED;09:00:00;06-15-1996;-=[ 4.33 ]=- JANE ROE", "FAILED;09:10:00;06-15-1996;-=[  ]=- ANN"}));
  b.put("NODE2.LOG", crlf({"PASSED;10:00:00;06-16-1996;-=[ 2.5 ]=- JANE ROE"}));
  BoardConfig config;
  config.checked_levels = {"010", "10", "0", "0", "0", "0"};
  b.config(config);
  struct Case {
    std::vector<std::string> words;
    const char* last;
    const char* next;
  };
  const Case cases[] = {
      {{"JANE ROE"}, "last check:  06-15-1996 09:00:00 FAILED, ratio 1:4.33 (from TRV.LOG)", "at the next call"},
      {{"JANE ROE", "--log", "TRV.LOG", "--log", "NODE2.LOG"},
       "last check:  06-16-1996 10:00:00 PASSED, ratio 1:2.5 (from the logs named)",
       "at the next call"},
      // Five calls allowed before checking: 2 counted, 4 to go.
      {{"ANN"},
       "last check:  06-15-1996 09:10:00 FAILED, no message since the base (from TRV.LOG)",
       "after 4 more calls"},
      // A count of 0 is never checked; a name like an option comes after "--".
      {{"--", "--DARK KNIGHT--"}, "last check:  none in TRV.LOG", "after 6 more calls"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(b.user(c.words), 0) << b.tp.report;
    const std::vector<std::string> shown = lines_of(b.transcript());
    ASSERT_EQ(shown.size(), 6u) << b.transcript();
    EXPECT_EQ(shown[4], c.last);
    EXPECT_EQ(shown[5], std::string("next check:  ") + c.next);
  }
  // The level given back is the key's level read as a number.
  b.user({"ANN"});
  EXPECT_EQ(lines_of(b.transcript())[1], "level back:  10 (given back at a PASSED)");
}

// The level is the record's key: a change keeps it as written (010 too),
// or the door would never find the record again and make a new one.
TEST(UserEdit, AChangeKeepsTheLevelAsWritten) {
  UserBoard b;
  BoardConfig config;
  config.checked_levels = {"010", "20", "0", "0", "0", "0"};
  b.config(config);
  b.users(user_file({"010,JANE ROE;00012;100"}));
  EXPECT_EQ(b.user({"JANE ROE", "--base", "4"}), 0) << b.tp.report;
  EXPECT_EQ(b.users_text(), user_file({"010,JANE ROE;00012;4"}));
  b.caller("JANE ROE", "010", "4");
  EXPECT_EQ(b.run(), 0);
  EXPECT_EQ(b.users_text(), user_file({"010,JANE ROE;00013;4"}));
}

// Two records of one name under two checked levels: the one the door uses
// goes, and the sysop learns that the other stays and is used from now on.
TEST(UserEdit, RemovingOneOfTwoRecordsOfANameSaysWhichWentAndWhichStays) {
  UserBoard b;
  b.users(user_file({"20,ANN;00001;1", "10,ANN;00009;10"}));
  EXPECT_EQ(b.user({"ANN", "--remove"}), 0);
  EXPECT_EQ(b.users_text(), user_file({"10,ANN;00009;10"}));
  EXPECT_EQ(b.transcript(),
            "before: 20,ANN;00001;1\nafter:  (removed)\n(the door used this record, line 3; it now finds the other "
            "record of \"ANN\" still in the file: 10,ANN;00009;10)\n");
  // Of three, the one named is the one the door's own look finds now.
  b.users(user_file({"20,ANN;00001;1", "10,ANN;00009;10", "20,ANN;00004;2"}));
  EXPECT_EQ(b.user({"ANN", "--remove"}), 0);
  DoorRun run(b.tp.platform);
  const std::optional<Text> next = find_user_record(run, read_config(run, "TRV.CFG"), "ANN");
  ASSERT_TRUE(next);
  EXPECT_NE(b.transcript().find("still in the file: " + *next + ")\n"), std::string::npos) << b.transcript();
}

TEST(UserEdit, ANameThatMatchesNothingChangesNothingWithStatusOne) {
  UserBoard b;
  b.users(kUsers + "\r\n30,OLD;00001;5\r\n");
  const std::string users = b.users_text();
  const std::string path = b.path("WORK/TRVUSER.DAT");
  struct Case {
    std::string name, said;
  };
  const Case cases[] = {
      {"NOBODY", "torva user: " + path +
                     ": no record of \"NOBODY\" under the checked levels; nothing was changed; "
                     "torva report lists the callers"},
      // Matched as the door matches: exactly, case and blanks included; a
      // record that differs in case alone is named.
      {"jane roe", "torva user: " + path +
                       ": no record of \"jane roe\"; the door matches case: \"JANE ROE\" has "
                       "one; nothing was changed; torva report lists the callers"},
      {"jane  roe", "torva user: " + path +
                        ": no record of \"jane  roe\" under the checked levels; nothing was "
                        "changed; torva report lists the callers"},
      {"OLD", "torva user: " + path +
                  ": no record of \"OLD\" under the checked levels; nothing was changed; "
                  "torva report lists the callers (the file holds one under level 30, which is not checked)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(b.user({c.name, "--reset"}), 1) << c.name;
    EXPECT_EQ(b.tp.report, c.said);
    EXPECT_EQ(b.users_text(), users);
  }
}

// A name typed without quotes reaches the command as two words: the second
// is taken for a configuration file. When it is none and the two make a
// record's name, the command says to quote the name.
TEST(UserEdit, ANameLeftUnquotedIsToldToBeQuoted) {
  UserBoard b;
  EXPECT_EQ(b.user({"JANE", "ROE", "--reset"}), 2);
  EXPECT_EQ(b.tp.report,
            "torva user: there is no configuration file ROE, but \"JANE ROE\" has a record: quote the "
            "name, torva user 'JANE ROE' ...");
  EXPECT_EQ(b.users_text(), kUsers);
  // No record of the two words: the missing configuration is all there is to say.
  EXPECT_EQ(b.user({"JANE", "DOE", "--reset"}), 2);
  EXPECT_EQ(b.tp.report.find("there is no configuration"), std::string::npos) << b.tp.report;
  EXPECT_NE(b.tp.report.find("DOE"), std::string::npos) << b.tp.report;
}

TEST(UserEdit, ChangesTheDoorCouldNotReadAreRefused) {
  const std::string kNoName =
      "torva user: name the caller: torva user NAME [CONFIG] ... (a name that begins with - "
      "after --); torva user --help lists the options";
  struct Case {
    std::vector<std::string> words;
    std::string said;
  };
  const Case cases[] = {
      {{"ANN", "--level", "30"},
       "torva user: level 30 is not among the checked levels (lines 10 to 15 of TRV.CFG), so the door would never "
       "find the record; add it there first"},
      {{"ANN", "--level", "010"},
       "torva user: --level takes a security level from 1 to 999, digits only, without a leading 0"},
      {{"ANN", "--level", "1,X"},
       "torva user: --level takes a security level from 1 to 999, digits only, without a leading 0"},
      {{"ANN", "--base", "-3"}, "torva user: --base takes a number of messages, digits only"},
      {{"ANN", "--base", "2147483648"},
       "torva user: --base takes at most 2147483647 messages, the most the door can count"},
      {{"ANN", "--base", "99999999999999999999"},
       "torva user: --base takes at most 2147483647 messages, the most the door can count"},
      {{"ANN", "--level", "20", "--remove"}, "torva user: --remove takes no other change"},
      {{"ANN", "--level"}, "torva user: --level needs a value; torva user --help lists the options"},
      {{}, kNoName},
      {{"--reset"}, kNoName},
      {{"--reset", "--"}, kNoName},
      {{"ANN", "--levels", "20"}, "torva user: unknown option \"--levels\"; torva user --help lists them"},
      {{"-=ZORRO=-"}, "torva user: unknown option \"-=ZORRO=-\"; torva user --help lists them"},
      {{"ANN", "TRV.CFG", "MORE"}, "torva user: unknown word \"MORE\"; torva user --help lists what it takes"},
      // Six digits, as an older door wrote past 99999: the door's five would cut the count.
      {{"DAN", "--base", "5"},
       "torva user: the door would not read the record 20,DAN;99999;5 as written; nothing was changed"},
  };
  for (const Case& c : cases) {
    UserBoard b;
    b.users(kUsers + "\r\n20,ANN;00001;1\r\n20,DAN;123456;1\r\n");
    const std::string users = b.users_text();
    EXPECT_EQ(b.user(c.words), 2) << c.said;
    EXPECT_EQ(b.tp.report, c.said);
    EXPECT_EQ(b.users_text(), users);
  }
  // A second record under the new level: the door would find only one of them.
  UserBoard b;
  b.users(kUsers + "\r\n20,ANN;00001;1\r\n");
  EXPECT_EQ(b.user({"ANN", "--level", "20"}), 2);
  EXPECT_EQ(b.tp.report, "torva user: " + b.path("WORK/TRVUSER.DAT") +
                             " already holds a record of \"ANN\" under level 20; remove one of them first");
}

// A reset as well as a removal: no PASSED will give the level back until
// the caller is tested again.
TEST(UserEdit, RemovingOrResettingALoweredCallerSaysHowToGiveTheLevelBack) {
  for (const char* change : {"--remove", "--reset"}) {
    UserBoard b;
    b.put("TRV.LOG",
          crlf({"FAILED;09:00:00;06-15-1996;-=[ 4.33 ]=- JANE ROE", "PASSED;09:00:00;06-15-1996;-=[ 1 ]=- ANN"}));
    EXPECT_EQ(b.user({"JANE ROE", change}), 0);
    EXPECT_EQ(b.tp.report,
              "torva user: JANE ROE: last check FAILED on 06-15-1996, lowered to 5; if the host still has 5, give "
              "back 10 in the host's user editor (sfhost level DIR 'JANE ROE' 10 on the stand-in)")
        << change;
    EXPECT_EQ(b.user({"ANN", change}), 0);
    EXPECT_EQ(b.tp.report, "") << change;
  }
}

TEST(UserEdit, AsAProcessANameWithBlanksIsOneWord) {
  UserBoard b;
  Ran ran = run_child({TORVA_BINARY, "user", "JANE ROE", "--reset"}, b.tp.dir.path());
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.out, "before: 10,JANE ROE;00013;123\nafter:  10,JANE ROE;00000;123\n");
  EXPECT_EQ(b.users_text(), with_line("10,JANE ROE;00013;123", "10,JANE ROE;00000;123"));
}

// The edit waits for the user file's lock as a door run does, and the two
// take their turns: no count and no change is lost, whichever goes first.
TEST(UserEdit, TakesItsTurnUnderTheLockWithADoorRun) {
  UserBoard b;
  b.caller("JANE ROE", "10", "200");
  const std::string dir = b.tp.dir.path();
  int fd = open(b.path("WORK/TRVUSER.DAT").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  pid_t edit = start_torva(dir, {"user", "CAL", "--level", "20"});
  pid_t door = start_torva(dir, {"TRV.CFG"});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(b.users_text(), kUsers);  // both wait
  int status = 0;
  EXPECT_EQ(waitpid(edit, &status, WNOHANG), 0);
  flock(fd, LOCK_UN);
  close(fd);
  EXPECT_EQ(wait_for(edit), 0);
  EXPECT_EQ(wait_for(door), 0);
  const std::string users = b.users_text();
  // The door moved JANE ROE's counted record to the end; the edit changed CAL's level.
  EXPECT_NE(users.find("20,CAL;00008;1\r\n"), std::string::npos) << users;
  EXPECT_NE(users.find("10,JANE ROE;00014;123\r\n"), std::string::npos) << users;
  EXPECT_EQ(users.find("10,CAL;"), std::string::npos) << users;
  EXPECT_EQ(users.find("JANE ROE"), users.rfind("JANE ROE"));
  EXPECT_NE(users.find("10,ANN;00009;10\r\n"), std::string::npos);
  EXPECT_NE(users.find("20,BOB;00020;7"), std::string::npos);
}

}  // namespace
}  // namespace torva::testing
