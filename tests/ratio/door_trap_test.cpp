/*
 * Checks the bookkeeping that tells which step a door run failed in, and the trap that turns a
 * failure into a log entry, a notice on the screen and the end of the program. A step's location
 * number is kept in a shared integer, which a failure leaves as it was for the trap to report. The
 * trap's tests go through a fixture that expects a program exit with the not-done status. The
 * order matters: the failed step's files are closed before the trap runs, and the log is opened
 * before the notice is shown.
 */
#include "ratio/door_trap.h"

#include <gtest/gtest.h>

#include <sys/file.h>

#include <filesystem>

#include "support/test_platform.h"

namespace torva {
namespace {

using testing::crlf;
using testing::read_file;
using testing::write_file;

// The rule above and below the time in a log entry. With its CR LF it takes 43 bytes.
const std::string kEquals(41, '=');

// A step's location holds while it runs and goes back when it ends; a
// failure leaves the innermost step's, which the trap then reports.
TEST(TrapLocation, AFailureKeepsTheStepItLeft) {
  int location = 0;
  {
    TrapLocation run(location, 1000);
    {
      TrapLocation step(location, 1300);
      // Moving on within a step does not change what its end restores: location goes from 1310
      // back to 1000, not to 1300.
      step.move_to(1310);
      EXPECT_EQ(location, 1310);
    }
    EXPECT_EQ(location, 1000);
    try {
      TrapLocation step(location, 1500);
      // The exception unwinds through inner and then step, and neither may restore its old value,
      // or the 1510 would be lost.
      TrapLocation inner(location, 1510);
      raise_error(kFileNotFound);
    } catch (const TorvaError&) {
      EXPECT_EQ(location, 1510);
    }
    // A step that ends inside a handler of another failure gives its
    // location back as any other.
    try {
      raise_error(kFileNotFound);
    } catch (const TorvaError&) {
      TrapLocation step(location, 1900);
    }
    // The value given back is the one found when the step began, here the 1510 left by the earlier
    // failure and not the outer 1000.
    EXPECT_EQ(location, 1510);
  }
  EXPECT_EQ(location, 0);
}

// The platform reference is bound to a member of t, so t has to be declared before p.
struct DoorTrapTest : ::testing::Test {
  testing::TestPlatform t;
  Platform& p = t.platform;

  // Runs the handler and checks that it ends the program as trapped.
  void trap(int error, int location) {
    // Any exception other than ProgramExit passes through and fails the test that called this.
    try {
      door_trap(p, error, location);
    } catch (const ProgramExit& exit) {
      EXPECT_EQ(exit.status, ExitStatus::not_done);
      return;
    }
    ADD_FAILURE() << "door_trap returned";
  }
};

TEST_F(DoorTrapTest, AppendsTheFourLineEntry) {
  // The log is there under a lower-case name. The entry must go into that file, not into a second
  // one named TRV.LOG.
  write_file(t.dir / "trv.log", crlf({"[PASSED] earlier check line"}));
  trap(53, 1400);
  EXPECT_EQ(read_file(t.dir / "trv.log"),
            crlf({"[PASSED] earlier check line", kEquals, "ERROR OCCURRED AT: 21:05:09 07-04-1996", kEquals,
                  "====[  53  1400]===="}));
  EXPECT_FALSE(testing::file_exists(t.dir / "TRV.LOG"));
}

TEST_F(DoorTrapTest, TwoFailuresGiveTwoEntries) {
  trap(53, 1400);
  t.clock.set({1996, 12, 31, 8, 0, 1, 0.0});
  trap(62, 1100);
  EXPECT_EQ(read_file(t.dir / "TRV.LOG"),
            crlf({kEquals, "ERROR OCCURRED AT: 21:05:09 07-04-1996", kEquals, "====[  53  1400]====", kEquals,
                  "ERROR OCCURRED AT: 08:00:01 12-31-1996", kEquals, "====[  62  1100]===="}));
}

TEST_F(DoorTrapTest, ShowsTheNoticeInItsColoursAndEndsInLightGrey) {
  // Fills row 1, so the notice takes rows 2 to 4 and the cursor ends on row 5.
  p.console.print_line("SECURITY -> 10");
  trap(64, 1100);
  const Screen& screen = p.console.screen();
  EXPECT_EQ(screen.row_text(2), "ERROR OCCURRED!!! CHECK CONFIGURATION FILE!");
  EXPECT_EQ(screen.row_text(3), "Type 'TORVA CONFIG configname' to make a configuration file");
  EXPECT_EQ(screen.row_text(4), "If you have a configuration file, you must specify it on the command line");
  const int colours[] = {28, 15, 15};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(screen.cell(2 + i, 1).fg, colours[i]) << "row " << 2 + i;
    // Column 40 lies inside even the shortest notice line, which has 43 characters, so the colour
    // is checked well past its start.
    EXPECT_EQ(screen.cell(2 + i, 40).fg, colours[i]) << "row " << 2 + i;
    EXPECT_EQ(screen.cell(2 + i, 1).bg, 0);
  }
  EXPECT_EQ(screen.foreground(), 7);
  EXPECT_EQ(screen.background(), 0);
  EXPECT_EQ(screen.row(), 5);
  EXPECT_EQ(screen.column(), 1);
}

TEST_F(DoorTrapTest, AFailedStepsHandlesAreClosedBeforeTheEntryAndKeepWhatWasWritten) {
  write_file(t.dir / "TRVUSER.DAT", crlf({"10,JOHN DOE;5;3"}));
  write_file(t.dir / "SFDOORS.DAT", crlf({"old"}));
  Files& files = p.files;
  try {
    // All four files are still open when the error is raised, and leaving the try block closes
    // them before the handler calls the trap. Lines written in write and append mode stay, but the
    // unfinished replacement leaves the old SFDOORS.DAT in place.
    TextFile users = files.open("TRVUSER.DAT", FileMode::read);
    users.lock();
    TextFile work = files.open("TRVTEMP.$$1", FileMode::write);
    work.write_line("written before the failure");
    TextFile panel = files.open("PANEL.ANS", FileMode::append);
    panel.write_line("panel");
    TextFile drop = files.open("SFDOORS.DAT", FileMode::replace);
    drop.write_line("half");
    raise_error(kInputPastEnd);
  } catch (const TorvaError& error) {
    trap(error.number(), 1500);
  }
  EXPECT_EQ(read_file(t.dir / "TRVTEMP.$$1"), crlf({"written before the failure"}));
  EXPECT_EQ(read_file(t.dir / "PANEL.ANS"), crlf({"panel"}));
  EXPECT_EQ(read_file(t.dir / "SFDOORS.DAT"), crlf({"old"}));
  // The lock went with its handle: another node's change is not kept waiting.
  TextFile users = files.open("TRVUSER.DAT", FileMode::read);
  // A flock lock belongs to the open file, so one still held through the first handle would
  // conflict even within this process. LOCK_NB makes that fail at once instead of hanging the
  // test.
  EXPECT_EQ(flock(users.descriptor(), LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(read_file(t.dir / "TRV.LOG").substr(0, 43), kEquals + "\r\n");
}

TEST_F(DoorTrapTest, ALogThatCannotBeOpenedIsNotTrapped) {
  // A folder under the log's name makes the open fail. The fixture's helper is not used here,
  // because a TorvaError is expected in place of a program exit.
  std::filesystem::create_directory(t.dir / "TRV.LOG");
  try {
    door_trap(p, 53, 1400);
    FAIL() << "door_trap returned";
  } catch (const TorvaError& error) {
    EXPECT_EQ(error.number(), kAccessError);
  }
  // The empty first row shows that nothing was printed before the log failed to open.
  EXPECT_EQ(p.console.screen().row_text(1), "");
}

}  // namespace
}  // namespace torva
