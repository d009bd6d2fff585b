// Runs a program to its end for the host tests, the way a sysop's shell
// would: in a directory, with given bytes on standard input, standard
// output and standard error kept apart, and `env` entries ("NAME=value")
// added to the environment.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "support/spawn.h"
#include "support/test_platform.h"

namespace torva::testing {

struct Ran {
  int status = -1;  // exit status, or 128 + signal
  std::string out, err;
};

inline Ran run_child(const std::vector<std::string>& argv, const std::string& directory, const std::string& input = {},
                     const std::vector<std::string>& env = {}) {
  TempDir io;
  write_file(io / "in", input);
  Child child;
  child.argv = argv;
  child.directory = directory;
  child.input = io / "in";
  child.output = io / "out";
  child.error = io / "err";
  child.env = env;
  Ran ran;
  ran.status = run_and_wait(child);
  ran.out = read_file(io / "out");
  ran.err = read_file(io / "err");
  return ran;
}

// The installer's keys for a board `sfhost new` laid out: title, second
// screen, "y", the first spinner; the fifteen answers of the form (ratio
// 1:2, checking after 1 call, levels 10 and 20); no to SFSEC5.BAT, yes to
// SFSEC10.BAT and SFSEC20.BAT; the second spinner; door C; the wait before
// DAILYLMT.COM. Enter is a lone LF, so that no key after it is read ahead.
inline constexpr char kHostInstallKeys[] =
    "kkyk"
    "TRVRES.ANS\nTRVRES.ASC\n10\n5\n2\n1\nSKIP.ANS\nSKIP.ASC\nWORK\\\n10\n20\n0\n0\n0\n0\n"
    "n\ny\ny\n"
    "kCk";

// sfhost with its arguments, in `directory`.
inline Ran sfhost(const std::vector<std::string>& arguments, const std::string& directory) {
  std::vector<std::string> argv{SFHOST_BINARY};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return run_child(argv, directory);
}

// The lines of a text, CR LF or LF.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace torva::testing
