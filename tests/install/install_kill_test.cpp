// The installer killed at random moments, its keys on a pipe: every host
// file it edits is afterwards its old self or the one a whole installation
// writes, never a cut one. (bench/kill_runs does the same a thousand times.)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <thread>

#include "install/fixtures/board.h"
#include "support/test_platform.h"

extern char** environ;

namespace torva::testing {
namespace {

// `torva install` in `directory` as a process group of its own (the form it
// starts belongs to it), reading its keys from `keys`.
pid_t start_installer(const std::string& directory, const std::string& keys) {
  std::string program = TORVA_BINARY, mode = "install";
  char* argv[] = {program.data(), mode.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, keys.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  pid_t pid = 0;
  int error = posix_spawn(&pid, argv[0], &actions, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start torva");
  return pid;
}

int wait_for_group(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  kill(-pid, SIGKILL);  // a form that outlived the installer
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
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
  write_file(dir / "keys", std::string("kkyk") + kFormAnswers + "y\nY\nkDk");
  auto reset = [&] {
    for (const auto& [name, bytes] : old_files) write_file(dir / name, bytes);
    for (const char* name : made) std::filesystem::remove(dir / name);
  };

  reset();
  auto begin = std::chrono::steady_clock::now();
  ASSERT_EQ(wait_for_group(start_installer(dir.path(), dir / "keys")), 0);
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
    pid_t pid = start_installer(dir.path(), dir / "keys");
    std::this_thread::sleep_for(std::chrono::microseconds(random() % span_us));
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

}  // namespace
}  // namespace torva::testing
