/*
 * Composes the text files a door run reads and runs the program against them in a temporary
 * directory. The free functions and BoardConfig::bytes build CR LF text in memory, and Board
 * writes it out through put. The constructor writes everything but the drop files, so a test that
 * needs those calls caller before run.
 */
#include "support/board.h"

#include <sys/stat.h>

namespace torva::testing {

// The order here is the line order of the file: nine single fields, then checked_levels. The six
// default levels make 15 lines; a shorter list makes a shorter file.
std::vector<std::string> BoardConfig::lines() const {
  std::vector<std::string> out = {ansi_display,       ascii_display, level_if_deleted, violator_level, required_ratio,
                                  calls_before_check, ansi_skip,     ascii_skip,       work_directory};
  out.insert(out.end(), checked_levels.begin(), checked_levels.end());
  return out;
}

std::string door_sys(std::string_view level, std::string_view messages) {
  std::string out;
  for (int i = 1; i <= 52; ++i) {
    if (i == 15)
      out.append(level);
    else if (i == 52)
      out.append(messages);
    else
      out += "DS" + std::to_string(i);
    out += "\r\n";
  }
  return out;
}

std::string sfdoors(std::string_view name, std::string_view level, int total) {
  std::string out;
  // A total below 11 leaves the level out, and one below 2 the name as well.
  for (int i = 1; i <= total; ++i) {
    if (i == 2)
      out.append(name);
    else if (i == 11)
      out.append(level);
    else
      out += "SF" + std::to_string(i);
    out += "\r\n";
  }
  return out;
}

std::string user_file(std::initializer_list<std::string_view> records) {
  std::string out = "--- TORVA v1.10 ---\r\n----[07-01-1996]----- \r\n";
  for (std::string_view r : records) {
    out.append(r);
    out += "\r\n";
  }
  return out;
}

Board::Board() {
  // WORK has to exist before users() writes into it, since opening a file for writing makes no
  // folder.
  mkdir((tp.dir / "WORK").c_str(), 0755);
  config(BoardConfig{});
  users(user_file({}));
  put("SKIP.ANS", "skip ansi\r\n");
  put("SKIP.ASC", "skip ascii\r\n");
}

void Board::caller(std::string_view name, std::string_view level, std::string_view messages) {
  put("DOOR.SYS", door_sys(level, messages));
  put("SFDOORS.DAT", sfdoors(name, level));
}

std::string BoardConfig::bytes() const {
  std::string out;
  for (const std::string& line : lines()) out += line + "\r\n";
  return out;
}

void Board::config(const BoardConfig& config) { put("TRV.CFG", config.bytes()); }

void Board::users(const std::string& bytes) { put("WORK/TRVUSER.DAT", bytes); }

int Board::run(std::string_view tail) {
  tp.face.clear_transcript();
  return tp.run(tail);
}

std::string Board::line_of(std::string_view name, int n) const {
  std::string text = file(name);
  size_t start = 0;
  // In "a\r\nb\r\n", n = 2 moves start to 3 and gives "b". A line past the end gives the same
  // empty string as a blank line.
  for (int i = 1; i < n; ++i) {
    start = text.find("\r\n", start);
    if (start == std::string::npos) return {};
    start += 2;
  }
  size_t end = text.find("\r\n", start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace torva::testing
