// Counting the call: the record stays on its line with its count one
// higher, nothing else in the file changes, and the traces are the ones the
// sysop knows.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/error.h"
#include "files/file_stamp.h"
#include "ratio/config_file.h"
#include "ratio/record_rewrite.h"
#include "ratio/user_file.h"
#include "support/board.h"

namespace torva::testing {
namespace {

TEST(RecordRewrite, CountingPassKeepsTheRecordOnItsLine) {
  Board board;
  board.caller("A", "10", "3");
  board.users(user_file({"10,A;00002;00003", "10,B;00001;00050"}));
  EXPECT_EQ(board.run(), 0);
  EXPECT_EQ(board.users_text(), user_file({"10,A;00003;00003", "10,B;00001;00050"}));
  EXPECT_EQ(board.transcript(),
            "SECURITY ->  10 \n"
            "MESSAGES ->  0 \n"
            "TIMES ON ->  2 \n"
            "---=--- TORVA v1.10 ---\n"
            "---=----[07-01-1996]----- \n"
            "--=---10,B;00001;00050\n"
            "line 781\n"
            "        1 file(s) copied\n"
            "ncall& = 3 ;\n"
            "ncall$ =3\n"
            "ncal1$ =00003\n"
            "10,A;00003;00003\n"
            "line 790\n"
            "line 799\n"
            "        1 file(s) copied\n"
            "        1 file(s) copied\n");
  // The last record too.
  board.caller("B", "10", "50");
  EXPECT_EQ(board.run(), 0);
  EXPECT_EQ(board.users_text(), user_file({"10,A;00003;00003", "10,B;00002;00050"}));
}

TEST(RecordRewrite, CheckedRunTraceLineByLine) {
  Board board;
  board.caller("JANE ROE", "5", "105");
  board.users(user_file({"10,JANE ROE;00012;100", "20,OTHER;00001;7"}));
  EXPECT_EQ(board.run(), 0);
  EXPECT_EQ(board.transcript(),
            "SECURITY ->  5 \n"
            "MESSAGES ->  5 \n"
            "TIMES ON ->  12 \n"
            "timeson =  12ratio; 2.4 \n"
            "Security in data file: 10\n"
            "sf1$=SF1\n"
            "***10,\n"
            "line481, I =  3 \n"
            "---=--- TORVA v1.10 ---\n"
            "line481, I =  3 \n"
            "---=----[07-01-1996]----- \n"
            "--=---20,OTHER;00001;7\n"
            "line 487\n"
            "        1 file(s) copied\n"
            "\xe0. 13 \n"
            "yo:00013\n"
            "10,JANE ROE;00013;100\n");
  EXPECT_EQ(board.users_text(), user_file({"10,JANE ROE;00013;100", "20,OTHER;00001;7"}));
}

TEST(RecordRewrite, CountTexts) {
  const std::pair<int, const char*> cases[] = {{1, "00001"},    {9, "00009"},     {10, "00010"},    {99, "00099"},
                                               {9999, "09999"}, {10000, "10000"}, {99999, "99999"}, {100000, "99999"}};
  for (auto [count, text] : cases) EXPECT_EQ(count_text(count), text);
}

// A sixth digit would shift the message field and corrupt the record.
TEST(RecordRewrite, FullCountStaysFiveDigits) {
  Board board;
  board.caller("A", "10", "3");
  BoardConfig config;
  config.calls_before_check = "999999";
  board.config(config);
  board.users(user_file({"10,A;99999;3"}));
  EXPECT_EQ(board.run(), 0);
  EXPECT_EQ(board.users_text(), user_file({"10,A;99999;3"}));
}

// No 16-bit line counter: a file past 32767 lines works.
TEST(RecordRewrite, LargeUserFile) {
  std::string users = user_file({});
  for (int i = 0; i < 40000; ++i) users += "10,CALLER " + std::to_string(i) + ";00001;5\r\n";
  Board board;
  board.caller("CALLER 7", "10", "5");
  board.users(users);
  EXPECT_EQ(board.run(), 0);
  std::string expected = users;
  expected.replace(expected.find("10,CALLER 7;00001;5\r\n"), 21, "10,CALLER 7;00002;5\r\n");
  EXPECT_EQ(board.users_text(), expected);
}

// Lines ended by CR LF are copied as they stand, others come out with CR LF.
// A run killed outright leaves its unfinished new user file behind; the
// next run clears it away.
TEST(RecordRewrite, LeftoversOfAKilledRewriteAreRemoved) {
  Board board;
  board.caller("A", "10", "3");
  board.users(user_file({"10,A;00001;3"}));
  board.put("WORK/.TRVUSER.DAT.torva-new-k1ll3d", "half a file");
  board.put("WORK/.TRVUSER.DAT.backup", "kept");
  board.put("WORK/NOTES.TXT", "kept");
  EXPECT_EQ(board.run(), 0);
  EXPECT_FALSE(board.has("WORK/.TRVUSER.DAT.torva-new-k1ll3d"));
  EXPECT_TRUE(board.has("WORK/.TRVUSER.DAT.backup"));
  EXPECT_TRUE(board.has("WORK/NOTES.TXT"));
  EXPECT_EQ(board.users_text(), user_file({"10,A;00002;3"}));
}

TEST(RecordRewrite, MixedLineEndsComeOutAsCrLf) {
  Board board;
  board.caller("B", "10", "3");
  board.users("--- TORVA v1.10 ---\n10,A;00001;3\r\n10,X;00001;3\r10,B;00001;3\r\n10,C;00001;3\n10,D;00001;3");
  EXPECT_EQ(board.run(), 0);
  EXPECT_EQ(board.users_text(), crlf({"--- TORVA v1.10 ---", "10,A;00001;3", "10,X;00001;3", "10,B;00002;3",
                                      "10,C;00001;3", "10,D;00001;3"}));
}

TEST(RecordRewrite, SkipFilesReplaceTheDisplayFilesOrTheDisplayFileGoes) {
  Board board;
  board.caller("A", "10", "3");
  board.users(user_file({"10,A;00001;3"}));
  board.put("TRVRES.ANS", "last caller's ansi panel");
  board.put("TRVRES.ASC", "last caller's plain panel");
  std::remove(board.path("SKIP.ASC").c_str());
  board.put("TRVTEMP.$$1", "left by an older version");
  EXPECT_EQ(board.run(), 0);
  EXPECT_EQ(board.file("TRVRES.ANS"), "skip ansi\r\n");
  EXPECT_FALSE(board.has("TRVRES.ASC"));
  EXPECT_FALSE(board.has("TRVTEMP.$$1"));
  EXPECT_FALSE(board.has("TRVTEMP.$$2"));
}

TEST(RecordRewrite, ADisplayFileThatIsItsOwnSkipFileStays) {
  BoardConfig config;
  config.ascii_skip = "TRVRES.ASC";
  Board board;
  board.config(config);
  board.caller("A", "10", "3");
  board.users(user_file({"10,A;00001;3"}));
  board.put("TRVRES.ASC", "standing text");
  EXPECT_EQ(board.run(), 0);
  EXPECT_EQ(board.file("TRVRES.ASC"), "standing text");
}

}  // namespace
}  // namespace torva::testing

namespace torva::testing {
namespace {

// The first half of a log-on run for `caller`: configuration read, record
// found; what a test does to the file next happens "on another node".
void look_up(DoorRun& run, Config& config, const Text& caller) {
  config = read_config(run, "TRV.CFG");
  std::optional<Text> found = find_user_record(run, config, caller);
  ASSERT_TRUE(found);
  caller_record(*found);
}

// Another node may count a call between this run's lookup and its rewrite:
// the rewrite then finds the record afresh under the lock.
TEST(RecordRewrite, RecordMovedByAnotherNodeSinceTheLookup) {
  for (bool moved : {false, true}) {
    Board board;
    board.users(user_file({"10,A;00001;3", "10,B;00005;3", "10,C;00002;3"}));
    DoorRun run(board.tp.platform);
    Config config;
    look_up(run, config, "B");
    if (moved) board.users(user_file({"10,B;00005;3", "10,C;00002;3", "10,A;00002;3"}));
    board.tp.face.clear_transcript();
    rewrite_user_record(run, config, "B", DoorSys{}, RewritePass::counting);
    EXPECT_EQ(board.users_text(), moved ? user_file({"10,B;00006;3", "10,C;00002;3", "10,A;00002;3"})
                                        : user_file({"10,A;00001;3", "10,B;00006;3", "10,C;00002;3"}))
        << moved;
    std::string shown = board.transcript();
    EXPECT_EQ(shown.substr(0, shown.find("line 781")),
              moved ? "---=--- TORVA v1.10 ---\n---=----[07-01-1996]----- \n--=---10,C;00002;3\n--=---10,A;00002;3\n"
                    : "---=--- TORVA v1.10 ---\n---=----[07-01-1996]----- \n---=10,A;00001;3\n--=---10,C;00002;3\n")
        << moved;
  }
}

// A record taken out by hand between the lookup and the rewrite: nothing is
// written, and the sysop is told.
TEST(RecordRewrite, RecordGoneSinceTheLookupChangesNothing) {
  for (RewritePass pass : {RewritePass::counting, RewritePass::after_check}) {
    Board board;
    board.users(user_file({"10,A;00001;3", "10,B;00005;3"}));
    DoorRun run(board.tp.platform);
    Config config;
    look_up(run, config, "B");
    std::string without = user_file({"10,A;00001;3"});
    board.users(without);
    board.tp.face.clear_transcript();
    try {
      rewrite_user_record(run, config, "B", DoorSys{}, pass);
      ADD_FAILURE() << "the rewrite went on";
    } catch (const ProgramExit& exit) {
      EXPECT_EQ(exit.status, ExitStatus::record_missing);
    }
    EXPECT_EQ(board.transcript(), pass == RewritePass::counting
                                      ? "MAJOR ERROR!!!!!!!!!!!!!!!!!!\nPress any key to continue . . .\n"
                                      : "MAJOR ERROR!!!!!!!!!!!!!!!!!!\nline 357\nPress any key to continue . . .\n");
    EXPECT_EQ(board.users_text(), without);
  }
}

// Another program rewrites the file in place to the same size and puts its
// modification time back (cp -p, touch -r), moving the record a line up.
void rewrite_keeping_size_and_time(const std::string& path, const std::string& bytes) {
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  int fd = open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ASSERT_EQ(static_cast<size_t>(before.st_size), bytes.size());
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(futimens(fd, times), 0);
  close(fd);
}

// The lookup's word for the record holds only for the file it looked at: a
// same-size change with its modification time put back is seen by the
// change time, and one no stamp shows is caught by the record's text.
TEST(RecordRewrite, ASameSizeChangeWithItsTimePutBackIsNotWrittenOver) {
  const std::string moved = user_file({"10,B;00005;3", "10,A;00001;3", "10,C;00002;3"});
  {
    Board board;
    board.users(user_file({"10,A;00001;3", "10,B;00005;3", "10,C;00002;3"}));
    DoorRun run(board.tp.platform);
    Config config;
    look_up(run, config, "B");
    rewrite_keeping_size_and_time(board.path("WORK/TRVUSER.DAT"), moved);
    rewrite_user_record(run, config, "B", DoorSys{}, RewritePass::counting);
    EXPECT_EQ(board.users_text(), user_file({"10,B;00006;3", "10,A;00001;3", "10,C;00002;3"}));
  }
  {
    // As on a share whose times the door cannot see move: the stamp the
    // lookup took stands for the changed file.
    Board board;
    board.users(user_file({"10,A;00001;3", "10,B;00005;3", "10,C;00002;3"}));
    DoorRun run(board.tp.platform);
    Config config;
    look_up(run, config, "B");
    rewrite_keeping_size_and_time(board.path("WORK/TRVUSER.DAT"), moved);
    run.record_place.stamp = change_stamp_of(board.tp.platform.files.open(board.path("WORK/TRVUSER.DAT"),
                                                                          FileMode::read));
    try {
      rewrite_user_record(run, config, "B", DoorSys{}, RewritePass::counting);
      ADD_FAILURE() << "the rewrite went on";
    } catch (const TorvaError& error) {
      EXPECT_EQ(error.number(), kDeviceError);
    }
    EXPECT_EQ(board.users_text(), moved);
  }
}

}  // namespace
}  // namespace torva::testing
