// torva report over small boards: the order, the lowered, the callers not
// yet tested, the summary, CSV, the bulletin's bytes and the problems it
// names.
#include "sysop/report.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <unordered_map>

#include "program/modes.h"
#include "support/board.h"
#include "sysop/check_log.h"

namespace torva::testing {
namespace {

// Ratio 1:3, checking after 5 calls, levels 10 and 20.
struct ReportBoard : Board {
  ReportBoard() {
    // Counts run from 0 to 30 around the limit of 5, so every state of a caller is there once the
    // two logs are read: three whose last check failed (BOB, GUS, JANE ROE), two who passed (CAL,
    // ANN) and three without a check (FAY, DOT, EVE). The counts 8, 3 and 3 in the summaries below
    // rest on these records; a record added here changes them in several tests.
    users(user_file({"10,ANN;00009;10", "10,JANE ROE;00013;123", "20,BOB;00020;7", "10,CAL;00008;1", "10,DOT;00002;50",
                     "10,EVE;00000;5", "10,FAY;00007;3", "20,GUS;00030;0"}));
    mkdir((tp.dir / "NODE1").c_str(), 0755);
    mkdir((tp.dir / "NODE2").c_str(), 0755);
    // Node 1 saw JANE ROE pass first; node 2 saw her fail a day later.
    put("NODE1/TRV.LOG",
        crlf({"PASSED;10:00:00;06-14-1996;-=[ 2.5 ]=- JANE ROE", "PASSED;11:00:00;06-15-1996;-=[ .9 ]=- ANN",
              "=========================================", "ERROR OCCURRED AT: 11:30:00 06-15-1996",
              "====[  53  1500]====", "FAILED;12:00:00;06-15-1996;-=[  ]=- BOB"}));
    // These checks are read only by tests that name this log after --log. JANE ROE's line here is
    // a day younger than the one on node 1, so she counts as failed when both logs are read and as
    // passed when node 1's is read alone.
    put("NODE2/TRV.LOG",
        crlf({"FAILED;09:00:00;06-15-1996;-=[ 4.33 ]=- JANE ROE", "PASSED;09:00:00;06-15-1996;-=[ 2.8 ]=- CAL",
              "FAILED;09:00:00;06-16-1996;-=[ 9.5 ]=- GUS"}));
  }
  // Runs the command in this process and returns its exit status: 0 for a report without problems,
  // 1 when it was made but names damaged lines, 2 when nothing could be reported. What it prints
  // is read from the transcript, the problem lines from tp.report.
  int report(std::vector<std::string> words) {
    // Both outputs are emptied first, so that a test may run the command several times on one
    // board and compare the whole text of the last run alone.
    tp.face.clear_transcript();
    tp.report.clear();
    words.insert(words.begin(), "report");
    return run_program(tp.platform, words, tp.report);
  }
  // Splits the transcript at its newlines. A blank line stays as an empty string, so an index here
  // is the row on the screen counted from 0: row 0 is the heading and row 1 the first caller.
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    std::string t = transcript();
    for (size_t at = 0; at < t.size();) {
      size_t end = t.find('\n', at);
      out.push_back(t.substr(at, end - at));
      at = end + 1;
    }
    return out;
  }
};

// Node 2 is named first on purpose. A report that simply let the log read last win would take JANE
// ROE's PASSED of 06-14 from node 1; her FAILED of 06-15 shows up only if the stamps are compared.
const std::vector<std::string> kNodes = {"--log", "NODE2/TRV.LOG", "--log", "NODE1/TRV.LOG"};

// The rows come in three groups: failed, passed, untested. Within the first two the highest ratio
// leads, and a caller without messages stands above any number, so BOB (none) precedes GUS (9.5)
// and JANE ROE (4.33). The untested follow by calls to go, the fewest first.
TEST(Report, LoweredFirstThenWorstRatioThenTheUntestedByCallsToGo) {
  ReportBoard b;
  ASSERT_EQ(b.report(kNodes), 0) << b.tp.report;
  std::vector<std::string> lines = b.lines();
  ASSERT_GE(lines.size(), 10u);
  // Calls to go are the limit plus one, less the count: 6 - 2 = 4 for DOT and 6 - 0 = 6 for EVE.
  // FAY's 7 is past the limit already, so her next call is checked. GIVE BACK shows the level from
  // the caller's record, which a failed check does not change there.
  const std::vector<std::string> expected = {
      "CALLER                    GIVE BACK CALLS  BASE  LAST CHECK OUTCOME RATIO",
      "BOB                              20    20     7  06-15-1996 FAILED none",
      "GUS                              20    30     0  06-16-1996 FAILED 1:9.5",
      "JANE ROE                         10    13   123  06-15-1996 FAILED 1:4.33",
      "CAL                              10     8     1  06-15-1996 PASSED 1:2.8",
      "ANN                              10     9    10  06-15-1996 PASSED 1:.9",
      "FAY                              10     7     3  not tested, checked next call",
      "DOT                              10     2    50  not tested, 4 calls to go",
      "EVE                              10     0     5  not tested, 6 calls to go",
      "",
      "8 callers, 3 FAILED their last check, 3 not yet tested; required ratio 1:3",
  };
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
  // The loop runs over the chart as well, not just the rows compared above, so that nothing wraps
  // on a screen of 80 columns.
  for (const std::string& line : lines) EXPECT_LE(line.size(), 80u) << line;
}

TEST(Report, LoweredOnlyKeepsTheWholeBoardInTheSummary) {
  ReportBoard b;
  std::vector<std::string> words = kNodes;
  // In capitals, since an option is taken in either case. It leaves out rows only: the summary
  // still counts all 8 callers, with the 3 not yet tested who have no row here.
  words.push_back("--LOWERED");
  ASSERT_EQ(b.report(words), 0) << b.tp.report;
  std::vector<std::string> lines = b.lines();
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[1].substr(0, 3), "BOB");
  EXPECT_EQ(lines[2].substr(0, 3), "GUS");
  EXPECT_EQ(lines[3].substr(0, 8), "JANE ROE");
  // The blank line comes right after the third failed caller, which shows that no passed or
  // untested row slipped in between.
  EXPECT_EQ(lines[4], "");
  EXPECT_EQ(lines[5], "8 callers, 3 FAILED their last check, 3 not yet tested; required ratio 1:3");
}

TEST(Report, ChartShowsTheBinsInBlocksOnATerminalAndPlainOtherwise) {
  for (bool terminal : {false, true}) {
    ReportBoard b;
    b.tp.face.set_on_terminal(terminal);
    ASSERT_EQ(b.report(kNodes), 0);
    std::string t = b.transcript();
    // Byte DB is the full block in code page 437. The transcript holds the program's own bytes, so
    // it is looked for as one byte here, not as the UTF-8 a modern terminal would get.
    const std::string block = terminal ? std::string(1, '\xdb') : "#";
    // Two passed callers at most 1:1.5 or 1:3, one failed up to 1:4.5, one above 1:6, one with no message.
    std::string bar40;
    // The fullest bin gets a bar of 40 and the others a share of that. No bin holds more than one
    // caller on this board, so each bin that is not empty shows the full length.
    for (int i = 0; i < 40; ++i) bar40 += block;
    EXPECT_NE(t.find("  up to 1:1.5   passed " + bar40 + " 1\n"), std::string::npos) << t;
    EXPECT_NE(t.find("  up to 1:3     passed " + bar40 + " 1\n"), std::string::npos) << t;
    EXPECT_NE(t.find("  up to 1:4.5   failed " + bar40 + " 1\n"), std::string::npos) << t;
    // An empty bin keeps its line: 40 blanks where the bar would be and the one before the number
    // make 41, so the numbers stay in one column.
    EXPECT_NE(t.find("  up to 1:6     failed " + std::string(41, ' ') + "0\n"), std::string::npos) << t;
    EXPECT_NE(t.find("  above 1:6     failed " + bar40 + " 1\n"), std::string::npos) << t;
    EXPECT_NE(t.find("  no messages   failed " + bar40 + " 1\n"), std::string::npos) << t;
    // The other kind of glyph may appear nowhere, so the two forms are not mixed within one chart.
    EXPECT_EQ(t.find(terminal ? "#" : "\xdb"), std::string::npos);
  }
}

TEST(Report, TheBoardsOwnLogByDefaultAndNoneIsNoCheckYet) {
  ReportBoard b;
  // No TRV.LOG exists in the board's directory yet, and the logs of the nodes are not looked for
  // unasked. That is a board without checks, not a failure: status 0 and all 8 callers untested.
  ASSERT_EQ(b.report({}), 0) << b.tp.report;
  EXPECT_NE(b.transcript().find("8 callers, 0 FAILED their last check, 8 not yet tested"), std::string::npos);
  b.put("TRV.LOG", b.file("NODE1/TRV.LOG"));
  // The configuration file may be given by name, here in lower case. Node 1's log alone has checks
  // of JANE ROE, ANN and BOB, which leaves 8 - 3 = 5 callers untested, and only BOB among the
  // three failed.
  ASSERT_EQ(b.report({"trv.cfg"}), 0) << b.tp.report;
  EXPECT_NE(b.transcript().find("BOB                              20    20     7  06-15-1996 FAILED none"),
            std::string::npos);
  EXPECT_NE(b.transcript().find("8 callers, 1 FAILED their last check, 5 not yet tested"), std::string::npos);
}

// A caller's latest check is the last line of a log, whatever its clock
// said (summer time ended between the two lines); only between nodes do
// the stamps decide, the year first, and of one stamp the log named later.
TEST(Report, TheLatestCheckIsALogsLastLineAndTheLaterStampBetweenNodes) {
  struct Case {
    const char* what;
    std::vector<std::string> node1, node2;
    const char* ann;                        // ANN's row from its date on
    const char* ann_node2_first = nullptr;  // when not the same
  };
  // In the third case two rules meet. Node 2's last line is its PASSED of 11:00, although its
  // FAILED of 13:00 has the later stamp; that 11:00 is then compared with node 1's 12:00 and
  // loses. Picking the latest stamp over all lines would show 1:5.5 instead. The second case fails
  // if month and day are compared before the year.
  const Case cases[] = {
      {"clock set back within one log",
       {"PASSED;02:50:00;10-27-1996;-=[ 2.5 ]=- ANN", "FAILED;02:10:00;10-27-1996;-=[ 4.5 ]=- ANN"},
       {},
       "10-27-1996 FAILED 1:4.5"},
      {"across New Year on two nodes",
       {"FAILED;23:50:00;12-31-1996;-=[ 4.5 ]=- ANN"},
       {"PASSED;00:10:00;01-01-1997;-=[ 2.5 ]=- ANN"},
       "01-01-1997 PASSED 1:2.5"},
      {"a node's last line, set back, is older than the other node's",
       {"FAILED;12:00:00;06-15-1996;-=[ 4.5 ]=- ANN"},
       {"FAILED;13:00:00;06-15-1996;-=[ 5.5 ]=- ANN", "PASSED;11:00:00;06-15-1996;-=[ 2.5 ]=- ANN"},
       "06-15-1996 FAILED 1:4.5"},
      {"one stamp on two nodes",
       {"FAILED;12:00:00;06-15-1996;-=[ 4.5 ]=- ANN"},
       {"PASSED;12:00:00;06-15-1996;-=[ 2.5 ]=- ANN"},
       "06-15-1996 PASSED 1:2.5",
       "06-15-1996 FAILED 1:4.5"},
  };
  for (const Case& c : cases) {
    // Each case runs with the logs named in both orders. The order may change the result only
    // where the stamps are equal, which is what ann_node2_first is for.
    for (bool node2_first : {false, true}) {
      ReportBoard b;
      for (const auto& [name, lines] : {std::pair{"NODE1/TRV.LOG", &c.node1}, std::pair{"NODE2/TRV.LOG", &c.node2}}) {
        std::string bytes;
        for (const std::string& line : *lines) bytes += line + "\r\n";
        // This replaces the log the board was built with, so its checks of ANN and the others are
        // gone. A node without lines still gets an empty file, because a log named after --log
        // that does not exist stops the report.
        b.put(name, bytes);
      }
      std::vector<std::string> logs = {"--log", "NODE1/TRV.LOG", "--log", "NODE2/TRV.LOG"};
      // Only the two file names change places; the --log words at 0 and 2 stay in front of them.
      if (node2_first) std::swap(logs[1], logs[3]);
      ASSERT_EQ(b.report(logs), 0) << b.tp.report;
      const char* ann = node2_first && c.ann_node2_first ? c.ann_node2_first : c.ann;
      // The newlines at both ends tie the search to a whole row, so text after the ratio or
      // another name ending in ANN would not match.
      EXPECT_NE(b.transcript().find("\nANN                              10     9    10  " + std::string(ann) + "\n"),
                std::string::npos)
          << c.what << (node2_first ? ", node 2 first\n" : "\n") << b.transcript();
    }
  }
}

// After a power cut the log may end inside a line, or in blocks of NUL
// bytes: no check is read from such a line, and the report names it.
TEST(Report, ALogLineCutShortOrOfNulBytesIsPassedOverAndNamed) {
  // A whole line with its line end, the check that must remain BOB's last one. Its 1:4.5 FAILED
  // differs from the damaged lines in outcome and ratio, so a damaged line taken as a check shows
  // in his row.
  const std::string bob_failed = "FAILED;12:00:00;06-15-1996;-=[ 4.5 ]=- BOB\r\n";
  const std::string cut = "is cut short: the log ends inside it (a power cut while it was added)";
  const std::string nul = "holds NUL bytes (blocks the disk never wrote before a power cut)";
  struct Case {
    std::string log;
    std::string named;
  };
  const Case cases[] = {
      {bob_failed + "PASSED;13:00:00;06-15-1996;-=[ 2.5 ]=- BOB", "TRV.LOG line 2 " + cut},
      {bob_failed + std::string(4096, '\0'), "TRV.LOG line 2 " + nul},
      // A hole where the door never writes a NUL: in the outcome, the
      // stamp, the ratio; a line of NULs alone, ended by the door's mark.
      // (A NUL in a name is the caller's: CheckProcess has it.)
      {bob_failed + "PASS" + std::string(3, '\0') + ";13:00:00;06-15-1996;-=[ 2.5 ]=- BOB\r\n",
       "TRV.LOG line 2 " + nul},
      {bob_failed + "PASSED;13:00:00;06-1" + std::string(5, '\0') + ";-=[ 2.5 ]=- BOB\r\n", "TRV.LOG line 2 " + nul},
      {bob_failed + "PASSED;13:00:00;06-15-1996;-=[ 2" + std::string(2, '\0') + " ]=- BOB\r\n",
       "TRV.LOG line 2 " + nul},
      {std::string(4096, '\0') + "\x1a\r\n" + bob_failed, "TRV.LOG line 1 " + nul},
      // A PASSED of BOB SMITH cut inside the name, which the door's next
      // line marked as cut: not a check of BOB.
      {bob_failed + "PASSED;13:00:00;06-15-1996;-=[ 2.5 ]=- BOB\x1a\r\nPASSED;14:00:00;06-15-1996;-=[ 2 ]=- ANN\r\n",
       "TRV.LOG line 2 is cut short: the log ended inside it (a power cut while it was added) until the door added a "
       "line after it"},
  };
  for (const Case& c : cases) {
    ReportBoard b;
    b.put("TRV.LOG", c.log);
    // Status 1, not 2: the damage is named, yet the report is still made from the lines that can
    // be read.
    EXPECT_EQ(b.report({}), 1);
    EXPECT_NE(b.transcript().find("BOB                              20    20     7  06-15-1996 FAILED 1:4.5"),
              std::string::npos)
        << c.named << "\n"
        << b.transcript();
    // The whole text is compared, so each log gives exactly one problem line. A run of 4096 NUL
    // bytes is one damaged line, not many.
    EXPECT_EQ(b.tp.report, "torva report: " + c.named +
                               "; no check is read from it: delete the line (the door adds its next line on a line "
                               "of its own)");
  }
}

// The door's failed runs of every node's log: the count of them all, and
// the latest by its stamp with the log it is in. An entry whose stamp line
// was lost still counts.
TEST(Report, TheDoorsFailuresAreCountedOverTheNodesAndTheLatestNamed) {
  ReportBoard b;
  // Added behind the node's checks: an entry without a stamp line, then one with its stamp. With
  // node 1's error 53 that makes three. The entry without a stamp counts but cannot be the latest,
  // and 06-16 on this node is later than node 1's 06-15.
  b.put("NODE2/TRV.LOG",
        b.file("NODE2/TRV.LOG") + crlf({"====[  62  1300]====", "=========================================",
                                        "ERROR OCCURRED AT: 08:00:00 06-16-1996",
                                        "=========================================", "====[  71  1400]===="}));
  // With several logs the line starts with "The logs" and names in brackets the one that holds the
  // last failure. With a single log, as below, its name stands in front and the brackets are
  // dropped.
  ASSERT_EQ(b.report(kNodes), 0) << b.tp.report;
  EXPECT_NE(b.transcript().find("\nThe logs: the door failed 3 times; the last:\n"
                                "  error 71 at 1400 on 06-16-1996, disk not ready (NODE2/TRV.LOG)\n"),
            std::string::npos)
      << b.transcript();
  ASSERT_EQ(b.report({"--log", "NODE1/TRV.LOG"}), 0) << b.tp.report;
  EXPECT_NE(
      b.transcript().find("\nNODE1/TRV.LOG: the door failed once:\n  error 53 at 1500 on 06-15-1996, file not found\n"),
      std::string::npos)
      << b.transcript();
  // A stamp line not of the trap's form gives no date.
  b.put("TRV.LOG", crlf({"ERROR OCCURRED AT: \x1b[2J 06-15-1996", "====[  62  1300]===="}));
  // The date at the end of that stamp line looks sound, but the bytes before it are not a time, so
  // the line as a whole is refused. The entry still counts, its error is told without a date, and
  // the escape sequence does not reach the screen.
  ASSERT_EQ(b.report({}), 0) << b.tp.report;
  EXPECT_NE(b.transcript().find("\nTRV.LOG: the door failed once:\n  error 62 at 1300, input past end\n"),
            std::string::npos)
      << b.transcript();
}

// The name is first given an apostrophe, so that it is text and not a formula, and then quoted for
// its comma and quotation marks, with the inner ones doubled. The order matters: an apostrophe put
// outside the quotes would break the cell. A caller without a check has four empty cells, so the
// columns stay in place.
TEST(Report, CsvHasAHeaderAndCellsASpreadsheetCannotMisread) {
  ReportBoard b;
  b.users(user_file({"10,=SUM(A1),\"X\";00013;123", "10,DOT;00002;50"}));
  b.put("TRV.LOG", crlf({"FAILED;09:00:00;06-15-1996;-=[ 4.33 ]=- =SUM(A1),\"X\""}));
  ASSERT_EQ(b.report({"--csv"}), 0) << b.tp.report;
  // Compared as a whole: the CSV has no summary, chart or blank line, which a spreadsheet would
  // read as further rows.
  EXPECT_EQ(b.transcript(),
            "name,give_back_level,calls,base,last_check_date,last_check_time,outcome,ratio,lowered,calls_to_go\n"
            "\"'=SUM(A1),\"\"X\"\"\",10,13,123,06-15-1996,09:00:00,FAILED,4.33,yes,0\n"
            "DOT,10,2,50,,,,,no,4\n");
}

// Each character a spreadsheet starts a formula with, and the same
// characters past the start, where they are plain text; a leading blank,
// which a spreadsheet drops from a cell that is not quoted.
TEST(Report, CsvKeepsEveryFormulaLeadFromActing) {
  struct Case {
    const char* name;
    const char* cell;
  };
  // The apostrophe and the quotes are separate decisions. A tab at the start needs the first
  // alone, a tab and a comma need both, and a leading blank needs quotes but no apostrophe, as it
  // starts no formula.
  for (Case c : {Case{"+1+1", "'+1+1"},
                 {"-1+1", "'-1+1"},
                 {"@SUM(A1)", "'@SUM(A1)"},
                 {"\tTAB", "'\tTAB"},
                 {"\t,X", "\"'\t,X\""},
                 {"A=+-@\tB", "A=+-@\tB"},
                 {" ANN", "\" ANN\""}}) {
    ReportBoard b;
    b.users(user_file({"10," + std::string(c.name) + ";00002;50"}));
    // An empty log gives no checks, so whatever differs between the rows comes from the name
    // alone.
    b.put("TRV.LOG", "");
    ASSERT_EQ(b.report({"--csv"}), 0) << c.name << ": " << b.tp.report;
    EXPECT_EQ(b.transcript(), csv_heading() + "\n" + c.cell + ",10,2,50,,,,,no,4\n") << c.name;
  }
}

TEST(Report, BulletinIsADisplayFilePairOfTheLowered) {
  ReportBoard b;
  // EVIL's name begins with the escape sequence that clears a screen. It must match between the
  // record and the log byte for byte, and only in the files written for callers is its escape byte
  // replaced.
  b.users(user_file({"10,JANE ROE;00013;123", "10,\x1b[2JEVIL;00020;0", "10,CAL;00008;1"}));
  b.put("TRV.LOG",
        crlf({"FAILED;09:00:00;06-15-1996;-=[ 4.33 ]=- JANE ROE", "FAILED;09:00:00;06-16-1996;-=[  ]=- \x1b[2JEVIL",
              "PASSED;09:00:00;06-15-1996;-=[ 2.8 ]=- CAL"}));
  ASSERT_EQ(b.report({"--bulletin", "BEHIND.ANS", "BEHIND.ASC"}), 0) << b.tp.report;
  EXPECT_EQ(b.transcript(), "torva report: BEHIND.ANS and BEHIND.ASC list 2 callers whose last check FAILED\n");
  // The failed callers stand as in the report, the one without messages first, and CAL, who
  // passed, is left out. In the name the escape byte has become a question mark, so what is left
  // of the sequence is plain text.
  EXPECT_EQ(b.file("BEHIND.ASC"),
            crlf({" \x0c", std::string(42, '-'), "----------- TORVA TALLY KEEPER -----------", std::string(42, '-'),
                  "-------------  LAST CHECK FAILED  --------", std::string(42, '-'), "    REQUIRED RATIO: 1:3", "",
                  "  ?[2JEVIL                 : no messages  checked 06-16-1996",
                  "  JANE ROE                 : 1:4.33  checked 06-15-1996", std::string(42, '-'), "\x10"}));
  // The ANSI file has the same lines as the plain one with colours put between the words. Every
  // escape byte in it comes from the bulletin itself, since the name has its question mark here
  // too. The ratio blinks in red, and the 0 in the next sequence ends the blinking before the
  // date.
  const std::string e = "\x1b";
  EXPECT_EQ(b.file("BEHIND.ANS"),
            crlf({e + "[?7h" + e + "[1C" + e + "[0;1m " + e + "[D\x0c", e + "[0;34m" + std::string(42, '-'),
                  "----------- " + e + "[1;33mTORVA TALLY KEEPER " + e + "[0;34m-----------",
                  "-------------  " + e + "[1;33mLAST CHECK FAILED  " + e + "[0;34m--------", std::string(42, '-'),
                  e + "[12C" + e + "[1;32mREQUIRED RATIO" + e + "[34m: " + e + "[35m1:3", "",
                  e + "[2C" + e + "[32m?[2JEVIL                 " + e + "[34m: " + e + "[5;31mno messages" + e +
                      "[0;35m  checked 06-16-1996",
                  e + "[2C" + e + "[32mJANE ROE                 " + e + "[34m: " + e + "[5;31m1:4.33" + e +
                      "[0;35m  checked 06-15-1996",
                  e + "[0;34m" + std::string(42, '-'), e + "[1;37m " + e + "[D\x10" + e + "[0m"}));

  b.put("TRV.LOG", "FAILED;09:00:00;06-15-1996;-=[ 4.33 ]=- JANE ROE\r\n");
  ASSERT_EQ(b.report({"--bulletin", "BEHIND.ANS", "BEHIND.ASC"}), 0);
  EXPECT_EQ(b.transcript(), "torva report: BEHIND.ANS and BEHIND.ASC list 1 caller whose last check FAILED\n");
  // With nobody failed the files are still written, with a sentence in place of the list. If they
  // were left alone, callers would go on seeing the names of the run before.
  b.put("TRV.LOG", "");
  ASSERT_EQ(b.report({"--bulletin", "BEHIND.ANS", "BEHIND.ASC"}), 0);
  EXPECT_NE(b.file("BEHIND.ASC").find("\r\n  No caller's last check failed.\r\n"), std::string::npos);
}

TEST(Report, DamagedRecordsAreListedAndNamedOneLineEach) {
  ReportBoard b;
  b.users(user_file({"10,ZED;2X;00050", "30,OLD;00001;5", "JUNK LINE", "10,NOBASE;00003", "10,ANN;00009;10"}));
  EXPECT_EQ(b.report({}), 1);
  const std::string path = b.path("WORK/TRVUSER.DAT");
  EXPECT_EQ(b.tp.report, "torva report: " + path +
                             " line 3: the count \"2X\" is not digits alone, so the door reads it as 2 "
                             "calls; make the line read 10,ZED;CCCCC;00050 with the count in digits\n"
                             "torva report: " +
                             path +
                             " line 4: level 30 is not among the checked levels (lines 10 to 15 of "
                             "TRV.CFG), so the door never finds this record; delete the line or check the level\n"
                             "torva report: " +
                             path +
                             " line 5: not a record (it holds no \";\"); the door passes over it: delete it\n"
                             "torva report: " +
                             path +
                             " line 6: the record lacks its message base; make it read "
                             "LEVEL,NAME;CCCCC;BASE");
  // The rows still show what the door makes of each record.
  EXPECT_NE(b.transcript().find("ZED "), std::string::npos);
  // JUNK LINE is no caller, but the other three damaged records are, along with ANN, which makes
  // 4.
  EXPECT_NE(b.transcript().find("4 callers, 0 FAILED their last check, 4 not yet tested"), std::string::npos);

  // Ten are named whole; past ten, the rest are counted on one line.
  // Records a power cut left cut short:
  for (int damaged : {10, 11}) {
    // Each of these records lacks its base, so the number of problems equals the number of
    // records: 10 is the last count named in full, and 11 leaves one for the closing line.
    std::string users = user_file({});
    std::string named;
    for (int n = 1; n <= damaged; ++n) {
      users += "10,CALLER " + std::to_string(n) + ";00001\r\n";
      if (n <= 10)
        named += (n > 1 ? "\n" : "") + ("torva report: " + path + " line " + std::to_string(n + 2) +
                                        ": the record lacks its message base; make it read LEVEL,NAME;CCCCC;BASE");
    }
    if (damaged > 10) named += "\ntorva report: " + path + ": 1 more lines like these";
    b.users(users);
    EXPECT_EQ(b.report({}), 1);
    EXPECT_EQ(b.tp.report, named) << damaged << " damaged";
  }
}

// As torva check names them: the door counts a caller on the first record
// of a name alone, whatever comes between them.
TEST(Report, RecordsOfOneNameAreNamedWithTheLineOfTheFirst) {
  ReportBoard b;
  b.users(user_file({"10,ANN;00009;10", "JUNK LINE", "10,BOB;00001;1", "20,ANN;00002;3", "10,ann;00001;1",
                     "20,BOB;00004;4", "10,ANN;00005;5"}));
  EXPECT_EQ(b.report({}), 1);
  const std::string path = b.path("WORK/TRVUSER.DAT");
  const std::string first =
      "; the door counts the caller there alone, never on this one: delete one of the two records";
  EXPECT_EQ(b.tp.report, "torva report: " + path +
                             " line 4: not a record (it holds no \";\"); the door passes over it: delete it\n"
                             "torva report: " +
                             path + " line 6: \"ANN\" is also on line 3" + first +
                             "\n"
                             "torva report: " +
                             path + " line 8: \"BOB\" is also on line 5" + first +
                             "\n"
                             "torva report: " +
                             path + " line 9: \"ANN\" is also on line 3" + first);
  // Each name is one caller, counted once.
  EXPECT_NE(b.transcript().find("\n3 callers, 0 FAILED their last check, 3 not yet tested;"), std::string::npos)
      << b.transcript();

  // Records are looked up a batch at a time: a name met again far past the
  // first batch is found too, with both lines.
  std::string many = user_file({});
  for (int n = 1; n <= 5000; ++n) many += "10,CALLER " + std::to_string(n == 4500 ? 4400 : n) + ";00001;1\r\n";
  b.users(many);
  EXPECT_EQ(b.report({}), 1);
  EXPECT_EQ(b.tp.report, "torva report: " + path + " line 4502: \"CALLER 4400\" is also on line 4402" + first);
}

// Two names whose hashes share their high half, which the look for
// repeated names sorts by: they are two callers, not one name twice.
TEST(Report, NamesOfOneHashKeyAreNotTakenForOneName) {
  // Looks for two such names by trying one after another and keeping the first name seen for each
  // key. With 32 bits spread evenly a pair turns up after some 82,000 names on average, far fewer
  // than the 4 billion possible keys, so the search is short.
  std::unordered_map<std::uint32_t, std::string> seen;
  std::string a, b;
  for (int n = 0; a.empty(); ++n) {
    std::string name = "CALLER " + std::to_string(n);
    auto [at, fresh] = seen.try_emplace(static_cast<std::uint32_t>(CheckLog::hash_of(name) >> 32), name);
    // Filling a also ends the loop. The name stored under the key was tried earlier and becomes a;
    // the present one becomes b.
    if (!fresh) a = at->second, b = name;
  }
  ReportBoard board;
  board.users(user_file({"10," + a + ";00001;1", "10," + b + ";00001;1", "10," + a + ";00001;1"}));
  EXPECT_EQ(board.report({}), 1);
  EXPECT_EQ(board.tp.report, "torva report: " + board.path("WORK/TRVUSER.DAT") + " line 5: \"" + a +
                                 "\" is also on line 3; the door counts the caller there alone, never on this "
                                 "one: delete one of the two records");
}

TEST(Report, ASingleCallerIsCountedInTheSingular) {
  ReportBoard b;
  b.users(user_file({"10,ANN;00009;10"}));
  // Node 1's log also has checks of JANE ROE and BOB, who have no record now. They are neither
  // listed nor counted, so BOB's FAILED does not show up in the summary, and they are no problem
  // either: the status stays 0.
  EXPECT_EQ(b.report({"--log", "NODE1/TRV.LOG"}), 0);
  EXPECT_NE(b.transcript().find("\n1 caller, 0 FAILED their last check, 0 not yet tested;"), std::string::npos)
      << b.transcript();
}

// Line 6 below 0 checks every counted call, but the door counts a call of
// a record with the count 0 before any check: that caller has one to go.
TEST(Report, ACountOf0HasACallToGoWhenLine6IsNegative) {
  ReportBoard b;
  BoardConfig config;
  // The usual sum, the limit plus one less the count, gives -5 + 1 - 0 = -4 for ANN, which would
  // read as checked next call. Her row must say 1 instead; BOB, whose count is 3, does get the
  // usual answer.
  config.calls_before_check = "-5";
  b.config(config);
  b.users(user_file({"10,ANN;00000;5", "10,BOB;00003;5"}));
  EXPECT_EQ(b.report({}), 0) << b.tp.report;
  EXPECT_NE(b.transcript().find("\nANN                              10     0     5  not tested, 1 call to go\n"),
            std::string::npos)
      << b.transcript();
  EXPECT_NE(b.transcript().find("\nBOB                              10     3     5  not tested, checked next call\n"),
            std::string::npos)
      << b.transcript();
}

TEST(Report, WhatStopsItIsOneLineNamingTheFileAndTheFix) {
  struct Case {
    std::vector<std::string> words;
    std::function<void(Board&)> spoil;
    std::string line;
  };
  // A bulletin with a single name is tried twice, because the option after it must not be taken
  // for the second file name. In the last case the hint about the -- replaces the usual advice on
  // a missing configuration file, as the word was most likely meant as an option.
  const Case cases[] = {
      {{"NONE.CFG"},
       nullptr,
       "torva report: NONE.CFG: file not found (error 53); run the command in the board's directory, or name the "
       "configuration file after the command; torva config NONE.CFG makes one"},
      {{},
       [](Board& b) {
         b.put("TRV.CFG", crlf({"A", "B", "10", "5"}));
       },
       "torva report: TRV.CFG: input past end (error 62); it needs fifteen lines, and lines 5 and 6 a number "
       "each; torva config TRV.CFG writes it whole"},
      {{},
       [](Board& b) { std::remove(b.path("WORK/TRVUSER.DAT").c_str()); },
       "torva report: WORK\\trvuser.dat: file not found (error 53); line 9 of TRV.CFG names the work directory, "
       "with its trailing \\; torva install makes the file there"},
      {{"--log", "NODE9/TRV.LOG"},
       nullptr,
       "torva report: NODE9/TRV.LOG: no such log; name each node's TRV.LOG after --log"},
      {{"--bulletin", "ONLY.ANS"},
       nullptr,
       "torva report: --bulletin needs two file names, the ANSI one and the plain one; torva report --help lists "
       "the options"},
      {{"--bulletin", "ONLY.ANS", "--lowered"},
       nullptr,
       "torva report: --bulletin needs two file names, the ANSI one and the plain one; torva report --help lists "
       "the options"},
      {{"--sort"}, nullptr, "torva report: unknown option \"--sort\"; torva report --help lists them"},
      {{"TRV.CFG", "OTHER.CFG"},
       nullptr,
       "torva report: unknown word \"OTHER.CFG\"; torva report --help lists what it takes"},
      // After "--" a word is a name, not an option.
      {{"--", "--LOWERED"},
       nullptr,
       "torva report: --LOWERED: file not found (error 53); every word after -- is a name, not an option: put the "
       "options before the --"},
  };
  for (const Case& c : cases) {
    ReportBoard b;
    // Most cases need no change to the board and leave this empty; calling an empty std::function
    // would throw.
    if (c.spoil) c.spoil(b);
    EXPECT_EQ(b.report(c.words), 2) << c.line;
    EXPECT_EQ(b.tp.report, c.line);
    // A command that is refused leaves no log behind in the board's directory.
    EXPECT_FALSE(b.has("TRV.LOG"));
  }
}

// Giving rights, the fix for any other refusal, would not help here.
TEST(Report, ABulletinThroughAnotherUsersLinkInASharedFolderIsNamedAsSuch) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a link to another owner";
  ReportBoard b;
  b.put("PRECIOUS", "root's");
  ASSERT_EQ(symlink("PRECIOUS", b.path("BEHIND.ANS").c_str()), 0);
  // lchown changes the owner of the link itself; chown would follow it and give away PRECIOUS
  // instead.
  ASSERT_EQ(lchown(b.path("BEHIND.ANS").c_str(), kNobody, kNogroup), 0);
  // Writable by all with the sticky bit, as /tmp is. Root passes ordinary file permissions, so the
  // refusal here has to come from whose link it is and where it lies.
  ASSERT_EQ(chmod(b.tp.dir.path().c_str(), 01777), 0);
  EXPECT_EQ(b.report({"--bulletin", "BEHIND.ANS", "BEHIND.ASC"}), 2);
  EXPECT_EQ(b.tp.report,
            "torva report: BEHIND.ANS: path/file access error (error 75); it is a link another user made, in a "
            "folder that all may write to or to a file not theirs, which is not written through; remove the link, "
            "or keep the file in a folder of the board's own");
  // The target must still hold its old text: an error told after the file had been emptied would
  // be too late.
  EXPECT_EQ(read_file(b.path("PRECIOUS")), "root's");
}

TEST(Report, LongNamesAreCutToKeepEightyColumns) {
  ReportBoard b;
  const std::string name(60, 'N');
  // The log below holds the full 60 letters, and the check is found by them: the name is cut for
  // display only.
  b.users(user_file({"10," + name + ";00013;99999"}));
  b.put("TRV.LOG", crlf({"FAILED;09:00:00;06-15-1996;-=[ 1000.0 ]=- " + name}));
  ASSERT_EQ(b.report({}), 0);
  std::vector<std::string> lines = b.lines();
  // The name column has 25 places, so 24 letters remain and the ~ marks the cut. Even with a base
  // of five digits and a ratio of 1:1000.0 the row ends at column 75.
  EXPECT_EQ(lines[1], std::string(24, 'N') + "~        10    13 99999  06-15-1996 FAILED 1:1000.0");
  for (const std::string& line : lines) EXPECT_LE(line.size(), 80u);
}

TEST(Report, ANameOverAMegabyteIsKeptWholeBesideTheOthers) {
  // Far longer than any name the door writes: kept whole all the same.
  ReportBoard b;
  // The CSV must give all 1,500,000 letters back and still show the callers before and after this
  // one with their own values. The order is that of the report: the failed, CAL who passed, then
  // ANN and BOB by calls to go.
  const std::string name(1500000, 'N');
  b.users(user_file({"10,ANN;00009;10", "10," + name + ";00013;99", "10,BOB;00002;5", "10,CAL;00009;1"}));
  b.put("TRV.LOG",
        crlf({"FAILED;09:00:00;06-15-1996;-=[ 7.5 ]=- " + name, "PASSED;09:00:00;06-15-1996;-=[ 2 ]=- CAL"}));
  ASSERT_EQ(b.report({"--csv"}), 0);
  EXPECT_EQ(b.transcript(), csv_heading() + "\n" + name + ",10,13,99,06-15-1996,09:00:00,FAILED,7.5,yes,0\n" +
                                "CAL,10,9,1,06-15-1996,09:00:00,PASSED,2,no,0\nANN,10,9,10,,,,,no,0\n" +
                                "BOB,10,2,5,,,,,no,4\n");
}

// Every comparison with a NaN is false, so sorting by the bare number would give the sort no
// consistent order. The outcome is compared first, which keeps EVE on top as the only FAILED; then
// come DOT with 2 and BOB with 1, and ANN and CAL last, in the order of their records.
TEST(Report, ARatioThatIsNoNumberComesAfterTheOthersOfItsOutcome) {
  // A "nan" typed into a log: before, it upset the order of the callers
  // around it.
  ReportBoard b;
  b.users(user_file({"10,ANN;00009;1", "10,BOB;00009;1", "10,CAL;00009;1", "10,DOT;00009;1", "10,EVE;00009;1"}));
  b.put("TRV.LOG", crlf({"PASSED;10:00:00;06-14-1996;-=[ nan ]=- ANN", "PASSED;10:00:00;06-14-1996;-=[ 1 ]=- BOB",
                         "PASSED;10:00:00;06-14-1996;-=[ -nan ]=- CAL", "PASSED;10:00:00;06-14-1996;-=[ 2 ]=- DOT",
                         "FAILED;10:00:00;06-14-1996;-=[ nan ]=- EVE"}));
  ASSERT_EQ(b.report({}), 0);
  std::vector<std::string> lines = b.lines();
  ASSERT_GE(lines.size(), 6u);
  std::string order;
  // Starts at 1 to pass over the heading; three letters are enough to tell these callers apart.
  for (size_t i = 1; i < 6; ++i) order += lines[i].substr(0, 3) + " ";
  EXPECT_EQ(order, "EVE DOT BOB ANN CAL ");
}

}  // namespace
}  // namespace torva::testing
