/*
 * Checks how Disk turns DOS-style names, with drive letters, either separator and any letter case,
 * into paths on a host whose file names are case-sensitive. Most tests create files under one
 * exact spelling, resolve another spelling and compare the whole resulting path. The fixture's
 * temporary folder serves both as the current directory and as drive C. Later tests cover climbing
 * with "..", changing directory, listing, error numbers and drives taken from the environment.
 */
#include "files/disk.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "base/error.h"
#include "support/test_platform.h"

namespace torva {
namespace {

using testing::file_exists;
using testing::read_file;
using testing::write_file;

namespace fs = std::filesystem;

using testing::error_of;

struct DiskTest : ::testing::Test {
  testing::TempDir dir;
  // Built from dir, so it must stay declared after it: members are initialised in declaration
  // order.
  Disk disk{dir.path(), {{'C', dir.path()}}};
  std::string path(std::string_view name) const { return dir / name; }
  void make_file(std::string_view name) {
    fs::create_directories(fs::path(path(name)).parent_path());
    write_file(path(name), "x");
  }
};

TEST_F(DiskTest, OneFileWhateverTheLetterCase) {
  make_file("DOOR.SYS");
  for (const char* name : {"door.SYS", "DOOR.SYS", "Door.sys", "door.sys"}) {
    EXPECT_EQ(disk.resolve(name), path("DOOR.SYS")) << name;
  }
}

TEST_F(DiskTest, EveryComponentAndBothSeparators) {
  make_file("srv/bbs/trv.cfg");
  // "C:SRV\\BBS\\TRV.CFG" has no separator after the colon and still starts at the folder given
  // for C.
  for (const char* name :
       {"SRV/BBS/TRV.CFG", "SRV\\BBS\\TRV.CFG", "Srv\\bbs/Trv.Cfg", "srv//BBS\\\\trv.cfg", "./SRV/./BBS/TRV.CFG",
        "C:\\SRV\\BBS\\TRV.CFG", "c:/srv/bbs/TRV.CFG", "C:SRV\\BBS\\TRV.CFG"}) {
    EXPECT_EQ(disk.resolve(name), path("srv/bbs/trv.cfg")) << name;
  }
}

TEST_F(DiskTest, ThroughADriveToTheWorkDirectory) {
  make_file("SF/WORK/TRVUSER.DAT");
  testing::TempDir elsewhere;
  // The drive's folder is given with a trailing slash, yet "C:\\" must come back without one.
  Disk other(elsewhere.path(), {{'C', dir.path() + "/"}});
  EXPECT_EQ(other.resolve("C:\\SF\\WORK\\trvuser.dat"), path("SF/WORK/TRVUSER.DAT"));
  EXPECT_EQ(other.resolve("C:\\"), dir.path());
}

TEST_F(DiskTest, ExactSpellingFirstThenAStableChoice) {
  make_file("trv.cfg");
  make_file("TRV.CFG");
  EXPECT_EQ(disk.resolve("trv.cfg"), path("trv.cfg"));
  EXPECT_EQ(disk.resolve("TRV.CFG"), path("TRV.CFG"));
  // Neither file matches exactly, so byte order decides: 'T' (0x54) comes before 't' (0x74). The
  // choice then doesn't depend on the order in which the directory returns its entries.
  EXPECT_EQ(disk.resolve("Trv.cfg"), path("TRV.CFG")) << "capitals sort first";
  EXPECT_EQ(disk.resolve("tRV.CFG"), path("TRV.CFG"));
  make_file("Door.Sys");
  make_file("door.sys");
  EXPECT_EQ(disk.resolve("DOOR.sys"), path("Door.Sys"));
}

TEST_F(DiskTest, NewFileIsCreatedAsSpelledInTheMatchedDirectory) {
  fs::create_directory(path("SF"));
  // The existing folder SF is matched despite its case, while the last part matches nothing and
  // keeps the caller's spelling.
  EXPECT_EQ(disk.resolve("sf\\NewFile.TXT"), path("SF/NewFile.TXT"));
  testing::TestPlatform t;
  // Committing with nothing written still leaves an empty file, which the append below must find
  // under its other spelling instead of making a second one.
  t.platform.files.open("Install$.tmp", FileMode::write).commit();
  EXPECT_TRUE(file_exists(t.dir / "Install$.tmp"));
  TextFile again = t.platform.files.open("INSTALL$.TMP", FileMode::append);
  again.write_line("one file");
  again.commit();
  EXPECT_EQ(read_file(t.dir / "Install$.tmp"), "one file\r\n");
  EXPECT_FALSE(file_exists(t.dir / "INSTALL$.TMP"));
}

TEST_F(DiskTest, TrailingBlanksAreNotPartOfAName) {
  make_file("SF/TRV.CFG");
  // Blanks are dropped at the end of each component, so "sf " matches SF in mid-path too.
  EXPECT_EQ(disk.resolve("sf \\trv.cfg  "), path("SF/TRV.CFG"));
}

TEST_F(DiskTest, BadNamesAndDrives) {
  EXPECT_EQ(error_of([&] { disk.resolve(""); }), kBadFileName);
  EXPECT_EQ(error_of([&] { disk.resolve("   "); }), kBadFileName);
  // A drive letter with nothing after it is a bad name, unlike "C:\\", which is the drive's top
  // folder.
  EXPECT_EQ(error_of([&] { disk.resolve("C:"); }), kBadFileName);
  // The length is passed because a plain literal would end at the NUL and leave the valid name
  // "a".
  EXPECT_EQ(error_of([&] { disk.resolve(std::string("a\0b", 3)); }), kBadFileName);
  EXPECT_EQ(error_of([&] { disk.resolve("D:\\TRV.CFG"); }), kDriveNotReady);
  EXPECT_EQ(error_of([&] { disk.resolve("d:trv.cfg"); }), kDriveNotReady);
  testing::TestPlatform t;
  EXPECT_EQ(error_of([&] { t.platform.files.open("Q:\\X", FileMode::write); }), kDriveNotReady);
}

TEST_F(DiskTest, DotDotClimbsButNotAboveADrive) {
  make_file("DOOR.SYS");
  make_file("SUB/DEEP/X.TXT");
  // Drive C starts at SUB and the current directory lies one level below it, so the two kinds of
  // name stop climbing at different places.
  Disk inside(path("SUB/DEEP"), {{'C', path("SUB")}});
  // Without a drive letter, two steps up from SUB/DEEP pass SUB and reach the folder above drive
  // C.
  EXPECT_EQ(inside.resolve("..\\..\\door.sys"), path("DOOR.SYS"));
  EXPECT_EQ(inside.resolve("..\\DEEP\\..\\..\\SUB\\deep\\x.txt"), path("SUB/DEEP/X.TXT"));
  // With the drive letter, the extra ".." stays at SUB, so DEEP is then found inside it.
  EXPECT_EQ(inside.resolve("C:\\..\\..\\DEEP\\X.TXT"), path("SUB/DEEP/X.TXT"));
  EXPECT_EQ(inside.resolve("C:..\\deep\\x.txt"), path("SUB/DEEP/X.TXT"));
  EXPECT_EQ(inside.resolve("/../.."), "/");
}

TEST_F(DiskTest, ARelativeCurrentDirectoryStillClimbs) {
  make_file("SUB/X.TXT");
  std::string old = fs::current_path().string();
  fs::current_path(path("SUB"));
  // "." has to be made absolute during construction: the process directory is put back before
  // resolve runs, and a path kept as "." would then climb from the wrong place.
  Disk relative(".");
  fs::current_path(old);
  EXPECT_EQ(relative.resolve("..\\SUB\\x.txt"), path("SUB/X.TXT"));
}

TEST_F(DiskTest, ChangeDirectoryMovesWhereShortNamesResolve) {
  make_file("SF/WORK/TRVUSER.DAT");
  EXPECT_TRUE(disk.change_directory("sf\\work"));
  EXPECT_EQ(disk.current_directory(), path("SF/WORK"));
  EXPECT_EQ(disk.resolve("trvuser.dat"), path("SF/WORK/TRVUSER.DAT"));
  EXPECT_TRUE(disk.exists("TRVUSER.DAT"));
  // A missing name and a plain file are both refused, and a refusal leaves the current directory
  // unchanged.
  EXPECT_FALSE(disk.change_directory("NOWHERE"));
  EXPECT_FALSE(disk.change_directory("TRVUSER.DAT"));
  EXPECT_EQ(disk.current_directory(), path("SF/WORK"));
  EXPECT_TRUE(disk.change_directory(".."));
  EXPECT_TRUE(disk.is_directory("WORK"));
  // exists answers for files only; the same name passes is_directory.
  EXPECT_FALSE(disk.exists("WORK"));
}

TEST_F(DiskTest, ListsNamesInUpperCaseSorted) {
  make_file("sf.bat");
  make_file("Door.Sys");
  fs::create_directory(path("work"));
  EXPECT_EQ(disk.list(), (std::vector<std::string>{"DOOR.SYS", "SF.BAT", "WORK"}));
  // A missing directory lists as empty instead of raising an error.
  EXPECT_EQ(disk.list("NOWHERE"), std::vector<std::string>{});
}

TEST_F(DiskTest, MissingFileOrMissingDirectory) {
  fs::create_directory(path("SF"));
  // ENOENT alone doesn't tell which part is missing, so the parent folder decides: SF exists,
  // giving file not found, while NODIR doesn't, giving path not found.
  EXPECT_EQ(Disk::error_for(ENOENT, path("SF/NONE.TXT")), kFileNotFound);
  EXPECT_EQ(Disk::error_for(ENOENT, path("NODIR/NONE.TXT")), kPathNotFound);
  EXPECT_EQ(Disk::error_for(ENOSPC, path("SF/X")), kDiskFull);
  EXPECT_EQ(Disk::error_for(EROFS, path("SF/X")), kPermissionDenied);
}

TEST(DiskDrives, ReadFromTheEnvironment) {
  setenv("TORVA_DRIVE_Q", "/srv/board", 1);
  setenv("TORVA_DRIVE_R", "relative/dir", 1);
  std::map<char, std::string> drives = Disk::drives_from_environment();
  // Cleared before the checks so that the variables don't reach later tests in the same process.
  unsetenv("TORVA_DRIVE_Q");
  unsetenv("TORVA_DRIVE_R");
  EXPECT_EQ(drives['Q'], "/srv/board");
  // A relative folder defines no drive. count is used because operator[] would insert the missing
  // key.
  EXPECT_EQ(drives.count('R'), 0u);
}

}  // namespace
}  // namespace torva
