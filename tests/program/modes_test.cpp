#include "program/modes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include "frame/error.h"
#include "frame/system_calls.h"
#include "support/test_platform.h"

namespace torva {
namespace {

struct TailCase {
  const char* raw;
  const char* tail;
  RunMode mode;
};

TEST(ModeChoice, FromTheUpperCasedTail) {
  const TailCase cases[] = {
      {"install", "INSTALL", RunMode::install},
      {"  Install", "INSTALL", RunMode::install},
      {"INSTALL TRV.CFG", "INSTALL TRV.CFG", RunMode::door},
      {"INSTALL ", "INSTALL ", RunMode::door},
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
      {"./-odd.cfg /d", "./-ODD.CFG /D", RunMode::door},
  };
  for (const TailCase& c : cases) {
    const std::string tail = command_tail(c.raw);
    EXPECT_EQ(tail, c.tail) << "\"" << c.raw << "\"";
    EXPECT_EQ(choose_mode(tail), c.mode) << "\"" << c.raw << "\"";
  }
}

TEST(RunProgram, AFailedDoorRunEndsTrappedWithEverySlotClosed) {
  testing::TestPlatform t;
  EXPECT_EQ(t.run(""), static_cast<int>(ExitStatus::trapped));
  // The trap's one-line standard report says what failed where.
  EXPECT_EQ(t.report, "torva: error 53: file not found (SFDOORS.DAT) at 1100, reading the host's drop file\n"
                      "torva: no configuration file was named; torva --help lists the commands");
  for (int slot = 1; slot <= 10; ++slot) EXPECT_FALSE(t.platform.files.is_open(slot));
  EXPECT_EQ(testing::read_file(t.dir / "TRV.LOG").substr(0, 41), std::string(41, '='));
}

TEST(RunProgram, InputEndingWhileAKeyIsAwaitedHasItsOwnStatus) {
  testing::TestPlatform t;
  testing::write_file(t.dir / "SF.BAT", ":DOOR_A\r\n");
  EXPECT_EQ(t.run("install"), static_cast<int>(ExitStatus::input_ended));
  EXPECT_NE(t.report, "");
}

// The last of a sysop's command's output can be lost at the close (a file
// system that writes late, as NFS does): the command has failed then too.
TEST(RunProgram, StandardOutputThatFailsToWriteOrCloseEndsASysopsCommandWithStatus2) {
  struct Case { int written; int closed; int status; std::string added; };
  const std::string lost = "torva report: standard output could not be written: ";
  const Case cases[] = {
      {0, 0, 1, ""},
      {0, EIO, 2, lost + "device I/O error (error 57); what it printed is not whole"},
      {ENOSPC, EIO, 2, lost + "disk full (error 61); what it printed is not whole"},
      {EPIPE, 0, 1, ""},
  };
  for (const Case& c : cases) {
    sys::FaultScope faults;
    if (c.closed) sys::arm(sys::Fault(sys::Call::close, c.closed));
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::string report = "torva report: a record to mend";
    EXPECT_EQ(close_plain_output(RunMode::report, ends[1], c.written, 1, report), c.status) << c.closed;
    EXPECT_EQ(report, "torva report: a record to mend" + (c.added.empty() ? "" : "\n" + c.added)) << c.closed;
    EXPECT_EQ(sys::calls_made(sys::Call::close), 1);
    close(ends[0]);
  }
}

}  // namespace
}  // namespace torva
