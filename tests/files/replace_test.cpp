// The replace service as a sysop's disk meets it: protected files, links,
// owners, the order of the flushes, and what killed runs leave behind.
#include "files/replace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "base/error.h"
#include "files/files.h"
#include "files/system_calls.h"
#include "support/test_platform.h"

namespace torva {
namespace {

namespace fs = std::filesystem;
using sys::Call;
using testing::as_nobody;
using testing::error_of;
using testing::kNobody;
using testing::kNogroup;
using testing::read_file;
using testing::write_file;

struct ReplaceTest : ::testing::Test {
  testing::TestPlatform t;
  Files& files = t.platform.files;
  std::string path(std::string_view name) const { return t.dir / name; }
  std::vector<std::string> names(const std::string& folder) const {
    std::vector<std::string> found;
    for (auto& e : fs::directory_iterator(folder)) found.push_back(e.path().filename());
    std::sort(found.begin(), found.end());
    return found;
  }
  int write_through_handle(std::string_view name, FileMode mode) {
    return error_of([&] {
      TextFile out = files.open(name, mode);
      out.write_line("new");
      out.commit();
    });
  }
};

TEST_F(ReplaceTest, AWriteProtectedFileIsNotReplacedInAWritableFolder) {
  // No write bit at all is DOS's read-only attribute: it binds root too.
  for (mode_t mode : {0444u, 0555u, 0000u}) {
    for (FileMode how : {FileMode::replace, FileMode::replace_unflushed, FileMode::append, FileMode::write}) {
      write_file(path("SFDOORS.DAT"), "old\r\n");
      chmod(path("SFDOORS.DAT").c_str(), mode);
      EXPECT_EQ(write_through_handle("SFDOORS.DAT", how), kAccessError)
          << std::oct << mode << " " << static_cast<int>(how);
      chmod(path("SFDOORS.DAT").c_str(), 0644);
      EXPECT_EQ(read_file(path("SFDOORS.DAT")), "old\r\n");
    }
    EXPECT_EQ(replace_whole_file(path("SFDOORS.DAT"), "new"), 0) << "writable again";
    chmod(path("SFDOORS.DAT").c_str(), mode);
    EXPECT_EQ(replace_whole_file(path("SFDOORS.DAT"), "newer"), EACCES);
    chmod(path("SFDOORS.DAT").c_str(), 0644);
    EXPECT_EQ(read_file(path("SFDOORS.DAT")), "new");
  }
  EXPECT_EQ(names(t.dir.path()), std::vector<std::string>{"SFDOORS.DAT"});
}

// A file the running user may not write, though the folder lets them
// rename over it.
TEST_F(ReplaceTest, AnotherUsersFileIsNotReplacedInAFolderAnyoneMayWrite) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the file to another owner";
  chmod(t.dir.path().c_str(), 0777);
  write_file(path("TRVUSER.DAT"), "root's\r\n");
  chmod(path("TRVUSER.DAT").c_str(), 0644);
  int code = as_nobody([&] {
    Disk disk(t.dir.path());
    Files child(disk, {});
    int replaced = error_of([&] { child.open("TRVUSER.DAT", FileMode::replace).commit(); });
    return replaced == kAccessError && replace_whole_file(path("TRVUSER.DAT"), "x") == EACCES ? 0 : 1;
  });
  ASSERT_NE(code, 77) << "cannot drop root privileges";
  EXPECT_EQ(code, 0);
  EXPECT_EQ(read_file(path("TRVUSER.DAT")), "root's\r\n");
}

TEST_F(ReplaceTest, ALinkIsWrittenThroughToItsFinalTarget) {
  fs::create_directories(path("shared/deeper"));
  fs::create_directories(path("board"));
  write_file(path("shared/deeper/TRVUSER.DAT"), "old\r\n");
  chmod(path("shared/deeper/TRVUSER.DAT").c_str(), 0640);
  // board/TRVUSER.DAT -> ../shared/USERS (relative) -> /abs/shared/deeper/TRVUSER.DAT
  fs::create_symlink(path("shared/deeper/TRVUSER.DAT"), path("shared/USERS"));
  fs::create_symlink("../shared/USERS", path("board/TRVUSER.DAT"));
  for (FileMode how : {FileMode::replace, FileMode::replace_unflushed}) {
    EXPECT_EQ(write_through_handle("board/TRVUSER.DAT", how), 0);
    EXPECT_TRUE(fs::is_symlink(path("board/TRVUSER.DAT")));
    EXPECT_TRUE(fs::is_symlink(path("shared/USERS")));
    EXPECT_EQ(read_file(path("shared/deeper/TRVUSER.DAT")), "new\r\n");
    struct stat info {};
    ASSERT_EQ(stat(path("shared/deeper/TRVUSER.DAT").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    write_file(path("shared/deeper/TRVUSER.DAT"), "old\r\n");
  }
  // Appends follow the link as they always did.
  EXPECT_EQ(write_through_handle("board/TRVUSER.DAT", FileMode::append), 0);
  EXPECT_EQ(read_file(path("shared/deeper/TRVUSER.DAT")), "old\r\nnew\r\n");
  // A link whose target is not there yet gets it made.
  fs::create_symlink("../shared/deeper/NEW.ANS", path("board/TRVRES.ANS"));
  EXPECT_EQ(replace_whole_file(path("board/TRVRES.ANS"), "panel"), 0);
  EXPECT_TRUE(fs::is_symlink(path("board/TRVRES.ANS")));
  EXPECT_EQ(read_file(path("shared/deeper/NEW.ANS")), "panel");
  // No replacement left beside either end.
  EXPECT_EQ(names(path("board")), (std::vector<std::string>{"TRVRES.ANS", "TRVUSER.DAT"}));
  EXPECT_EQ(names(path("shared/deeper")), (std::vector<std::string>{"NEW.ANS", "TRVUSER.DAT"}));
  // A log linked to /dev/null, or to a pipe (as /dev/stderr may be), is
  // appended to it: neither has anything to flush.
  fs::create_symlink("/dev/null", path("board/TRV.LOG"));
  EXPECT_EQ(write_through_handle("board/TRV.LOG", FileMode::append), 0);
  fs::remove(path("board/TRV.LOG"));
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  fs::create_symlink("/proc/self/fd/" + std::to_string(pipe_fds[1]), path("board/TRV.LOG"));
  EXPECT_EQ(write_through_handle("board/TRV.LOG", FileMode::append), 0);
  close(pipe_fds[1]);
  char got[16] = {};
  EXPECT_EQ(read(pipe_fds[0], got, sizeof got), 5);
  EXPECT_STREQ(got, "new\r\n");
  close(pipe_fds[0]);
  fs::remove(path("board/TRV.LOG"));
  // A loop of links is refused, not followed for ever.
  fs::create_symlink("LOOP.B", path("board/LOOP.A"));
  fs::create_symlink("LOOP.A", path("board/LOOP.B"));
  EXPECT_NE(replace_whole_file(path("board/LOOP.A"), "x"), 0);
  EXPECT_TRUE(fs::is_symlink(path("board/LOOP.A")));
}

// A work folder in /tmp: another user's link there must not make root's
// door write one of root's own files.
TEST_F(ReplaceTest, ALinkAnotherUserPutInASharedFolderIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a link to another owner";
  fs::create_directories(path("public"));
  chmod(path("public").c_str(), 01777);
  write_file(path("precious"), "root's\r\n");
  fs::create_symlink("../precious", path("public/TRVUSER.DAT"));
  fs::create_symlink("../precious", path("public/TRV.LOG"));
  ASSERT_EQ(lchown(path("public/TRVUSER.DAT").c_str(), kNobody, kNogroup), 0);
  ASSERT_EQ(lchown(path("public/TRV.LOG").c_str(), kNobody, kNogroup), 0);
  for (FileMode how : {FileMode::replace, FileMode::replace_unflushed, FileMode::append, FileMode::write}) {
    EXPECT_EQ(write_through_handle("public/TRVUSER.DAT", how), kAccessError) << static_cast<int>(how);
  }
  EXPECT_EQ(replace_whole_file(path("public/TRV.LOG"), "x"), EACCES);
  EXPECT_EQ(read_file(path("precious")), "root's\r\n");
  EXPECT_EQ(names(path("public")), (std::vector<std::string>{"TRV.LOG", "TRVUSER.DAT"}));

  // Root's own link there is followed; another user's, in a folder that is
  // not shared, only to a file of that user's.
  ASSERT_EQ(lchown(path("public/TRV.LOG").c_str(), 0, 0), 0);
  EXPECT_EQ(write_through_handle("public/TRV.LOG", FileMode::append), 0);
  EXPECT_EQ(read_file(path("precious")), "root's\r\nnew\r\n");
  chmod(path("public").c_str(), 0777);
  EXPECT_EQ(write_through_handle("public/TRVUSER.DAT", FileMode::replace), kAccessError);
  EXPECT_EQ(read_file(path("precious")), "root's\r\nnew\r\n");
  ASSERT_EQ(chown(path("precious").c_str(), kNobody, kNogroup), 0);
  EXPECT_EQ(write_through_handle("public/TRVUSER.DAT", FileMode::replace), 0);
  EXPECT_EQ(read_file(path("precious")), "new\r\n");

  // Run as an ordinary user, a link of the shared folder's own owner
  // (root's, as in /tmp) is followed.
  chmod(path("public").c_str(), 01777);
  chmod(t.dir.path().c_str(), 0755);
  EXPECT_EQ(as_nobody([&] { return write_through_handle("public/TRV.LOG", FileMode::append); }), 0);
  EXPECT_EQ(read_file(path("precious")), "new\r\nnew\r\n");
}

// A display file linked to /dev/null: renamed over, the device would
// become a plain file, for every program on the machine.
TEST_F(ReplaceTest, ACharacterDeviceIsWrittenIntoAndADisksDeviceRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make device nodes";
  auto type_of = [](const std::string& p) {
    struct stat info {};
    return lstat(p.c_str(), &info) == 0 ? info.st_mode & S_IFMT : 0;
  };
  ASSERT_EQ(mknod(path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  fs::create_symlink(path("null"), path("TRVRES.ANS"));
  for (FileMode how : {FileMode::replace, FileMode::replace_unflushed}) {
    EXPECT_EQ(write_through_handle("TRVRES.ANS", how), 0) << static_cast<int>(how);
  }
  EXPECT_EQ(replace_whole_file(path("TRVRES.ANS"), "panel"), 0);
  EXPECT_EQ(type_of(path("null")), static_cast<mode_t>(S_IFCHR));
  // A block device of a number no driver holds, so that nothing is written anywhere.
  ASSERT_EQ(mknod(path("disk").c_str(), S_IFBLK | 0660, makedev(240, 0)), 0);
  EXPECT_EQ(replace_whole_file(path("disk"), "panel"), EACCES);
  EXPECT_EQ(type_of(path("disk")), static_cast<mode_t>(S_IFBLK));
  EXPECT_EQ(names(t.dir.path()), (std::vector<std::string>{"TRVRES.ANS", "disk", "null"}));
}

TEST_F(ReplaceTest, OwnerAndGroupAreKeptAndRootsNewFilesGoToTheFoldersOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can make files of another owner";
  auto owner_of = [](const std::string& p) {
    struct stat info {};
    stat(p.c_str(), &info);
    return std::pair<uid_t, gid_t>(info.st_uid, info.st_gid);
  };
  const std::pair<uid_t, gid_t> nobody{kNobody, kNogroup};
  write_file(path("SF.BAT"), "old");
  ASSERT_EQ(0, chown(path("SF.BAT").c_str(), kNobody, kNogroup));
  chmod(path("SF.BAT").c_str(), 0640);
  EXPECT_EQ(replace_whole_file(path("SF.BAT"), "new"), 0);
  EXPECT_EQ(owner_of(path("SF.BAT")), nobody);
  EXPECT_EQ(write_through_handle("SF.BAT", FileMode::replace), 0);
  EXPECT_EQ(owner_of(path("SF.BAT")), nobody);
  struct stat info {};
  stat(path("SF.BAT").c_str(), &info);
  EXPECT_EQ(info.st_mode & 07777, 0640u);

  // New files in a folder of the board's user: by replacement, by append.
  chmod(t.dir.path().c_str(), 0755);
  fs::create_directories(path("WORK"));
  ASSERT_EQ(0, chown(path("WORK").c_str(), kNobody, kNogroup));
  EXPECT_EQ(write_through_handle("WORK/TRVUSER.DAT", FileMode::replace), 0);
  EXPECT_EQ(write_through_handle("WORK/TRV.LOG", FileMode::append), 0);
  EXPECT_EQ(replace_whole_file(path("WORK/SFSEC10.BAT"), "TORVA TRV.CFG\r\n"), 0);
  for (const char* made : {"WORK/TRVUSER.DAT", "WORK/TRV.LOG", "WORK/SFSEC10.BAT"}) {
    EXPECT_EQ(owner_of(path(made)), nobody) << made;
  }
  // And the board's user can then write them.
  int code = as_nobody([&] { return replace_whole_file(path("WORK/TRVUSER.DAT"), "counted") == 0 ? 0 : 1; });
  ASSERT_NE(code, 77);
  EXPECT_EQ(code, 0);
}

TEST_F(ReplaceTest, TheNewFileIsFlushedBeforeTheRenameAndTheFolderAfter) {
  write_file(path("SFDOORS.DAT"), "old");
  auto order = [&](FileMode how) {
    sys::FaultScope watching;
    EXPECT_EQ(write_through_handle("SFDOORS.DAT", how), 0);
    std::vector<Call> seen;
    for (const sys::CallMade& made : sys::calls_seen()) {
      if (made.call == Call::write || made.call == Call::flush || made.call == Call::rename) seen.push_back(made.call);
    }
    return seen;
  };
  EXPECT_EQ(order(FileMode::replace), (std::vector<Call>{Call::write, Call::flush, Call::rename, Call::flush}));
  EXPECT_EQ(order(FileMode::replace_unflushed), (std::vector<Call>{Call::write, Call::rename}));
  EXPECT_EQ(order(FileMode::append), (std::vector<Call>{Call::write, Call::flush}));
  {
    sys::FaultScope watching;
    EXPECT_EQ(replace_whole_file(path("SFDOORS.DAT"), "x"), 0);
    EXPECT_EQ(sys::calls_made(Call::flush, ".sfdoors.dat.torva-new-"), 1);
    EXPECT_EQ(sys::calls_made(Call::flush), 2) << "the file, then its folder";
  }
}

TEST_F(ReplaceTest, LeftoversOfKilledRunsGoButOneStillBeingWrittenStays) {
  fs::create_directories(path("board"));
  write_file(path("board/SFDOORS.DAT"), "old");
  const char* const dead[] = {".SFDOORS.DAT.torva-new-k1ll3d", ".TRVRES.ANS.torva-new-abcdef",
                              ".SF.BAT.torva-new-Zz0912"};
  for (const char* name : dead) write_file(path("board/") + name, "half");
  // Not of our making: kept.
  const char* const others[] = {".SFDOORS.DAT.backup", ".SF.BAT.torva-new-toolong1", "NOTES.TXT"};
  for (const char* name : others) write_file(path("board/") + name, "sysop's");
  // One another node is writing right now holds its lock.
  const std::string live = path("board/.TRVRES.ASC.torva-new-l1v3ly");
  write_file(live, "being written");
  int held = open(live.c_str(), O_RDONLY);
  ASSERT_EQ(flock(held, LOCK_EX), 0);

  EXPECT_EQ(replace_whole_file(path("board/SFDOORS.DAT"), "new"), 0);
  std::vector<std::string> wanted = {".SF.BAT.torva-new-toolong1", ".SFDOORS.DAT.backup",
                                     ".TRVRES.ASC.torva-new-l1v3ly", "NOTES.TXT", "SFDOORS.DAT"};
  EXPECT_EQ(names(path("board")), wanted);
  EXPECT_EQ(read_file(live), "being written");
  close(held);
}

TEST_F(ReplaceTest, AReplacementInProgressIsLockedAgainstSweepers) {
  write_file(path("SFDOORS.DAT"), "old");
  TextFile out = files.open("SFDOORS.DAT", FileMode::replace);
  out.write_line("new");
  std::string temp;
  for (const std::string& name : names(t.dir.path())) {
    if (name.find(".torva-new-") != std::string::npos) temp = path(name);
  }
  ASSERT_FALSE(temp.empty());
  int fd = open(temp.c_str(), O_RDONLY);
  EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0) << "a sweeper could take it";
  close(fd);
  out.commit();
  EXPECT_EQ(read_file(path("SFDOORS.DAT")), "new\r\n");
}

}  // namespace
}  // namespace torva
