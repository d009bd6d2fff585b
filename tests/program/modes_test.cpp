/*
 * Checks how a command line becomes a run mode, and how a run ends. The tail loses its leading
 * blanks and is upper-cased, and a first choice of mode rests on that text alone. The fuller
 * choice also takes the shell's separate words and the disk, because a word that looks like a
 * mistyped command may name a file. The run tests drive the program on a test platform and compare
 * its exit status, report and log. The last one calls the closing of standard output directly,
 * with a fault planted in its close.
 */
#include "program/modes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include "base/error.h"
#include "dos/command_tail.h"
#include "files/system_calls.h"
#include "support/test_platform.h"

namespace torva {
namespace {

// One raw command line, the tail expected from it, and the mode expected from that tail.
struct TailCase {
  const char* raw;
  const char* tail;
  RunMode mode;
};

TEST(ModeChoice, FromTheUpperCasedTail) {
  // CONFIG counts as a prefix, so CONFIGURE X is config. The other command words must end at a
  // blank or at the end of the tail, so INSTALLX, REPORTS and CHECK.CFG go to the door as
  // configuration names. A leading dash that starts no known option gives usage, but "--" followed
  // by a blank gives door.
  const TailCase cases[] = {
      {"install", "INSTALL", RunMode::install},
      {"  Install", "INSTALL", RunMode::install},
      // The installer takes no word: its parser refuses this one.
      {"INSTALL TRV.CFG", "INSTALL TRV.CFG", RunMode::install},
      {"INSTALLX", "INSTALLX", RunMode::door},
      {"CONFIG", "CONFIG", RunMode::config},
      {"config trv.cfg", "CONFIG TRV.CFG", RunMode::config},
      {"CONFIGURE X", "CONFIGURE X", RunMode::config},
      {"CONFI", "CONFI", RunMode::door},
      {" CONFIG", "CONFIG", RunMode::config},
      {"trv.cfg /d", "TRV.CFG /D", RunMode::door},
      {"", "", RunMode::door},
      {"   ", "", RunMode::door},
      {"c:\\sf\\trv.cfg \x81", "C:\\SF\\TRV.CFG \x81", RunMode::door},
      {"report", "REPORT", RunMode::report},
      {" Report trv.cfg --csv", "REPORT TRV.CFG --CSV", RunMode::report},
      {"report.cfg", "REPORT.CFG", RunMode::door},
      {"reports", "REPORTS", RunMode::door},
      {"check", "CHECK", RunMode::board_check},
      {"Check my.cfg", "CHECK MY.CFG", RunMode::board_check},
      {"check.cfg", "CHECK.CFG", RunMode::door},
      {"checks /d", "CHECKS /D", RunMode::door},
      {"user JANE --reset", "USER JANE --RESET", RunMode::user},
      {"users.cfg /d", "USERS.CFG /D", RunMode::door},
      {"--help", "--HELP", RunMode::help},
      {"-h", "-H", RunMode::help},
      {"--version", "--VERSION", RunMode::version},
      {"--versions", "--VERSIONS", RunMode::usage},
      {"-v", "-V", RunMode::usage},
      {"-help", "-HELP", RunMode::usage},
      {"- trv.cfg", "- TRV.CFG", RunMode::usage},
      {"-- -odd.cfg", "-- -ODD.CFG", RunMode::door},
      {"./-odd.cfg /d", "./-ODD.CFG /D", RunMode::door},
  };
  for (const TailCase& c : cases) {
    // The mode is chosen from the converted tail, not from the raw text, so a wrong conversion can
    // fail both checks of a row.
    const std::string tail = command_tail(c.raw);
    EXPECT_EQ(tail, c.tail) << "\"" << c.raw << "\"";
    EXPECT_EQ(choose_mode(tail), c.mode) << "\"" << c.raw << "\"";
  }
}

// Optimal string alignment: a swap of neighbours is one edit. A name of
// four letters allows one edit, so that a short configuration name is not
// caught; a word with a dot, a path separator or a drive is a file's name.
TEST(ModeChoice, ANearMissIsWithinTwoEditsOfALongNameOrOneOfAShortOne) {
  // Each pair is a typed word and the command it is taken for, with "" for none. For example,
  // "chk" needs two letters put in to make "check", which a five-letter name allows. "uers" is
  // also two edits from "user", which has only four letters, so it matches nothing.
  const std::pair<const char*, const char*> cases[] = {
      {"reprot", "report"},
      {"REPORTS", "report"},
      {"rep0rt", "report"},
      {"rport", "report"},
      {"chek", "check"},
      {"chekc", "check"},
      {"chk", "check"},
      {"instal", "install"},
      {"isntall", "install"},
      {"uninstal", "uninstall"},
      {"unistall", "uninstall"},
      {"users", "user"},
      {"usr", "user"},
      {"uesr", "user"},
      {"confg", "config"},
      {"help", "--help"},
      {"version", "--version"},
      // Too far, or file names.
      {"us", ""},
      {"usa", ""},
      {"uers", ""},
      {"trv", ""},
      {"door", ""},
      {"checkered", ""},
      {"sf", ""},
      {"chek.cfg", ""},
      {"c:chek", ""},
      {"./reprot", ""},
      {"work\\users", ""},
      {"", ""},
  };
  for (const auto& [word, meant] : cases) EXPECT_EQ(near_command(word), meant) << word;
}

TEST(ModeChoice, TheWordsAfterTheModeWordAndTheDisk) {
  testing::TestPlatform t;
  // Both names are near misses of commands, CHEK of check and USR of user. With these files on the
  // disk they must go to the door instead of being refused.
  testing::write_file(t.dir / "CHEK", "");
  testing::write_file(t.dir / "USR TRV", "");
  struct Case {
    std::vector<std::string> words;
    RunMode mode;
    bool help;
    const char* tail;
  };
  // After "--" a word is no longer read as an option. The door and config tails drop the "--"
  // itself, while those of install and user keep it. The prefix rule for config still lets
  // config-x through, but config--help is refused.
  const Case cases[] = {
      {{"reprot"}, RunMode::usage, false, ""},
      // A word that names a file, alone or with the rest of the tail.
      {{"chek"}, RunMode::door, false, "CHEK"},
      {{"chek", "/d"}, RunMode::door, false, "CHEK /D"},
      {{"usr", "trv"}, RunMode::door, false, "USR TRV"},
      {{"usr", "trv2"}, RunMode::usage, false, ""},
      {{"--", "report"}, RunMode::door, false, "REPORT"},
      {{"--", "-odd.cfg", "/d"}, RunMode::door, false, "-ODD.CFG /D"},
      {{"config", "--", "--help"}, RunMode::config, false, "CONFIG --HELP"},
      {{"config", "-h"}, RunMode::config, true, "CONFIG -H"},
      {{"CONFIGURE", "X"}, RunMode::config, false, "CONFIGURE X"},
      {{"config--help"}, RunMode::usage, false, ""},
      {{"config-x"}, RunMode::config, false, "CONFIG-X"},
      {{"install"}, RunMode::install, false, "INSTALL"},
      {{"install", "--"}, RunMode::install, false, "INSTALL --"},
      {{"install", ""}, RunMode::install, false, "INSTALL "},
      // One word of the shell's, two of the tail's.
      {{"install trv.cfg"}, RunMode::usage, false, ""},
      {{"config --help"}, RunMode::config, true, "CONFIG --HELP"},
      {{"install", "--Help"}, RunMode::install, true, "INSTALL --HELP"},
      {{"install", "-x"}, RunMode::usage, false, ""},
      {{"user", "--", "-h"}, RunMode::user, false, "USER -- -H"},
      {{"report", "--csv", "-h"}, RunMode::report, true, "REPORT --CSV -H"},
  };
  for (const Case& c : cases) {
    std::string raw;
    // An empty word still adds its blank, which is why {"install", ""} expects the tail "INSTALL "
    // with a blank at its end.
    for (const std::string& word : c.words) raw += (raw.empty() ? "" : " ") + word;
    // The joined text cannot show where the shell split the words, so both forms are passed:
    // "install trv.cfg" given as a single word is refused.
    const ModeChoice choice = choose(raw, c.words, t.platform.disk);
    EXPECT_EQ(choice.mode, c.mode) << raw;
    EXPECT_EQ(choice.help, c.help) << raw;
    // A usage choice has to carry a reason for the refusal. Its tail is not compared, so the "" in
    // those rows checks nothing.
    if (c.mode == RunMode::usage) {
      EXPECT_NE(choice.refusal, "") << raw;
    } else {
      EXPECT_EQ(choice.tail, c.tail) << raw;
    }
    // Help makes the output a plain stream in whatever mode it is asked for: "config -h" expects
    // true, "config -- --help" false.
    EXPECT_EQ(writes_plain_stream(choice),
              c.help || c.mode == RunMode::usage || c.mode == RunMode::report || c.mode == RunMode::user)
        << raw;
  }
}

TEST(RunProgram, AFailedDoorRunEndsTrapped) {
  testing::TestPlatform t;
  // The test directory holds no SFDOORS.DAT, so the run fails with error 53 while it reads the
  // drop file, and the missing configuration name only adds the second line of the report.
  EXPECT_EQ(t.run(""), static_cast<int>(ExitStatus::not_done));
  // The trap's one-line standard report says what failed where.
  EXPECT_EQ(t.report,
            "torva: error 53: file not found (SFDOORS.DAT) at 1100, reading the host's drop file\n"
            "torva: no configuration file was named; torva --help lists the commands");
  // Only the opening rule of 41 equals signs is compared, enough to show that the trap wrote its
  // entry to the log.
  EXPECT_EQ(testing::read_file(t.dir / "TRV.LOG").substr(0, 41), std::string(41, '='));
}

TEST(RunProgram, InputEndingWhileAKeyIsAwaitedHasItsOwnStatus) {
  testing::TestPlatform t;
  testing::write_file(t.dir / "SF.BAT", ":DOOR_A\r\n");
  // No keys are supplied, so the installer's wait for one meets the end of input. That must give a
  // status of its own and some report.
  EXPECT_EQ(t.run("install"), static_cast<int>(ExitStatus::input_ended));
  EXPECT_NE(t.report, "");
}

// The last of a sysop's command's output can be lost at the close (a file
// system that writes late, as NFS does): the command has failed then too.
TEST(RunProgram, StandardOutputThatFailsToWriteOrCloseEndsASysopsCommandWithStatus2) {
  // The error number an earlier write left (0 for none), the one the close is made to fail with,
  // the status expected, and the text expected after the command's own report.
  struct Case {
    int written;
    int closed;
    int status;
    std::string added;
  };
  const std::string lost = "torva report: standard output could not be written: ";
  // When both the write and the close fail, the write's error is the one named: ENOSPC with EIO
  // reports disk full. EPIPE alone changes neither status nor report.
  const Case cases[] = {
      {0, 0, 1, ""},
      {0, EIO, 2, lost + "device I/O error (error 57); what it printed is not whole"},
      {ENOSPC, EIO, 2, lost + "disk full (error 61); what it printed is not whole"},
      {EPIPE, 0, 1, ""},
  };
  for (const Case& c : cases) {
    // Declared inside the loop so that the planted fault and the count of closes belong to one
    // case; the count is expected to be 1 in every pass.
    sys::FaultScope faults;
    if (c.closed) sys::arm(sys::Fault(sys::Call::close, c.closed));
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::string report = "torva report: a record to mend";
    ModeChoice report_command;
    report_command.mode = RunMode::report;
    // The 1 is the status the command itself ended with. It stands unless output was lost, when 2
    // takes its place. The report is extended in place, so the command's own message stays first.
    EXPECT_EQ(close_plain_output(report_command, ends[1], c.written, 1, report), c.status) << c.closed;
    EXPECT_EQ(report, "torva report: a record to mend" + (c.added.empty() ? "" : "\n" + c.added)) << c.closed;
    EXPECT_EQ(sys::calls_made(sys::Call::close), 1);
    close(ends[0]);
  }
}

}  // namespace
}  // namespace torva
