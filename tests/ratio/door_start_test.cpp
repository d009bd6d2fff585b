// The start of a door run: the door switch, the configuration name, the
// drop files, and the failures there that end in the trap.
#include <gtest/gtest.h>

#include "support/board.h"

namespace torva::testing {
namespace {

struct TailCase {
  const char* tail;
  bool door;           // "Y" traced and no count
  const char* opened;  // the configuration name the run opened (from the log's error)
};

// The configuration names are made to miss, so the trap's log entry shows
// which step failed; a /D run fails at the same place.
TEST(DoorStart, DoorSwitchCountsOnlyBeforeABlankOrTheEnd) {
  const TailCase cases[] = {
      {"TRV.CFG /D", true, "TRV.CFG"},
      {"trv.cfg /d", true, "TRV.CFG"},
      {"TRV.CFG/D", true, "TRV.CFG"},
      {"TRV.CFG /D EXTRA", true, "TRV.CFG"},
      {"/D", true, ""},
      {"C:/DOORS/TRV.CFG", false, "C:/DOORS/TRV.CFG"},
      {"/SRV/DOORS/TRV.CFG", false, "/SRV/DOORS/TRV.CFG"},
      {"/SRV/DOORS/TRV.CFG /D", true, "/SRV/DOORS/TRV.CFG"},
  };
  for (const TailCase& c : cases) {
    Board board;
    board.caller("JANE ROE", "10", "3");
    std::remove(board.path("TRV.CFG").c_str());
    EXPECT_EQ(board.run(c.tail), 1) << c.tail;
    std::string shown = board.transcript();
    EXPECT_EQ(shown.rfind("Y\n", 0) == 0, c.door) << c.tail << "\n" << shown;
    EXPECT_EQ(shown.find("You Must Enter"), std::string::npos) << c.tail;
    // An empty name is error 64, a missing drive 71, a missing file 53.
    std::string log = board.file("TRV.LOG");
    std::string name = c.opened;
    const char* expected = name.empty()               ? "====[  64  1400]===="
                           : name.rfind("C:", 0) == 0 ? "====[  71  1400]===="
                           : name[0] == '/'           ? "====[  76  1400]===="
                                                      : "====[  53  1400]====";
    EXPECT_NE(log.find(expected), std::string::npos) << c.tail << "\n" << log;
  }
}

TEST(DoorStart, EmptyTailStillReadsTheDropFilesThenFails) {
  Board board;
  board.caller("JANE ROE", "10", "3");
  EXPECT_EQ(board.run(""), 1);
  EXPECT_EQ(board.transcript(),
            "You Must Enter A Configuration File Name\n"
            "SECURITY ->  10 \n"
            "ERROR OCCURRED!!! CHECK CONFIGURATION FILE!\n"
            "Type 'TORVA CONFIG configname' to make a configuration file\n"
            "If you have a configuration file, you must specify it on the command line\n");
  EXPECT_EQ(board.file("TRV.LOG"),
            crlf({"=========================================", "ERROR OCCURRED AT: 21:05:09 07-04-1996",
                  "=========================================", "====[  64  1400]===="}));
}

struct FailureCase {
  const char* what;
  void (*spoil)(Board&);
  const char* entry;  // line 4 of the log entry
  // Part of the standard report, for the failures whose file and line it names.
  const char* report = "";
};

TEST(DoorStart, FailuresBeforeTheLookupEndInTheTrapWithTheirNumbers) {
  const FailureCase cases[] = {
      {"no SFDOORS.DAT", [](Board& b) { std::remove(b.path("SFDOORS.DAT").c_str()); }, "====[  53  1100]===="},
      {"SFDOORS.DAT of one line", [](Board& b) { b.put("SFDOORS.DAT", "1\r\n"); }, "====[  62  1100]===="},
      {"no DOOR.SYS", [](Board& b) { std::remove(b.path("DOOR.SYS").c_str()); }, "====[  53  1300]===="},
      {"DOOR.SYS of 31 lines",
       [](Board& b) {
         std::string d = door_sys("10", "3");
         size_t at = 0;
         for (int i = 0; i < 31; ++i) at = d.find("\r\n", at) + 2;
         b.put("DOOR.SYS", d.substr(0, at));
       },
       "====[  62  1300]===="},
      {"message total out of range", [](Board& b) { b.put("DOOR.SYS", door_sys("10", "99999999999")); },
       "====[  6  1300]====", "error 6: overflow (DOOR.SYS line 52) at 1300"},
      {"level out of range", [](Board& b) { b.put("DOOR.SYS", door_sys("-9E20", "3")); },
       "====[  6  1310]====", "error 6: overflow (DOOR.SYS line 15) at 1310"},
      {"configuration of 14 lines",
       [](Board& b) {
         BoardConfig c;
         c.checked_levels.pop_back();
         b.config(c);
       },
       "====[  62  1430]===="},
      {"violator level out of range",
       [](Board& b) {
         BoardConfig c;
         c.violator_level = "1E10";
         b.config(c);
       },
       "====[  6  1410]====", "error 6: overflow (TRV.CFG line 4) at 1410"},
      {"work directory missing",
       [](Board& b) {
         BoardConfig c;
         c.work_directory = "NOWHERE\\";
         b.config(c);
       },
       "====[  76  1500]===="},
      {"user file missing", [](Board& b) { std::remove(b.path("WORK/TRVUSER.DAT").c_str()); }, "====[  53  1500]===="},
      {"user file empty", [](Board& b) { b.users(""); }, "====[  62  1500]===="},
  };
  for (const FailureCase& c : cases) {
    Board board;
    board.caller("JANE ROE", "10", "3");
    c.spoil(board);
    std::string users_before = board.has("WORK/TRVUSER.DAT") ? board.users_text() : "";
    EXPECT_EQ(board.run(), 1) << c.what;
    EXPECT_EQ(board.line_of("TRV.LOG", 4), c.entry) << c.what;
    EXPECT_NE(board.tp.report.find(c.report), std::string::npos) << c.what << ": " << board.tp.report;
    if (board.has("WORK/TRVUSER.DAT")) {
      EXPECT_EQ(board.users_text(), users_before) << c.what;
    }
    EXPECT_FALSE(board.has("TRVRES.ANS")) << c.what;
  }
}

}  // namespace
}  // namespace torva::testing
