// The installer killed at random moments, its keys on a pipe: every host
// file it edits is afterwards its old self or the one a whole installation
// writes, never a cut one. (bench/kill_runs does the same a thousand times.)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <thread>

#include "support/installer_board.h"
#include "support/process.h"
#include "support/test_platform.h"

namespace torva::testing {
namespace {

int wait_for_group(pid_t pid) {
  int status = wait_for(pid);
  kill(-pid, SIGKILL);  // a form that outlived the installer
  return status;
}

std::string lines(const std::string& stem, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += stem + std::to_string(i) + "\r\n";
  return out;
}

TEST(InstallKill, EveryHostFileIsOldOrNewAfterAKillAtAnyMoment) {
  TempDir dir;
  std::filesystem::create_directory(dir / "WORK");
  // Long files, so that a kill can land while one is being written.
  const std::map<std::string, std::string> old_files = {
      {"SF.BAT", "@ECHO OFF\r\n" + lines("REM board line ", 20000) + ":DOOR_D\r\nGOTO START\r\n:END\r\n"},
      {"SFDOOR.MNU", "Adventure Game,SEC=10\r\n" + lines("Menu line ", 20000)},
      {"SFSEC10.BAT", lines("REM log-on line ", 20000)},
      {"SFINIT.BAT", "@ECHO OFF\r\n" + lines("REM start-up line ", 20000)},
  };
  const char* const made[] = {"SFSEC20.BAT", "SFBAT.BAK", "SFDOOR.BAK", "TRV.CFG", "WORK/TRVUSER.DAT"};
  // Door D's menu line holds another entry: "y" takes it over.
  write_file(dir / "keys", std::string("kkyk") + kFormAnswers + "y\nY\nkDy\nk");
  auto reset = [&] {
    for (const auto& [name, bytes] : old_files) write_file(dir / name, bytes);
    for (const char* name : made) std::filesystem::remove(dir / name);
  };

  reset();
  auto begin = std::chrono::steady_clock::now();
  ASSERT_EQ(wait_for_group(start_torva_group(dir.path(), {"install"}, dir / "keys")), 0);
  const auto whole = std::chrono::steady_clock::now() - begin;
  std::map<std::string, std::string> new_files;
  for (const auto& [name, bytes] : old_files) new_files[name] = read_file(dir / name);
  for (const char* name : made) new_files[name] = read_file(dir / name);
  ASSERT_NE(new_files["SF.BAT"], old_files.at("SF.BAT"));

  std::mt19937 random(4242);
  const long span_us = std::chrono::duration_cast<std::chrono::microseconds>(whole).count() * 12 / 10 + 1;
  const int signals[] = {SIGKILL, SIGTERM, SIGHUP, SIGINT};
  for (int round = 0; round < 40; ++round) {
    reset();
    pid_t pid = start_torva_group(dir.path(), {"install"}, dir / "keys");
    std::this_thread::sleep_for(std::chrono::microseconds(random() % static_cast<unsigned long>(span_us)));
    kill(-pid, signals[round % 4]);
    wait_for_group(pid);
    for (const auto& [name, bytes] : old_files) {
      std::string now = read_file(dir / name);
      EXPECT_TRUE(now == bytes || now == new_files[name]) << name << " is cut in round " << round;
    }
    for (const char* name : made) {
      EXPECT_TRUE(!file_exists(dir / name) || read_file(dir / name) == new_files[name])
          << name << " is cut in round " << round;
    }
  }
}

// A kill meant for the installer (not its group: a service manager or a
// sysop's kill names one pid) while its form is up ends the form too, and
// the installer is gone only after the form is.
TEST(InstallKill, ASignalToTheInstallerEndsItsFormFirst) {
  for (int signal : {SIGTERM, SIGHUP}) {
    TempDir dir;
    copy_fixture_board(dir.path());
    // Keys come through a FIFO held open here, so the form waits for more.
    ASSERT_EQ(mkfifo((dir / "keys").c_str(), 0600), 0);
    int keys = ::open((dir / "keys").c_str(), O_RDWR);
    ASSERT_GE(keys, 0);
    ASSERT_EQ(::write(keys, "kkyk", 4), 4);
    pid_t installer = start_torva_group(dir.path(), {"install"}, dir / "keys");
    pid_t form = wait_for_child_of(installer);
    ASSERT_NE(form, 0) << "the form never started";

    kill(installer, signal);
    EXPECT_EQ(wait_for(installer), 128 + signal);
    EXPECT_FALSE(process_exists(form)) << "the form outlived the installer after signal " << signal;
    kill(-installer, SIGKILL);
    ::close(keys);
    EXPECT_FALSE(file_exists(dir / "TRV.CFG"));
  }
}

}  // namespace
}  // namespace torva::testing
