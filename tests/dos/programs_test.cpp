/*
 * Checks how a command tail is cut into arguments and joined again, and how SystemPrograms starts
 * real executables. The fixture writes a shell script that records its arguments in seen.txt in
 * whatever directory it is started in, so that one file shows both what was passed and where the
 * program ran. The tests reach the script through run_file, run_self and the command interpreter
 * of Platform.
 */
#include "dos/programs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/error.h"
#include "console/memory_face.h"
#include "frame/platform.h"
#include "support/test_platform.h"

namespace torva {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

TEST(ProgramTail, SplitOnBlanksAndJoinedWithOne) {
  EXPECT_EQ(split_tail("config trv.cfg"), (std::vector<std::string>{"config", "trv.cfg"}));
  EXPECT_EQ(split_tail("  TRV.CFG \t /D  "), (std::vector<std::string>{"TRV.CFG", "/D"}));
  EXPECT_TRUE(split_tail("   ").empty());

  char name[] = "torva", first[] = "CONFIG", second[] = "TRV.CFG";
  char* argv[] = {name, first, second, nullptr};
  EXPECT_EQ(join_arguments(3, argv), "CONFIG TRV.CFG");
  EXPECT_EQ(join_arguments(1, argv), "");
}

// A tiny executable of this system: the file being started, with its
// arguments and its working directory written where the test can see them.
class SystemProgramsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::mkdir(work().c_str(), 0755), 0);
    // printf repeats its format for each argument, so {"one", "two words"} gives "one|two words|"
    // and a blank inside an argument stays distinct from a break between two. The redirection
    // names a relative file, which lands in the working directory.
    make(script(), "#!/bin/sh\nprintf '%s|' \"$@\" > seen.txt\n", 0755);
  }
  std::string script() const { return dir / "probe"; }
  std::string work() const { return dir / "work"; }
  static void make(const std::string& path, std::string_view bytes, mode_t mode) {
    write_file(path, bytes);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
  }

  TempDir dir;
};

TEST_F(SystemProgramsTest, RunsTheFileWithItsArgumentsInTheDirectory) {
  SystemPrograms programs(script());
  EXPECT_TRUE(programs.run_file(script(), {"one", "two words"}, work()));
  EXPECT_EQ(read_file(work() + "/seen.txt"), "one|two words|");

  // The script truncates seen.txt on each start, so the text read next comes from this run alone.
  programs.run_self("config   trv.cfg", work());
  EXPECT_EQ(read_file(work() + "/seen.txt"), "config|trv.cfg|");
}

TEST_F(SystemProgramsTest, FilesThatCannotRunGiveFalse) {
  SystemPrograms programs(script());
  make(dir / "plain.exe", "#!/bin/sh\ntrue\n", 0644);
  // The mode permits execution here, so the refusal has to come from the content, which has no #!
  // line.
  make(dir / "DAILYLMT.COM", "\xb4\x09\xba\x00\x01\xcd\x21\xcd\x20", 0755);  // a DOS program
  for (const std::string name : {"plain.exe", "DAILYLMT.COM", "missing", "work"}) {
    EXPECT_FALSE(programs.run_file(dir / name, {}, work())) << name;
  }
  // run_file answers false for a file it cannot start, while run_self throws.
  EXPECT_THROW(SystemPrograms(dir / "missing").run_self("config trv.cfg", work()), TorvaError);
}

TEST_F(SystemProgramsTest, InterpreterReportsADosProgramItCannotRun) {
  make(work() + "/DAILYLMT.COM", "\xb4\x09\xcd\x21", 0755);
  MemoryFace face;
  FixedClock clock;
  SystemPrograms programs(script());
  Platform platform(face, clock, programs, Disk(work()));
  // The failed start is reported on the face and does not throw, so the next command still runs.
  platform.run_command("IF EXIST DAILYLMT.COM DAILYLMT.COM");
  platform.run_command("torva config trv.cfg");
  EXPECT_EQ(face.transcript(), "Cannot run DAILYLMT.COM on this system\n");
  EXPECT_EQ(read_file(work() + "/seen.txt"), "config|trv.cfg|");
}

}  // namespace
}  // namespace torva
