// TRVUSER.DAT: who gets a record, how a record is found and read, and that
// a rewritten record keeps every field but its count as it was written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "files/system_calls.h"
#include "ratio/user_record.h"
#include "support/board.h"

namespace torva::testing {
namespace {

TEST(UserFile, FirstLogOnAppendsARecordAndChangesNothingElse) {
  Board board;
  board.caller("JANE ROE", "10", "123");
  std::string sfdoors = board.file("SFDOORS.DAT");
  EXPECT_EQ(board.run(), 0);
  EXPECT_EQ(board.users_text(), user_file({"10,JANE ROE;00000;123"}));
  EXPECT_EQ(board.file("SFDOORS.DAT"), sfdoors);
  EXPECT_FALSE(board.has("TRV.LOG"));
  EXPECT_FALSE(board.has("TRVRES.ANS"));
  // The next call finds it; the message field stays as it was read.
  EXPECT_EQ(board.run(), 0);
  EXPECT_EQ(board.users_text(), user_file({"10,JANE ROE;00001;123"}));
}

// The installer makes WORK/TRVUSER.DAT whether or not line 9 ends in "\";
// the door must look in the same place.
TEST(UserFile, TheWorkDirectoryIsFoundWithOrWithoutItsTrailingSeparator) {
  for (const char* typed : {"WORK", "WORK\\", "WORK/"}) {
    Board board;
    BoardConfig config;
    config.work_directory = typed;
    board.config(config);
    board.caller("JANE ROE", "10", "123");
    EXPECT_EQ(board.run(), 0) << typed;
    EXPECT_EQ(board.users_text(), user_file({"10,JANE ROE;00000;123"})) << typed;
    EXPECT_FALSE(board.has("TRV.LOG")) << typed;
  }
}

// A record that no lookup could find would be appended again at every call;
// a name with a byte that ends a line or a file would break the file. So
// would a checked level typed with a ";" or "," (a slip for 10 on both the
// host's side and TRV.CFG's): the record's key would end, or its level be
// read, at that character.
TEST(UserFile, CallersWhoseRecordCouldNeverBeFoundAreNotTracked) {
  struct Case {
    const char* name;
    const char* level;
    const char* checked = "10";
  } cases[] = {{"JANE ROE", "30"},         {"JANE ROE", "010"},        {"JANE;ROE", "10"},
               {"JANE ROE", " 10"},        {"JANE\rROE", "10"},        {"JANE\nROE", "10"},
               {"JANE\x1aROE", "10"},      {"JANE ROE\x1a", "10"},     {"JANE ROE", "1;0", "1;0"},
               {"JANE ROE", "1,0", "1,0"}, {"JANE ROE", "10;", "10;"}, {"JANE ROE", ",10", ",10"}};
  for (const Case& c : cases) {
    Board board;
    BoardConfig config;
    config.checked_levels = {c.checked, "20", "0", "0", "0", "0"};
    board.config(config);
    board.caller(c.name, c.level, "3");
    std::string users = board.users_text();
    EXPECT_EQ(board.run(), 0);
    std::string shown = board.transcript();
    EXPECT_EQ(shown.substr(shown.find('\n') + 1), "NOT TRACKED\n") << shown;
    EXPECT_EQ(board.users_text(), users) << c.name << " " << c.level;
  }
}

// An old record whose name holds a Ctrl-Z is not used either.
TEST(UserFile, ARecordWithACtrlZInItsNameIsNotCounted) {
  Board board;
  board.caller("JANE\x1a", "10", "3");
  std::string users = user_file({"10,JANE\x1a;00007;3", "10,JOHN;00001;3"});
  board.users(users);
  EXPECT_EQ(board.run(), 0);
  EXPECT_EQ(board.transcript(), "SECURITY ->  10 \nNOT TRACKED\n");
  EXPECT_EQ(board.users_text(), users);
}

// Other control characters are the host's business: the record keeps them
// and is found again.
TEST(UserFile, OtherControlCharactersStayInTheName) {
  for (const char* name : {"JANE\x1b[2JROE", "JANE\tROE", "\x01JANE"}) {
    Board board;
    board.caller(name, "10", "3");
    EXPECT_EQ(board.run(), 0);
    EXPECT_EQ(board.run(), 0);
    EXPECT_EQ(board.users_text(), user_file({"10," + std::string(name) + ";00001;3"})) << name;
  }
}

TEST(UserFile, MenuDoorRunWithoutARecordChangesNoFile) {
  Board board;
  board.caller("JANE ROE", "10", "3");
  std::string users = board.users_text(), sfdoors = board.file("SFDOORS.DAT");
  EXPECT_EQ(board.run("TRV.CFG /D"), 0);
  EXPECT_EQ(board.transcript(), "Y\nSECURITY ->  10 \nNOT FOUND\n");
  EXPECT_EQ(board.users_text(), users);
  EXPECT_EQ(board.file("SFDOORS.DAT"), sfdoors);
  EXPECT_FALSE(board.has("TRV.LOG"));
}

// Two records of one name under two checked levels, as a promotion in the
// host can leave them: the caller is counted on the upper one at every
// call, at either level, and it stays on its line. It keeps its key when
// the other holds the key of the caller's level, so that no two records
// ever share a key.
TEST(UserFile, TheUpperOfTwoRecordsIsCountedAtEveryCall) {
  struct Case {
    const char* level;
    std::string_view upper, lower;
    const char* upper_after_four;  // the upper record after four calls
  } cases[] = {
      {"10", "10,JANE ROE;00009;5", "20,JANE ROE;00002;5", "10,JANE ROE;00013;5"},
      {"20", "10,JANE ROE;00009;5", "20,JANE ROE;00002;5", "10,JANE ROE;00013;5"},
      {"10", "20,JANE ROE;00002;5", "10,JANE ROE;00009;5", "20,JANE ROE;00006;5"},
  };
  for (const Case& c : cases) {
    const std::string first_count(c.upper.substr(12, 5));
    BoardConfig config;
    config.calls_before_check = "99";
    Board board;
    board.config(config);
    board.caller("JANE ROE", c.level, "5");
    board.users(user_file({c.upper, "10,ANN;00003;5", c.lower}));
    std::vector<std::string> counts;
    for (int call = 0; call < 4; ++call) {
      EXPECT_EQ(board.run(), 0) << c.upper;
      const std::string shown = board.transcript();
      const size_t at = shown.rfind("ncal1$ =");
      counts.push_back(at == std::string::npos ? "" : shown.substr(at + 8, 5));
    }
    const int first = std::stoi(first_count);
    EXPECT_EQ(counts, (std::vector<std::string>{count_text(first + 1), count_text(first + 2), count_text(first + 3),
                                                count_text(first + 4)}))
        << c.level << " " << c.upper;
    EXPECT_EQ(board.users_text(), user_file({c.upper_after_four, "10,ANN;00003;5", c.lower}))
        << c.level << " " << c.upper;
  }
}

// A hand-edited file without a final line end must not swallow the new record.
TEST(UserFile, AppendAfterALastLineWithoutLineEnd) {
  Board board;
  board.caller("NEW", "10", "3");
  board.users("--- TORVA v1.10 ---\r\n10,OLD;00001;3");
  board.run();
  EXPECT_EQ(board.users_text(), "--- TORVA v1.10 ---\r\n10,OLD;00001;3\r\n10,NEW;00000;3\r\n");
}

// A DOS editor leaves a Ctrl-Z after the last line, and a DOS reader of the
// file stops at it: a new record and a counted call leave every mark out,
// so that no record ever stands after one. A base that holds a mark (as an
// older door wrote one after such a file) goes back as its number.
TEST(UserFile, NoCtrlZIsLeftInTheFileBeforeARecord) {
  const std::string head = "--- TORVA v1.10 ---\r\n----[07-01-1996]----- \r\n";
  struct Case {
    const char* caller;
    std::string before, after;
  } cases[] = {
      {"BOB NEW", head + "10,JANE ROE;00001;00003\x1a", head + "10,JANE ROE;00001;00003\r\n10,BOB NEW;00000;7\r\n"},
      {"BOB NEW", head + "10,JANE ROE;00001;00003\r\n\x1a\x1a",
       head + "10,JANE ROE;00001;00003\r\n10,BOB NEW;00000;7\r\n"},
      {"JANE ROE", head + "10,JANE ROE;00001;00003\x1a", head + "10,JANE ROE;00002;00003\r\n"},
      // As an older door left the first case.
      {"JANE ROE", head + "10,JANE ROE;00001;00003\x1a\r\n10,BOB NEW;00000;7\r\n",
       head + "10,JANE ROE;00002;3\r\n10,BOB NEW;00000;7\r\n"},
      {"BOB NEW", head + "10,JANE ROE;00001;00003\x1a\r\n10,BOB NEW;00000;7\r\n",
       head + "10,JANE ROE;00001;00003\r\n10,BOB NEW;00001;7\r\n"},
      {"ANN NEW", head + "10,JANE ROE;00001;00003\x1a\r\n10,BOB NEW;00000;7\x1a\x1a",
       head + "10,JANE ROE;00001;00003\r\n10,BOB NEW;00000;7\r\n10,ANN NEW;00000;7\r\n"},
  };
  for (const Case& c : cases) {
    Board board;
    board.caller(c.caller, "10", "7");
    board.users(c.before);
    EXPECT_EQ(board.run(), 0);
    EXPECT_EQ(board.users_text(), c.after) << c.caller << " " << c.before;
  }
}

// DOOR.SYS is split at CR LF alone, so its line 52 may hold a lone CR or
// LF: the new record then takes the number the door reads there as its
// base, and stays one line.
TEST(UserFile, AMessageTotalHoldingALineEndGoesInAsItsNumber) {
  const std::pair<const char*, const char*> cases[] = {
      {"12\r3\n4", "10,JANE ROE;00000;12"},  // the LF is passed over, the CR ends the number
      {"\n40", "10,JANE ROE;00000;40"},
      {"55\x1a", "10,JANE ROE;00000;55"},
      {" 12", "10,JANE ROE;00000; 12"},  // no line end: as read
  };
  for (auto [messages, record] : cases) {
    Board board;
    board.caller("JANE ROE", "10", messages);
    EXPECT_EQ(board.run(), 0);
    EXPECT_EQ(board.users_text(), user_file({record})) << record;
  }
}

// A level checked as 010 (as typed in DOOR.SYS and TRV.CFG alike) keys its
// record as 010: rewritten as 10, the record would be lost to the next call
// and a new one made every other call. A PASSED leaves the host's level
// line as the host wrote it.
TEST(UserFile, ARecordKeepsItsLevelTextThroughEveryRewrite) {
  for (const char* level : {"010", " 10", "+10"}) {
    BoardConfig config;
    config.checked_levels = {level, "0", "0", "0", "0", "0"};
    config.calls_before_check = "1";
    Board board;
    board.config(config);
    board.caller("JANE ROE", level, "110");
    for (int call = 0; call < 3; ++call) EXPECT_EQ(board.run(), 0) << level;  // made, counted twice
    board.caller("JANE ROE", level, "112");
    EXPECT_EQ(board.run(), 0) << level;  // 2 calls for 2 messages: PASSED
    EXPECT_EQ(board.file("TRV.LOG").substr(0, 7), "PASSED;") << level;
    EXPECT_EQ(board.line_of("SFDOORS.DAT", 11), level) << level;
    EXPECT_EQ(board.users_text(), user_file({std::string(level) + ",JANE ROE;00003;110"})) << level;
  }
  // Checked as 10 and as 010, the host at 10: the record made under 010
  // keeps its key, the host's 10 being the same level.
  BoardConfig config;
  config.checked_levels = {"10", "010", "0", "0", "0", "0"};
  Board board;
  board.config(config);
  board.caller("JANE ROE", "10", "110");
  board.users(user_file({"010,JANE ROE;00001;110"}));
  EXPECT_EQ(board.run(), 0);
  EXPECT_EQ(board.users_text(), user_file({"010,JANE ROE;00002;110"}));
}

// The count is the digits up to the next ";" (an older door wrote 100000 as
// six digits), the message base the rest of the line; the count goes back
// in five digits at most.
TEST(UserFile, FieldsAreReadWholeAndWrittenBackAsFound) {
  struct Case {
    const char* record;
    const char* messages;  // the traces of the messages since the base
    const char* times_on;  // and of the count read, as console numbers
    const char* after;
  } cases[] = {
      {"10,JANE ROE;123456;00050", " 950", " 123456", "10,JANE ROE;99999;00050"},
      {"10,JANE ROE;00012;00050", " 950", " 12", "10,JANE ROE;00013;00050"},
      {"10,JANE ROE;12;50", " 950", " 12", "10,JANE ROE;00013;50"},
      {"10,JANE ROE;00012;123456", "-122456", " 12", "10,JANE ROE;00013;123456"},
      {"10,JANE ROE;99999999999;50", " 950", " 2147483647", "10,JANE ROE;99999;50"},
      // Ten digits may be past 32 bits: the largest number then, never a negative one.
      {"10,JANE ROE;3000000000;50", " 950", " 2147483647", "10,JANE ROE;99999;50"},
      {"10,JANE ROE;00012;3000000000", "-2147482647", " 12", "10,JANE ROE;00013;3000000000"},
      {"10,JANE ROE;00012", " 1000", " 12", "10,JANE ROE;00013;"},
  };
  for (const Case& c : cases) {
    Board board;
    board.caller("JANE ROE", "10", "1000");
    board.users(user_file({c.record, "20,OTHER;00001;7"}));
    EXPECT_EQ(board.run(), 0) << c.record;
    std::string shown = board.transcript();
    EXPECT_NE(shown.find(std::string("MESSAGES -> ") + c.messages + " \nTIMES ON -> " + c.times_on + " \n"),
              std::string::npos)
        << c.record << "\n"
        << shown;
    EXPECT_EQ(board.users_text(), user_file({c.after, "20,OTHER;00001;7"})) << c.record;
  }
}

// The record taken out (by the sysop, by hand) after the first lookup found
// it: a log-on run makes it anew at the second lookup and writes nothing
// else; a menu-door run writes nothing at all. SFDOORS.DAT is read for the
// second time between the two lookups.
TEST(UserFile, ARecordGoneByTheSecondLookupIsMadeAnewOnALogOnRun) {
  for (bool door : {false, true}) {
    Board board;
    board.caller("JANE ROE", "10", "110");
    board.users(user_file({"10,JANE ROE;00012;100", "10,ANN;00003;5"}));
    const std::string sfdoors = board.file("SFDOORS.DAT");
    sys::FaultScope faults;
    sys::arm(sys::Fault(sys::Call::open).on("sfdoors.dat").at(2).running([&] {
      board.users(user_file({"10,ANN;00003;5"}));
    }));
    EXPECT_EQ(board.run(door ? "TRV.CFG /D" : "TRV.CFG"), 0) << door;
    EXPECT_EQ(sys::faults_hit(), 1);
    EXPECT_EQ(board.users_text(),
              door ? user_file({"10,ANN;00003;5"}) : user_file({"10,ANN;00003;5", "10,JANE ROE;00000;110"}))
        << door;
    EXPECT_EQ(board.file("SFDOORS.DAT"), sfdoors) << door;
    EXPECT_FALSE(board.has("TRV.LOG")) << door;
    EXPECT_FALSE(board.has("TRVRES.ASC")) << door;
  }
}

// Another node makes the same caller's record between this run's lookup and
// its lock: the look again under the lock finds it, no second record is
// made, and the run goes on with it exactly as a run that found it at once
// (its call counted, the skip files or its test, its trace), where it used
// to end without counting the call.
TEST(UserFile, ARecordMadeByAnotherNodeBeforeTheLockIsCountedAndNotMadeTwice) {
  const struct {
    const char* record;
    const char* calls_before_check;
  } cases[] = {
      {"10,JANE ROE;00000;7", "5"},  // the other node's first call: counted, the skip files shown
      {"10,JANE ROE;00004;6", "0"},  // counted since as well: tested, FAILED, lowered
  };
  for (const auto& c : cases) {
    auto set_up = [&](Board& board) {
      BoardConfig config;
      config.calls_before_check = c.calls_before_check;
      board.config(config);
      board.caller("JANE ROE", "10", "7");
    };
    Board at_once, raced;
    set_up(at_once);
    set_up(raced);
    const std::string with_record = user_file({"10,ANN;00003;5", c.record});
    at_once.users(with_record);
    raced.users(user_file({"10,ANN;00003;5"}));
    EXPECT_EQ(at_once.run(), 0) << c.record;
    ASSERT_NE(at_once.users_text(), with_record) << "the call was not counted";

    sys::FaultScope faults;
    sys::arm(sys::Fault(sys::Call::lock).on("trvuser.dat").running([&] { raced.users(with_record); }));
    EXPECT_EQ(raced.run(), 0) << c.record;
    EXPECT_EQ(sys::faults_hit(), 1) << c.record;
    EXPECT_EQ(raced.users_text(), at_once.users_text()) << c.record;
    EXPECT_EQ(raced.transcript(), at_once.transcript()) << c.record;
    for (const char* name : {"SFDOORS.DAT", "TRV.LOG", "TRVRES.ANS", "TRVRES.ASC"}) {
      ASSERT_EQ(raced.has(name), at_once.has(name)) << c.record << " " << name;
      if (at_once.has(name)) {
        EXPECT_EQ(raced.file(name), at_once.file(name)) << c.record << " " << name;
      }
    }
  }
}

// The look for the caller's record and the new record's addition are one
// locked step: no other node can add the same caller's record in between.
// The record goes in by a whole new file put in place, so that a power cut
// leaves the old file or the new one, never a record cut short.
TEST(UserFile, ANewRecordIsLookedForAndAddedUnderOneLockByAReplacement) {
  Board board;
  board.caller("JANE ROE", "10", "7");
  const std::string old = user_file({"10,ANN;00003;5"});
  board.users(old);
  sys::FaultScope faults;
  bool locked_out = false;
  sys::at_point("user-file.looked", [&] {
    int fd = open(board.path("WORK/TRVUSER.DAT").c_str(), O_RDONLY);
    locked_out = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (fd >= 0) close(fd);
  });
  std::string while_written;
  sys::at_point("replace.written", [&] { while_written = board.users_text(); });
  EXPECT_EQ(board.run(), 0);
  EXPECT_EQ(sys::faults_hit(), 2);
  EXPECT_TRUE(locked_out) << "the lock was let go between the look and the addition";
  EXPECT_EQ(while_written, old) << "the record went into the file itself";
  EXPECT_EQ(board.users_text(), user_file({"10,ANN;00003;5", "10,JANE ROE;00000;7"}));
}

}  // namespace
}  // namespace torva::testing
