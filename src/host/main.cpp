// sfhost: a stand-in for the Spitfire host, enough of a board to run the
// door as the host would: drop files, the log-on and door batch files, the
// level read back, the display file the caller is shown.
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "base/error.h"
#include "base/text.h"
#include "host/host.h"

namespace {

using namespace torva::host;

// The exit statuses. kUsage also stands for output that could not be written, while kRefused is
// for a command that threw an error.
enum Status { kDone = 0, kRefused = 1, kUsage = 2 };

const char kVersion[] = "sfhost 1.10\n";
const char kUsageText[] =
    "usage: sfhost [-q] new DIR\n"
    "       sfhost [-q] start DIR\n"
    "       sfhost [-q] logon DIR NAME [--level LEVEL]\n"
    "       sfhost [-q] post DIR NAME COUNT\n"
    "       sfhost [-q] door DIR NAME LETTER\n"
    "       sfhost [-q] level DIR NAME LEVEL\n"
    "       sfhost --help | --version\n"
    "  -q  quiet: do not show the local screen (what batch files and doors print)\n";

int usage() {
  std::fputs(kUsageText, stderr);
  return kUsage;
}

// Throws on a bad level, so a command that takes one is not carried out with a made-up value.
std::int32_t level_argument(const std::string& text) {
  std::optional<std::int32_t> level = whole_number(text);
  if (!level) throw HostError("a security level is a whole number from 0 to 2147483647, not " + text);
  return *level;
}

// Whatever the command did, output that did not arrive whole makes it a
// failure (a closed pipe ends the program before this, by its signal).
int finish_output(int status) {
  // Cleared so that the number saved below comes from this flush. When an earlier write failed and
  // the flush itself succeeds, ferror still tells of it, but the number may be 0 and the message
  // then gives no reason.
  errno = 0;
  const bool unwritten = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  // Saved before fclose, which may set errno anew.
  int error = errno;
  const bool unclosed = std::fclose(stdout) != 0;
  if (!unwritten && !unclosed) return status;
  // The flush went well and only the close failed, so the close's errno is the one to report.
  if (!unwritten) error = errno;
  std::fprintf(stderr, "sfhost: standard output could not be written%s%s; what it printed is not whole\n",
               error != 0 ? ": " : "", error != 0 ? std::strerror(error) : "");
  return kUsage;
}

std::int32_t message_count_argument(const std::string& text) {
  std::optional<std::int32_t> count = whole_number(text);
  if (!count) throw HostError("the number of messages must be a whole number from 0 to 2147483647, not " + text);
  return *count;
}

char door_letter_argument(const std::string& text) {
  std::string letter = torva::upper_case(text);
  if (letter.size() != 1 || torva::menu_position(letter[0]) == 0) {
    throw HostError("a door letter is one of A to Z but G and Q, not " + text);
  }
  return letter[0];
}

// The commands on a board that is there: false when the words are none of them.
bool run_on_board(const std::vector<std::string>& words, const HostOptions& options) {
  const std::string& command = words[0];
  const std::string& directory = words[1];
  if (command == "start" && words.size() == 2) {
    Host(directory, options).start();
  } else if (command == "logon" && words.size() == 3) {
    Host(directory, options).logon(words[2]);
  } else if (command == "logon" && words.size() == 5 && words[3] == "--level") {
    Host(directory, options).logon(words[2], level_argument(words[4]));
  } else if (command == "level" && words.size() == 4) {
    Host(directory, options).set_level(words[2], level_argument(words[3]));
  } else if (command == "post" && words.size() == 4) {
    // The argument is read before the board, as its fault is told first.
    const std::int32_t count = message_count_argument(words[3]);
    Host(directory, options).post(words[2], count);
  } else if (command == "door" && words.size() == 4) {
    const char letter = door_letter_argument(words[3]);
    Host(directory, options).door(words[2], letter);
  } else {
    return false;
  }
  return true;
}

int run(const std::vector<std::string>& words, bool quiet) {
  if (words.size() == 1 && (words[0] == "--help" || words[0] == "-h")) {
    std::fputs(kUsageText, stdout);
    return kDone;
  }
  if (words.size() == 1 && words[0] == "--version") {
    std::fputs(kVersion, stdout);
    return kDone;
  }
  if (words.size() < 2) return usage();
  const std::string& command = words[0];
  const std::string& directory = words[1];
  if (command == "new" && words.size() == 2) {
    lay_out_board(directory);
    std::printf(
        "A new board in %s: SF.BAT (doors A to F), SFDOOR.MNU, SFINIT.BAT, SFSEC10.BAT, SFSEC20.BAT, "
        "SFHOST.USR and WORK/\n",
        directory.c_str());
    return kDone;
  }
  HostOptions options;
  options.quiet = quiet;
  options.terminal = ::isatty(STDOUT_FILENO) == 1;
  options.torva_path = beside_this_program("torva");
  return run_on_board(words, options) ? kDone : usage();
}

}  // namespace

// Takes the quiet switch off the front, runs the command and maps its outcome to an exit status.
// The switch counts only as the first word; anywhere else it stays among the command's words.
int main(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  bool quiet = false;
  if (!words.empty() && (words[0] == "-q" || words[0] == "--quiet")) {
    quiet = true;
    words.erase(words.begin());
  }
  int status = kDone;
  try {
    status = run(words, quiet);
  } catch (const torva::ProgramExit& exit) {
    // A ProgramExit carries its own status and prints nothing here.
    status = static_cast<int>(exit.status);
  } catch (const std::exception& error) {
    // What the command printed so far goes out before the error line, which keeps the two in order
    // when both streams lead to the same place.
    std::fflush(stdout);
    std::fprintf(stderr, "sfhost: %s\n", torva::control_bytes_as_glyphs(error.what()).c_str());
    status = kRefused;
  }
  // Reached after an error too, and output that fails here replaces the command's status with
  // kUsage.
  return finish_output(status);
}
