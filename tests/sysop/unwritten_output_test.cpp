// The sysop's commands and sfhost as a shell runs them with standard output
// that cannot take their lines: /dev/full, a small full disk, a pipe whose
// reader has gone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "host/run_child.h"
#include "support/board.h"
#include "support/small_disk.h"

namespace torva::testing {
namespace {

// Standard output is left out on purpose: it goes where it cannot be written, so a run is judged
// by its status and its standard error.
struct Outcome {
  int status = -1;
  std::string err;
};

// The child's standard error goes to a file in a directory of its own, so a complaint can be read
// back even when the output sits on a full device or disk.
Outcome run_into(const std::vector<std::string>& argv, const std::string& directory, const std::string& output) {
  TempDir io;
  Child child;
  child.argv = argv;
  child.directory = directory;
  child.output = output;
  child.error = io / "err";
  Outcome outcome;
  outcome.status = run_and_wait(child);
  outcome.err = read_file(io / "err");
  return outcome;
}

// ANN has a record for the user command to show, and BOB's FAILED line gives the reports a last
// check to print.
struct OutputBoard : Board {
  OutputBoard() {
    users(user_file({"10,ANN;00009;10", "10,JANE ROE;00013;123", "20,BOB;00020;7"}));
    put("TRV.LOG", "FAILED;12:00:00;06-15-1996;-=[ 4.5 ]=- BOB\r\n");
  }
};

// One board serves them in turn, so none may ask for a change: user ANN without an option just
// shows the record.
const std::vector<std::vector<std::string>> kCommands = {
    {"report"}, {"report", "--csv"}, {"report", "--lowered"}, {"user", "ANN"}, {"check"}, {"--help"}, {"--version"},
};

// Options are left out of the name a complaint begins with: report --csv gives "torva report",
// while --help alone gives "torva --help".
std::string command_name(const std::vector<std::string>& words) { return "torva " + words[0]; }

TEST(UnwrittenOutput, EverySysopCommandIntoAFullDeviceEndsWithStatusTwoAndOneLine) {
  OutputBoard board;
  const std::string users_before = board.users_text();
  for (const std::vector<std::string>& words : kCommands) {
    std::vector<std::string> argv{TORVA_BINARY};
    argv.insert(argv.end(), words.begin(), words.end());
    Outcome ran = run_into(argv, board.tp.dir.path(), "/dev/full");
    EXPECT_EQ(ran.status, 2) << words[0] << " " << ran.err;
    EXPECT_EQ(ran.err,
              command_name(words) +
                  ": standard output could not be written: disk full (error 61); what it printed is not whole\n")
        << words[0];
  }
  EXPECT_EQ(board.users_text(), users_before);
  EXPECT_FALSE(board.has("TRVRES.ANS"));
}

TEST(UnwrittenOutput, SfhostIntoAFullDeviceEndsWithStatusTwoAndOneLine) {
  TempDir root;
  const std::string board = root / "board";
  ASSERT_EQ(sfhost({"new", board}, root.path()).status, 0);
  // The order matters: ANN logs on before she posts, and new gets a directory of its own because
  // board is already laid out. The first entry spells out its type so that the loop can deduce the
  // list's.
  for (std::vector<std::string> words : {std::vector<std::string>{"--help"},
                                         {"--version"},
                                         {"new", root / "other"},
                                         {"logon", board, "ANN"},
                                         {"post", board, "ANN", "2"}}) {
    words.insert(words.begin(), SFHOST_BINARY);
    Outcome ran = run_into(words, root.path(), "/dev/full");
    EXPECT_EQ(ran.status, 2) << words[1] << " " << ran.err;
    EXPECT_TRUE(ran.err.starts_with("sfhost: standard output could not be written")) << ran.err;
    EXPECT_EQ(std::count(ran.err.begin(), ran.err.end(), '\n'), 1) << ran.err;
  }
}

TEST(UnwrittenOutput, AReportIntoAFileOnAFullDiskIsAFailure) {
  OutputBoard board;
  const std::string small = board.tp.dir / "SMALL";
  SmallDisk disk(small);
  if (!disk.refusal().empty()) GTEST_SKIP() << disk.refusal();
  // Filled before the run, so the report meets the full disk at once.
  disk.fill();
  Outcome ran = run_into({TORVA_BINARY, "report", "--csv"}, board.tp.dir.path(), small + "/report.csv");
  EXPECT_EQ(ran.status, 2) << ran.err;
  EXPECT_EQ(ran.err,
            "torva report: standard output could not be written: disk full (error 61); what it printed "
            "is not whole\n");
}

// `torva report | head` is a reader who has seen enough: no failure.
TEST(UnwrittenOutput, APipeWhoseReaderLeftStaysQuiet) {
  OutputBoard board;
  int ends[2];
  // The read end is closed before the child starts, so its first write already finds no reader;
  // closing it later would leave that to timing.
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  TempDir io;
  Child child;
  child.argv = {TORVA_BINARY, "report"};
  child.directory = board.tp.dir.path();
  child.output_fd = ends[1];
  child.error = io / "err";
  const int status = run_and_wait(child);
  ::close(ends[1]);
  // A reader who left must be told apart from a full disk, which ends with 2 and a complaint.
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read_file(io / "err"), "");
}

}  // namespace
}  // namespace torva::testing
