/*
 * Fills a directory with the starting files of a board. lay_out_board makes the directory, refuses
 * one that already holds SF.BAT or SFHOST.USR, adds WORK and then writes the files listed by
 * new_board_files one after another. Every failure it detects itself is thrown as a HostError
 * naming the path.
 */
#include <filesystem>
#include <string>
#include <vector>

#include "files/replace.h"
#include "host/host.h"

namespace torva::host {

namespace {

// The lines carry no line ends; lay_out_board adds them when it writes.
struct NewBoardFile {
  const char* name;
  std::vector<std::string> lines;
};

std::vector<std::string> new_sf_bat_lines() {
  std::vector<std::string> lines = {"@ECHO OFF",
                                    "REM The host runs the lines under :DOOR_<letter> when a caller picks that door"};
  const char* const placeholders[] = {"Word Hunt", "Star Trader"};
  for (char letter = 'A'; letter <= 'F'; ++letter) {
    lines.push_back(std::string(":DOOR_") + letter);
    // Only A and B have a placeholder, at index 0 and 1; C to F get just a label and a GOTO.
    if (letter - 'A' < 2) lines.push_back(std::string("ECHO ") + placeholders[letter - 'A'] + " would start here.");
    // Ends a section run on its own, and keeps a run of the whole file from falling into the next
    // door's lines.
    lines.push_back("GOTO END");
  }
  lines.push_back(":END");
  return lines;
}

std::vector<NewBoardFile> new_board_files() {
  return {
      {"SF.BAT", new_sf_bat_lines()},
      {"SFDOOR.MNU", {"Word Hunt,SEC=10", "Star Trader,SEC=20", "Door,SEC=9999", "Door,SEC=9999"}},
      {"SFINIT.BAT", {"@ECHO OFF", "REM Runs when the board starts"}},
      {"SFSEC10.BAT", {"@ECHO OFF", "REM Runs at the log-on of new callers (security level 10)"}},
      {"SFSEC20.BAT", {"@ECHO OFF", "REM Runs at the log-on of trusted callers (security level 20)"}},
      {"SFHOST.USR", {}},
  };
}

}  // namespace

void lay_out_board(const std::string& directory) {
  namespace fs = std::filesystem;
  // Not tested after the first call, because the is_directory check decides; for WORK the code
  // itself is tested, and a WORK directory already there is no error.
  std::error_code error;
  fs::create_directories(directory, error);
  if (!fs::is_directory(directory)) throw HostError(directory + " cannot be made a directory");
  // Checked before anything is written, so a refused board keeps its files as they were.
  for (const char* taken : {"SF.BAT", "SFHOST.USR"}) {
    if (fs::exists(fs::path(directory) / taken)) {
      throw HostError(directory + " already holds a board (" + taken + "); choose an empty directory");
    }
  }
  fs::create_directories(fs::path(directory) / "WORK", error);
  if (error) throw HostError(directory + "/WORK cannot be made: " + error.message());
  for (const NewBoardFile& file : new_board_files()) {
    std::string bytes;
    // An empty list of lines, as for SFHOST.USR, gives a file of zero bytes.
    for (const std::string& line : file.lines) bytes += line + "\r\n";
    std::string path = (fs::path(directory) / file.name).string();
    if (int failed = replace_whole_file(path, bytes); failed != 0) {
      throw HostError(path + " cannot be written: " + std::error_code(failed, std::generic_category()).message());
    }
  }
}

}  // namespace torva::host
