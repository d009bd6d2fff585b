/*
 * Checks that an unarmed trap lets a TorvaError through in silence, while an armed one prints its
 * number, returns false and stays armed, yet still lets a ProgramExit out.
 */
#include "install/installer_trap.h"

#include <gtest/gtest.h>

#include "support/test_platform.h"

namespace torva {
namespace {

struct InstallerTrapTest : ::testing::Test {
  testing::TestPlatform t;
  InstallerTrap trap{t.platform};
  void fail_62() { raise_error(kInputPastEnd); }
};

TEST_F(InstallerTrapTest, UnarmedAFailurePropagates) {
  EXPECT_THROW(trap.attempt([&] { fail_62(); }), TorvaError);
  EXPECT_EQ(t.face.transcript(), "");
}

TEST_F(InstallerTrapTest, ArmedItReportsAndCarriesOn) {
  trap.arm();
  int done = 0;
  EXPECT_FALSE(trap.attempt([&] { fail_62(); }));
  EXPECT_TRUE(trap.attempt([&] { ++done; }));
  EXPECT_FALSE(trap.attempt([&] { raise_error(kFileNotFound); }));
  EXPECT_EQ(done, 1);
  EXPECT_TRUE(trap.armed());
  // kInputPastEnd prints as 62 and kFileNotFound as 53; the attempt that succeeds between them
  // adds no line.
  EXPECT_EQ(t.face.transcript(), "ERROR:  62 \nERROR:  53 \n");
}

TEST_F(InstallerTrapTest, OnlyServiceFailuresAreTrapped) {
  trap.arm();
  EXPECT_THROW(trap.attempt([] { throw ProgramExit{ExitStatus::input_ended, {}}; }), ProgramExit);
}

}  // namespace
}  // namespace torva
