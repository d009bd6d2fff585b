// The door run's files on an unlucky sysop's disk: full, write-protected,
// linked from another board. In-process through the fault seam, and as
// whole processes on real files.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "base/error.h"
#include "base/numbers.h"
#include "files/system_calls.h"
#include "ratio/locations.h"
#include "support/board.h"
#include "support/process.h"
#include "support/small_disk.h"
#include "support/spawn.h"
#include "support/test_platform.h"

namespace torva::testing {
namespace {

namespace fs = std::filesystem;
using sys::Call;
using sys::Fault;

std::string trap_line(int error, int location) {
  return "====[ " + number_text(static_cast<std::int16_t>(error)) + " " +
         number_text(static_cast<std::int32_t>(location)) + "]====";
}

bool logged(const Board& board, int error, int location) {
  return board.has("TRV.LOG") && board.file("TRV.LOG").find(trap_line(error, location)) != std::string::npos;
}

const std::string kUsers = user_file({"10,ANN;00003;5"});

TEST(FileSafety, ANewRecordThatMeetsAFullDiskLeavesTheUserFileAsItWas) {
  Board board;
  board.caller("JANE ROE", "10", "7");
  board.users(kUsers);
  {
    sys::FaultScope faults;
    sys::arm(Fault(Call::write, ENOSPC).on("trvuser.dat").writes_only(6).stays());
    EXPECT_EQ(board.run(), 1);
  }
  EXPECT_EQ(board.users_text(), kUsers);
  EXPECT_TRUE(logged(board, 61, kLocNewRecord)) << board.file("TRV.LOG");
  // Once there is room again the record is made whole; no fragment of the
  // failed one is taken for it.
  EXPECT_EQ(board.run(), 0);
  EXPECT_EQ(board.users_text(), user_file({"10,ANN;00003;5", "10,JANE ROE;00000;7"}));
}

// A program that ignores the lock puts another file in place after the
// door locked the user file and before it looks through it: what the look
// finds is not in the locked file, and neither file is written.
TEST(FileSafety, AFileRenamedIntoPlaceUnderTheLockEndsTheRunAndStaysAsPut) {
  Board board;
  board.caller("JANE ROE", "10", "7");
  board.users(kUsers);
  const std::string theirs = user_file({"10,BOB;00001;2", "10,ANN;00003;5"});
  board.put("WORK/THEIRS.DAT", theirs);
  {
    sys::FaultScope faults;
    sys::arm(Fault(Call::lock).on("trvuser.dat").running([&] {
      sys::arm(Fault(Call::open).on("trvuser.dat").running([&] {
        fs::rename(board.path("WORK/THEIRS.DAT"), board.path("WORK/TRVUSER.DAT"));
      }));
    }));
    EXPECT_EQ(board.run(), 1);
    EXPECT_EQ(sys::faults_hit(), 2);
  }
  EXPECT_EQ(board.users_text(), theirs);
  EXPECT_TRUE(logged(board, kDeviceError, kLocNewRecord)) << board.file("TRV.LOG");
}

TEST(FileSafety, ALogLineThatMeetsAFullDiskLeavesNoFragment) {
  Board board;
  board.caller("ANN", "10", "5");
  board.users(user_file({"10,ANN;00013;0"}));
  board.put("TRV.LOG", "PASSED;earlier\r\n");
  sys::FaultScope faults;
  sys::arm(Fault(Call::write, ENOSPC).on("trv.log").writes_only(9).stays());
  // The check line fails, and so does the trap's entry: the report is the
  // last word, and it names both failures.
  EXPECT_EQ(board.run(), 2);
  EXPECT_EQ(board.file("TRV.LOG"), "PASSED;earlier\r\n");
  const std::string log = board.path("TRV.LOG");
  EXPECT_EQ(board.tp.report, "torva: error 61: disk full (" + log +
                                 ") at 1800, writing the check line to TRV.LOG; "
                                 "then, writing the error entry: error 61: disk full (" +
                                 log + ")");
}

// The run fails on the user file and the entry then meets a full disk: the
// error output names the first failure, not only the second.
TEST(FileSafety, AnErrorEntryThatCannotBeWrittenLeavesTheFirstErrorNamed) {
  Board board;
  board.caller("JANE ROE", "10", "7");
  board.users(kUsers);
  sys::FaultScope faults;
  sys::arm(Fault(Call::write, EIO).on("trvuser.dat"));
  sys::arm(Fault(Call::write, ENOSPC).on("trv.log").stays());
  EXPECT_EQ(board.run(), 2);
  EXPECT_EQ(board.users_text(), kUsers);
  EXPECT_FALSE(board.has("TRV.LOG") && !board.file("TRV.LOG").empty());
  EXPECT_EQ(board.tp.report.find("torva: error 57: device I/O error ("), 0u) << board.tp.report;
  EXPECT_NE(board.tp.report.find(") at 1510, "), std::string::npos) << board.tp.report;
  EXPECT_NE(board.tp.report.find("; then, writing the error entry: error 61: disk full ("), std::string::npos)
      << board.tp.report;
}

TEST(FileSafety, AppendsAreFlushedBeforeTheRunEnds) {
  Board board;
  board.caller("JANE ROE", "10", "7");
  sys::FaultScope watching;
  EXPECT_EQ(board.run(), 0);
  EXPECT_EQ(sys::calls_made(Call::flush, "trvuser.dat"), 1);
  board.users(user_file({"10,JANE ROE;00013;0"}));
  sys::disarm_all();
  sys::watch(true);
  EXPECT_EQ(board.run(), 0);
  EXPECT_EQ(sys::calls_made(Call::flush, "trv.log"), 1);
  EXPECT_EQ(sys::calls_made(Call::flush, ".trvuser.dat.torva-new-"), 1);
  EXPECT_EQ(sys::calls_made(Call::flush, ".sfdoors.dat.torva-new-"), 1);
  EXPECT_EQ(sys::calls_made(Call::flush, ".trvres.ans.torva-new-"), 0) << "display files are made anew at every call";
}

// Runs the door as a process in the board, as nobody when `nobody` (the
// test then runs as root), and gives its exit status; 77 when privileges
// could not be dropped.
int run_door_process(Board& board, bool nobody) {
  if (!nobody) return run_torva(board.tp.dir.path(), {"TRV.CFG"});
  // The build may sit in a folder nobody cannot enter (a clone in a private
  // temporary folder): nobody runs a copy of the program from a folder of
  // its own.
  TempDir programs;
  const std::string program = programs / "torva";
  fs::copy_file(TORVA_BINARY, program);
  chmod(programs.path().c_str(), 0755);
  chmod(program.c_str(), 0755);
  return as_nobody([&] {
    Child door;
    door.argv = {program, "TRV.CFG"};
    door.directory = board.tp.dir.path();
    return wait_for(spawn(door));
  });
}

TEST(FileSafety, AWriteProtectedFileEndsTheRunInTheTrapAndStaysAsItWas) {
  struct Case {
    const char* file;
    const char* users;  // the caller's record, or none for a new caller
    int location;
  };
  const Case cases[] = {
      {"SFDOORS.DAT", "10,ANN;00013;0", kLocDropWrite},
      {"WORK/TRVUSER.DAT", "10,ANN;00013;0", kLocRewrite},
      {"WORK/TRVUSER.DAT", nullptr, kLocNewRecord},
      {"TRVRES.ANS", "10,ANN;00013;0", kLocPanels},
  };
  // Root meets DOS's read-only attribute (no write bit); an ordinary user,
  // or nobody, a file of root's they may not write. The folders stay
  // writable: renaming over the file would be allowed.
  for (bool nobody : {false, true}) {
    if (nobody && geteuid() != 0) continue;
    for (const Case& c : cases) {
      Board board;
      board.caller("ANN", "10", "5");
      board.users(c.users ? user_file({c.users}) : user_file({}));
      board.put("TRVRES.ANS", "old panel\r\n");
      for (const char* folder : {"", "WORK"}) chmod(board.path(folder).c_str(), 0777);
      for (const char* file :
           {"DOOR.SYS", "SFDOORS.DAT", "TRV.CFG", "WORK/TRVUSER.DAT", "TRVRES.ANS", "SKIP.ANS", "SKIP.ASC"})
        chmod(board.path(file).c_str(), 0666);
      chmod(board.path(c.file).c_str(), nobody ? 0644 : 0444);
      const std::string before = board.file(c.file);
      int status = run_door_process(board, nobody);
      ASSERT_NE(status, 77) << "cannot drop root privileges";
      EXPECT_EQ(status, 1) << c.file << (nobody ? " as nobody" : "");
      EXPECT_TRUE(logged(board, 75, c.location)) << c.file << "\n" << board.file("TRV.LOG");
      EXPECT_EQ(board.file(c.file), before) << c.file;
      for (const auto& entry : fs::directory_iterator(board.tp.dir.path())) {
        EXPECT_EQ(entry.path().filename().string().find(".torva-new-"), std::string::npos) << entry.path();
      }
    }
  }
}

TEST(FileSafety, AUserFileSharedByTwoBoardsThroughALinkStaysShared) {
  Board first, second;
  first.caller("ANN", "10", "5");
  second.caller("ANN", "10", "5");
  first.users(user_file({"10,ANN;00001;5"}));
  fs::remove(second.path("WORK/TRVUSER.DAT"));
  fs::create_symlink(first.path("WORK/TRVUSER.DAT"), second.path("WORK/TRVUSER.DAT"));
  EXPECT_EQ(run_torva(second.tp.dir.path(), {"TRV.CFG"}), 0);
  EXPECT_EQ(run_torva(first.tp.dir.path(), {"TRV.CFG"}), 0);
  EXPECT_EQ(run_torva(second.tp.dir.path(), {"TRV.CFG"}), 0);
  EXPECT_TRUE(fs::is_symlink(second.path("WORK/TRVUSER.DAT")));
  EXPECT_EQ(first.users_text(), user_file({"10,ANN;00004;5"}));
  EXPECT_EQ(second.users_text(), first.users_text());
}

TEST(FileSafety, ALaterRunRemovesWhatKilledRunsLeftButNotWhatALiveOneWrites) {
  Board board;
  board.caller("ANN", "10", "5");
  board.users(user_file({"10,ANN;00013;0"}));
  const char* const dead[] = {".SFDOORS.DAT.torva-new-k1ll3d", ".TRVRES.ANS.torva-new-x9y8z7",
                              ".SF.BAT.torva-new-aaaaaa", "WORK/.TRVUSER.DAT.torva-new-qwerty"};
  for (const char* name : dead) board.put(name, "half a file");
  const std::string live = board.path(".TRVRES.ASC.torva-new-l1v3ly");
  write_file(live, "another node's, being written");
  int held = open(live.c_str(), O_RDONLY);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  EXPECT_EQ(run_torva(board.tp.dir.path(), {"TRV.CFG"}), 0);
  for (const char* name : dead) EXPECT_FALSE(board.has(name)) << name;
  EXPECT_EQ(read_file(live), "another node's, being written");
  close(held);
}

TEST(FileSafety, ANewRecordOnARealFullDiskLeavesTheUserFileAsItWas) {
  Board board;
  board.caller("JANE ROE", "10", "7");
  const std::string work = board.path("WORK");
  // The user file leaves 5 bytes of its last block free: the record's
  // first bytes fit there, the rest needs a block the disk no longer has.
  std::string users = user_file({"10,ANN;00003;5"});
  while (users.size() + 64 < 4091) users += "10,CALLER " + std::to_string(users.size()) + ";00001;5\r\n";
  users += "10," + std::string(4091 - users.size() - 13, 'X') + ";00001;5\r\n";
  ASSERT_EQ(users.size(), 4091u);
  fs::remove_all(work);
  SmallDisk disk(work);
  if (!disk.refusal().empty()) GTEST_SKIP() << disk.refusal();
  board.users(users);
  disk.fill();
  EXPECT_EQ(run_torva(board.tp.dir.path(), {"TRV.CFG"}), 1);
  EXPECT_EQ(board.users_text(), users);
  EXPECT_TRUE(logged(board, 61, kLocNewRecord)) << board.file("TRV.LOG");
}

// A file-size limit (ulimit -f) met in mid-write is a write error like a
// full disk: the new file is abandoned, the user file stays as it was, and
// the trap reports it, in the log and on the error output. Without that the
// limit's signal killed the run with a record cut short, or after the
// caller was lowered and logged but with the call not counted and no word.
TEST(FileSafety, AFileSizeLimitIsAWriteErrorLikeAFullDisk) {
  if (access("/usr/bin/prlimit", X_OK) != 0) GTEST_SKIP() << "prlimit is not installed";
  struct Case {
    const char* what;
    const char* record;  // the caller's record, or none for a first log-on
    const char* messages;
    int location;
  } cases[] = {
      {"first log-on", nullptr, "7", kLocNewRecord},
      {"counted call after a FAILED", "10,JANE ROE;13;100", "101", kLocRewrite},
  };
  for (const Case& c : cases) {
    Board board;
    board.caller("JANE ROE", "10", c.messages);
    std::string users = user_file({"10,ANN;00003;5"});
    while (users.size() < 3000) users += "10,CALLER " + std::to_string(users.size()) + ";00001;5\r\n";
    if (c.record) users += std::string(c.record) + "\r\n";
    board.users(users);
    TempDir io;
    Child door;
    // A byte more than the user file holds now: the new one, a record or
    // three count digits longer, cannot be written whole.
    door.argv = {"/usr/bin/prlimit", "--fsize=" + std::to_string(users.size() + 1), TORVA_BINARY, "TRV.CFG"};
    door.directory = board.tp.dir.path();
    door.error = io / "err";
    EXPECT_EQ(wait_for(spawn(door)), 1) << c.what;
    EXPECT_EQ(board.users_text(), users) << c.what;
    const auto entries = fs::directory_iterator(board.path("WORK"));
    EXPECT_EQ(std::distance(fs::begin(entries), fs::end(entries)), 1) << c.what << ": a replacement was left";
    EXPECT_TRUE(logged(board, 61, c.location)) << c.what << "\n" << board.file("TRV.LOG");
    const std::string err = read_file(io / "err");
    EXPECT_NE(err.find("at " + std::to_string(c.location)), std::string::npos) << c.what << ": " << err;
    if (c.record) {
      EXPECT_EQ(board.file("TRV.LOG").substr(0, 7), "FAILED;") << c.what;
    }
  }
}

// The drop file read the second time names another caller (another
// node's, put in its place between the two reads): nothing is written,
// neither JANE ROE's level into BOB's file nor a check line, and the trap
// says the drop file changed.
TEST(FileSafety, ADropFileThatNamesAnotherCallerTheSecondTimeEndsInTheTrap) {
  Board board;
  board.caller("JANE ROE", "10", "110");
  const std::string users = user_file({"10,JANE ROE;00012;100", "10,BOB;00020;7"});
  board.users(users);
  const std::string bobs = sfdoors("BOB", "10");
  sys::FaultScope faults;
  sys::arm(Fault(Call::open).on("sfdoors.dat").at(2).running([&] { board.put("SFDOORS.DAT", bobs); }));
  EXPECT_EQ(board.run(), 1);
  ASSERT_EQ(sys::faults_hit(), 1) << "the door did not read the drop file twice";
  EXPECT_EQ(board.file("SFDOORS.DAT"), bobs) << "the drop file was written";
  EXPECT_EQ(board.users_text(), users);
  const std::string log = board.file("TRV.LOG");
  EXPECT_TRUE(logged(board, kFileChanged, kLocDropRead)) << log;
  EXPECT_EQ(log.find("PASSED"), std::string::npos) << log;
  EXPECT_NE(board.tp.report.find("error 65: file changed while the door ran (SFDOORS.DAT) at 1700"), std::string::npos)
      << board.tp.report;
}

// Binds a socket at `path`, as a program that serves on one leaves it.
bool make_socket(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (fd < 0 || path.size() >= sizeof address.sun_path) return false;
  path.copy(address.sun_path, path.size());
  const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return bound;
}

// A FIFO (or a socket) in the place of a file the door reads or writes: the
// open waited for another program, and the caller's log-on hung. Each ends
// the run at once with error 75 where the file is met, the trap's entry
// logged (but for TRV.LOG itself, where the one line on standard error
// says both failures), and the FIFO stays for the program it belongs to.
TEST(FileSafety, AFifoInAFilesPlaceEndsTheRunAtOnceInTheTrap) {
  struct Case {
    const char* file;
    const char* record;  // the caller's record
    const char* calls_before_check;
    int location;
    bool socket = false;
  } cases[] = {
      {"DOOR.SYS", "10,JANE ROE;00001;0", "5", kLocDoorSysMessages},
      {"SFDOORS.DAT", "10,JANE ROE;00001;0", "5", kLocCallerName},
      {"WORK/TRVUSER.DAT", nullptr, "5", kLocFirstLookup},
      {"WORK/TRVUSER.DAT", nullptr, "5", kLocFirstLookup, true},
      {"SKIP.ASC", "10,JANE ROE;00001;0", "5", kLocPanels},  // a call counted, the skip files copied
      {"TRVRES.ASC", "10,JANE ROE;00001;0", "5", kLocPanels},
      {"TRVRES.ASC", "10,JANE ROE;00001;0", "0", kLocPanels},  // tested: the panels written
      {"TRVRES.ASC", "10,JANE ROE;00001;0", "0", kLocPanels, true},
      {"TRV.LOG", "10,JANE ROE;00001;0", "0", kLocLogLine},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.file) + (c.socket ? " (a socket)" : "") + " after " + c.calls_before_check;
    Board board;
    BoardConfig config;
    config.calls_before_check = c.calls_before_check;
    board.config(config);
    board.caller("JANE ROE", "10", "3");
    if (c.record) board.users(user_file({c.record}));
    board.put("TRVRES.ASC", "an earlier caller's panel\r\n");
    const std::string place = board.path(c.file);
    fs::remove(place);
    if (c.socket) {
      ASSERT_TRUE(make_socket(place)) << what;
    } else {
      ASSERT_EQ(mkfifo(place.c_str(), 0644), 0) << what;
    }
    TempDir io;
    Child door;
    door.argv = {TORVA_BINARY, "TRV.CFG"};
    door.directory = board.tp.dir.path();
    door.error = io / "err";
    const int status = exit_status_within_five_seconds(spawn(door));
    const std::string err = read_file(io / "err");
    const std::string entry = trap_line(kAccessError, c.location);
    EXPECT_EQ(fs::status(place).type(), c.socket ? fs::file_type::socket : fs::file_type::fifo) << what;
    if (std::string(c.file) == "TRV.LOG") {
      EXPECT_EQ(status, 2) << what << " (-1: it waited)";
      EXPECT_EQ(
          err,
          "torva: error 75: path/file access error (TRV.LOG) at 1800, writing the check line to TRV.LOG; TRV.LOG "
          "is a FIFO, not a plain file: put the plain file in its place; then, writing the error entry: error 75: "
          "path/file access error (TRV.LOG)\n");
      continue;
    }
    EXPECT_EQ(status, 1) << what << " (-1: it waited)\n" << err;
    EXPECT_TRUE(logged(board, kAccessError, c.location)) << what << "\n" << board.file("TRV.LOG");
    EXPECT_NE(err.find(" at " + std::to_string(c.location) + ", "), std::string::npos) << what << ": " << err;
    EXPECT_NE(err.find(std::string(" is ") + (c.socket ? "a socket" : "a FIFO") +
                       ", not a plain file: put the plain "
                       "file in its place\n"),
              std::string::npos)
        << what << ": " << err;
    // A stale panel is never left for the caller: the skip file's copy failed.
    if (std::string(c.file) == "SKIP.ASC") {
      EXPECT_FALSE(board.has("TRVRES.ASC")) << what;
    }
  }
}

}  // namespace
}  // namespace torva::testing
