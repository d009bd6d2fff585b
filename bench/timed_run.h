// One timed run of a program for the benchmarks: its wall time, its peak
// memory (wait4's, the child's own) and its exit status.
#pragma once

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "support/spawn.h"

namespace torva::bench {

struct Sample {
  double seconds = 0;
  long peak_kib = 0;
  int status = 0;
};

// Runs the child to its end; a program that cannot start ends the benchmark.
inline Sample timed_run(const testing::Child& child) {
  auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  try {
    pid = testing::spawn(child);
  } catch (const std::runtime_error& error) {
    std::fprintf(stderr, "%s\n", error.what());
    std::exit(2);
  }
  rusage usage{};
  int status = testing::wait_for(pid, &usage);
  auto end = std::chrono::steady_clock::now();
  return {std::chrono::duration<double>(end - start).count(), usage.ru_maxrss, status};
}

}  // namespace torva::bench
