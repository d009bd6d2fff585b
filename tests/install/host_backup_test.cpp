// The installer's backup as a second name of the host file it backs up:
// the order of the flushes, and every case it leaves to a copy.
#include "install/host_backup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "files/file_bytes.h"
#include "files/replace.h"
#include "files/system_calls.h"
#include "support/test_platform.h"

namespace torva {
namespace {

namespace fs = std::filesystem;
using sys::Call;
using testing::as_nobody;
using testing::kNobody;
using testing::kNogroup;
using testing::read_file;
using testing::write_file;

// Each test gets a board directory of its own through t, and path() and names() work on it.
struct HostBackupTest : ::testing::Test {
  testing::TestPlatform t;
  std::string path(std::string_view name) const { return t.dir / name; }
  // A directory iterator returns entries in no fixed order, so the names are sorted before they
  // are compared with a written-out list. A temporary name left behind would show up here too.
  std::vector<std::string> names(const std::string& folder) const {
    std::vector<std::string> found;
    for (auto& e : fs::directory_iterator(folder)) found.push_back(e.path().filename());
    std::sort(found.begin(), found.end());
    return found;
  }
};

ino_t inode_of(const std::string& p) {
  struct stat info {};
  return lstat(p.c_str(), &info) == 0 ? info.st_ino : 0;
}

// The stamp comes from a real reading of the file, as link_backup is to compare it with what is
// there later. The result is dereferenced at once, so the file must exist and be readable.
FileStamp stamp_read(const std::string& p) { return read_file_bytes(p, "SF.BAT")->stamp(); }

TEST_F(HostBackupTest, ABackupIsASecondNameOfTheFileReadFlushedBeforeItIsNamed) {
  write_file(path("SF.BAT"), "old");
  chmod(path("SF.BAT").c_str(), 0640);
  const ino_t old = inode_of(path("SF.BAT"));
  {
    sys::FaultScope watching;
    ASSERT_EQ(link_backup(path("SF.BAT"), path("SFBAT.BAK"), stamp_read(path("SF.BAT"))), 0);
    std::vector<std::pair<Call, bool>> seen;  // the call, and whether on SF.BAT itself
    for (const sys::CallMade& made : sys::calls_seen()) {
      if (made.call == Call::link || made.call == Call::flush || made.call == Call::rename) {
        seen.push_back({made.call, made.path == path("SF.BAT")});
      }
    }
    // The old file's bytes are on the disk before any name shows them, and
    // the name is there before the file it backs up can be replaced.
    EXPECT_EQ(seen, (std::vector<std::pair<Call, bool>>{
                        {Call::flush, true}, {Call::link, false}, {Call::rename, false}, {Call::flush, false}}));
  }
  EXPECT_EQ(inode_of(path("SFBAT.BAK")), old);
  struct stat info {};
  ASSERT_EQ(stat(path("SFBAT.BAK").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  ASSERT_EQ(replace_whole_file(path("SF.BAT"), "new"), 0);
  EXPECT_EQ(read_file(path("SFBAT.BAK")), "old");
  // Again, over the backup the first time left.
  ASSERT_EQ(link_backup(path("SF.BAT"), path("SFBAT.BAK"), stamp_read(path("SF.BAT"))), 0);
  EXPECT_EQ(read_file(path("SFBAT.BAK")), "new");
  EXPECT_EQ(names(t.dir.path()), (std::vector<std::string>{"SF.BAT", "SFBAT.BAK"}));
}

TEST_F(HostBackupTest, ABackupALinkWouldMakeOtherThanACopyIsLeftToTheCopy) {
  // Each case is set up in a folder of its own holding SF.BAT "old" and
  // SFBAT.BAK "backup", after SF.BAT is read.
  struct Case {
    const char* name;
    std::function<void(const std::string& dir)> set_up;
    int error;
  };
  const Case cases[] = {
      {"SF.BAT is a symbolic link",
       [](const std::string& d) {
         fs::rename(d + "/SF.BAT", d + "/REAL.BAT");
         fs::create_symlink("REAL.BAT", d + "/SF.BAT");
       },
       EPERM},
      {"SF.BAT has another name", [](const std::string& d) { fs::create_hard_link(d + "/SF.BAT", d + "/OTHER.BAT"); },
       EMLINK},
      {"SF.BAT is write-protected", [](const std::string& d) { chmod((d + "/SF.BAT").c_str(), 0444); }, EACCES},
      {"SF.BAT changed since it was read", [](const std::string& d) { write_file(d + "/SF.BAT", "older"); }, ESTALE},
      {"SF.BAT replaced since it was read",
       [](const std::string& d) { EXPECT_EQ(replace_whole_file(d + "/SF.BAT", "old"), 0); }, ESTALE},
      {"SFBAT.BAK is a symbolic link",
       [](const std::string& d) {
         fs::remove(d + "/SFBAT.BAK");
         fs::create_symlink("ELSEWHERE.BAK", d + "/SFBAT.BAK");
       },
       EPERM},
      {"SFBAT.BAK is a folder",
       [](const std::string& d) {
         fs::remove(d + "/SFBAT.BAK");
         fs::create_directory(d + "/SFBAT.BAK");
       },
       EPERM},
      {"SFBAT.BAK is write-protected", [](const std::string& d) { chmod((d + "/SFBAT.BAK").c_str(), 0444); }, EACCES},
      {"SFBAT.BAK has a mode of its own", [](const std::string& d) { chmod((d + "/SFBAT.BAK").c_str(), 0600); }, EPERM},
      {"the link is refused: another file system", [](const std::string&) { sys::arm(sys::Fault(Call::link, EXDEV)); },
       EXDEV},
      {"the link is refused: no hard links there", [](const std::string&) { sys::arm(sys::Fault(Call::link, EPERM)); },
       EPERM},
      {"the old file cannot be flushed", [](const std::string&) { sys::arm(sys::Fault(Call::flush, EIO)); }, EIO},
  };
  for (const Case& c : cases) {
    testing::TempDir dir;
    const std::string d = dir.path(), sf_bat = d + "/SF.BAT", backup = d + "/SFBAT.BAK";
    write_file(sf_bat, "old");
    write_file(backup, "backup");
    chmod(sf_bat.c_str(), 0644);
    chmod(backup.c_str(), 0644);
    const FileStamp read = stamp_read(sf_bat);
    sys::FaultScope faults;
    c.set_up(d);
    const std::vector<std::string> before = names(d);
    const ino_t backup_inode = inode_of(backup);
    EXPECT_EQ(link_backup(sf_bat, backup, read), c.error) << c.name;
    EXPECT_EQ(names(d), before) << c.name << ": nothing left beside";
    EXPECT_EQ(inode_of(backup), backup_inode) << c.name;
    chmod(backup.c_str(), 0644);
    if (fs::is_regular_file(backup)) {
      EXPECT_EQ(read_file(backup), "backup") << c.name;
    }
  }
}

// The user the board runs as, in a folder of theirs: the link is theirs to
// make; another user's backup is not theirs to take over.
TEST_F(HostBackupTest, AnOrdinaryUserLinksTheirOwnBackupAndNotAnotherUsers) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to hand the board to nobody";
  // Making a link and renaming it need write permission on the folder, not only on the file.
  ASSERT_EQ(0, chown(t.dir.path().c_str(), kNobody, kNogroup));
  write_file(path("SF.BAT"), "old");
  ASSERT_EQ(0, chown(path("SF.BAT").c_str(), kNobody, kNogroup));
  // Each step returns its own number, so the code tells which one failed first.
  int code = as_nobody([&] {
    if (link_backup(path("SF.BAT"), path("SFBAT.BAK"), stamp_read(path("SF.BAT"))) != 0) return 1;
    if (inode_of(path("SFBAT.BAK")) != inode_of(path("SF.BAT"))) return 2;
    if (replace_whole_file(path("SF.BAT"), "new") != 0 || read_file(path("SFBAT.BAK")) != "old") return 3;
    return 0;
  });
  ASSERT_NE(code, 77) << "cannot drop root privileges";
  EXPECT_EQ(code, 0);
  // Since the replacement, the backup is the only name of the old file, so this leaves SF.BAT with
  // nobody.
  ASSERT_EQ(0, chown(path("SFBAT.BAK").c_str(), 0, 0));
  // Owning the folder is enough for the system to let nobody rename over root's file, so the
  // refusal must come from link_backup's own look at the backup.
  code = as_nobody([&] { return link_backup(path("SF.BAT"), path("SFBAT.BAK"), stamp_read(path("SF.BAT"))); });
  EXPECT_EQ(code, EACCES) << "root's backup, not writable by nobody";
  EXPECT_EQ(read_file(path("SFBAT.BAK")), "old");
}

// The first backup is made once, from the oldest bytes there are, and
// never through a link: what stands at its name is left alone, and a link
// at the last backup's name is not read through (a root-run installer
// would otherwise copy whatever it points at).
TEST_F(HostBackupTest, TheFirstBackupIsMadeOnceFromTheOldestBytesAndNeverThroughALink) {
  struct Case {
    const char* name;
    std::function<void(const std::string& dir)> set_up;
    bool old_given;
    const char* first;          // SFBAT.ORG afterwards; nullptr: none
    const char* read = "read";  // the file as read
    bool withheld = false;
  };
  const Case cases[] = {
      {"none yet: the file as read", [](const std::string&) {}, true, "read"},
      {"none yet, nor a file as read to take", [](const std::string&) {}, false, nullptr},
      {"a last backup there: it is older", [](const std::string& d) { write_file(d + "/SFBAT.BAK", "older"); }, false,
       "older"},
      {"there already", [](const std::string& d) { write_file(d + "/SFBAT.ORG", "first"); }, true, "first"},
      {"a link in its place", [](const std::string& d) { fs::create_symlink(d + "/TARGET", d + "/SFBAT.ORG"); }, true,
       nullptr},
      {"the last backup a link",
       [](const std::string& d) {
         write_file(d + "/SECRET", "secret");
         fs::create_symlink(d + "/SECRET", d + "/SFBAT.BAK");
       },
       true, "read"},
      // A copy of TORVA's lines is no board before TORVA.
      {"none yet, the file as read running TORVA", [](const std::string&) {}, true, nullptr,
       ":DOOR_B\r\nTORVA TRV.CFG /D\r\n", true},
      {"a last backup there running TORVA",
       [](const std::string& d) { write_file(d + "/SFBAT.BAK", ":DOOR_C\r\nTORVA NODE2.CFG /D\r\n"); }, true, nullptr,
       "read", true},
      {"TORVA's line outside any door section", [](const std::string&) {}, true, "TORVA TRV.CFG\r\n",
       "TORVA TRV.CFG\r\n"},
  };
  for (const Case& c : cases) {
    testing::TempDir dir;
    const std::string d = dir.path();
    c.set_up(d);
    const std::optional<std::string_view> old = c.old_given ? std::optional<std::string_view>(c.read) : std::nullopt;
    struct stat host {};
    host.st_mode = S_IFREG | 0644;
    host.st_uid = geteuid();
    host.st_gid = getegid();
    const FirstBackup kept = keep_first_backup(d + "/SFBAT.BAK", d + "/SFBAT.ORG", old, backup_names("SF.BAT"), host);
    EXPECT_EQ(kept.error, 0) << c.name;
    EXPECT_EQ(kept.withheld, c.withheld) << c.name;
    if (c.first) {
      EXPECT_FALSE(fs::is_symlink(d + "/SFBAT.ORG")) << c.name;
      EXPECT_EQ(read_file(d + "/SFBAT.ORG"), c.first) << c.name;
    } else {
      EXPECT_FALSE(fs::exists(d + "/SFBAT.ORG") && !fs::is_symlink(d + "/SFBAT.ORG")) << c.name;
    }
    EXPECT_FALSE(fs::exists(d + "/TARGET")) << c.name << ": written through the link";
  }
  {  // and the menu's first backup is not made of a menu offering TORVA's door
    testing::TempDir dir;
    const std::string d = dir.path();
    struct stat host {};
    host.st_mode = S_IFREG | 0644;
    const std::string_view menus[] = {"Door,SEC=9999\r\nTORVA Fix Security,SEC=20\r\n", "Door,SEC=9999\r\n"};
    for (std::string_view menu : menus) {
      const FirstBackup kept = keep_first_backup(d + "/SFDOOR.BAK", d + "/SFDOOR.ORG", menu, backup_names("SFDOOR.MNU"),
                                                 host);
      EXPECT_EQ(kept.withheld, menu == menus[0]) << menu;
    }
    EXPECT_EQ(read_file(d + "/SFDOOR.ORG"), menus[1]);
  }
  EXPECT_EQ(backup_names("sf.bat").first, "SFBAT.ORG");
  EXPECT_EQ(backup_names("SFDOOR.MNU").last, "SFDOOR.BAK");
  EXPECT_EQ(backup_names("sfsec10.bat").last, "SFSEC10.BAK");
  EXPECT_EQ(backup_names("SFSEC10.BAT").first, "");
}

}  // namespace
}  // namespace torva
