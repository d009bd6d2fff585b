// A whole door run over a board whose files come from the input:
//   DOOR.SYS "####" SFDOORS.DAT "####" TRV.CFG "####" TRVUSER.DAT "####" flags
// (a missing piece is a missing file; flags holding "D" make it a menu-door
// run). The run may fail, but only through its trap, and it loses nothing:
// SFDOORS.DAT keeps every line but line 11, TRVUSER.DAT keeps every line
// on its line (one record may be counted, one added as one line) and holds
// no DOS end mark once written, TRV.LOG only grows by whole lines, and the
// files it only reads stay as they were.
#include <algorithm>
#include <map>

#include "base/error.h"
#include "base/line_split.h"
#include "base/text.h"
#include "program/modes.h"
#include "sandbox.h"

using namespace torva;

namespace {

using Snapshot = std::map<std::string, std::string>;

Snapshot snapshot() {
  Snapshot files;
  for (const std::string& name : fuzz::sandbox_names()) {
    if (std::optional<std::string> bytes = fuzz::get(name)) files[name] = *bytes;
  }
  return files;
}

bool plain_name(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name) {
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_'))
      return false;
  }
  std::string upper = upper_case(name);
  for (const char* board_file :
       {"DOOR.SYS", "SFDOORS.DAT", "TRV.CFG", "TRV.LOG", "TRVUSER.DAT", "SKIP.ANS", "SKIP.ASC"})
    if (upper == board_file) return false;
  return upper[0] != '.';
}

// Whether the configuration names the display and skip files plainly and
// keeps the user file in the board's directory, so that what each file may
// become is known.
bool plain_config(const std::optional<std::string>& config) {
  if (!config) return false;
  std::vector<std::string> lines = fuzz::model_lines(*config);
  if (lines.size() < 15 || !lines[8].empty()) return false;
  for (size_t i : {0u, 1u, 6u, 7u})
    if (!plain_name(lines[i])) return false;
  return true;
}

void check_drop_file_change(const std::string& before, const std::string& after) {
  if (before == after) return;
  std::vector<std::string> old_lines = fuzz::model_drop_lines(before), new_lines = fuzz::model_drop_lines(after);
  FUZZ_CHECK(after == fuzz::crlf_joined(new_lines));
  FUZZ_CHECK(old_lines.size() == new_lines.size() && old_lines.size() >= 34);
  new_lines[10] = old_lines[10];
  FUZZ_CHECK(old_lines == new_lines);
}

void check_user_file_change(const std::string& before, const std::string& after) {
  if (before == after) return;
  // A DOS reader stops at the first Ctrl-Z: the door leaves none in it.
  FUZZ_CHECK(after.find('\x1a') == std::string::npos);
  const std::string kept = without_end_marks(before);
  bool ended = kept.empty() || kept.back() == '\r' || kept.back() == '\n';
  std::string appended = kept + (ended ? "" : "\r\n");
  if (after.size() > appended.size() && after.compare(0, appended.size(), appended) == 0) {
    FUZZ_CHECK(fuzz::model_lines(after.substr(appended.size())).size() == 1);
    FUZZ_CHECK(after.back() == '\n');
    return;
  }
  std::vector<std::string> old_lines = fuzz::model_lines(before), new_lines = fuzz::model_lines(after);
  FUZZ_CHECK(after == fuzz::crlf_joined(new_lines));
  FUZZ_CHECK(old_lines.size() == new_lines.size());
  // Every line stays on its line, without its marks; but one record, whose
  // count went up, which is a record still.
  size_t changed = 0;
  for (size_t k = 0; k < old_lines.size(); ++k) {
    if (without_end_marks(old_lines[k]) == new_lines[k]) continue;
    ++changed;
    FUZZ_CHECK(old_lines[k].find(';') != std::string::npos && new_lines[k].find(';') != std::string::npos);
  }
  FUZZ_CHECK(changed <= 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto pieces = fuzz::split_pieces(data, size, 5);
  const std::optional<std::string>& config = pieces[2];
  if (config && !fuzz::names_stay_inside(*config)) return -1;

  fuzz::reset_sandbox();
  const char* names[] = {"DOOR.SYS", "SFDOORS.DAT", "TRV.CFG", "TRVUSER.DAT"};
  for (size_t i = 0; i < 4; ++i)
    if (pieces[i]) fuzz::put(names[i], *pieces[i]);
  fuzz::put("SKIP.ANS", "skip ansi\r\n");
  fuzz::put("SKIP.ASC", "skip ascii\r\n");
  fuzz::put("TRV.LOG", "PASSED;21:05:09;07-03-1996;-=[ 2.5 ]=- AN EARLIER CALLER\r\n");
  const bool door_flag = pieces[4] && pieces[4]->find('D') != std::string::npos;
  Snapshot before = snapshot();

  int status = 0;
  {
    fuzz::FuzzPlatform fp;
    std::string report;
    status = run_program(fp.platform, door_flag ? "TRV.CFG /D" : "TRV.CFG", report);
  }
  // A normal end, the trap, or the record gone between two looks; never an
  // error that escaped the trap.
  FUZZ_CHECK(status == 0 || status == 1 || status == 5);

  Snapshot after = snapshot();
  for (const auto& [name, bytes] : after) {
    bool replacement = name.size() > 8 && name[0] == '.' && name[name.size() - 7] == '.';
    FUZZ_CHECK(!replacement);
  }
  if (!plain_config(config)) return 0;
  std::vector<std::string> lines = fuzz::model_lines(*config);
  for (const auto& [name, bytes] : before) {
    FUZZ_CHECK(after.count(name));
    const std::string& now = after[name];
    if (name == "SFDOORS.DAT") {
      check_drop_file_change(bytes, now);
    } else if (name == "TRVUSER.DAT") {
      check_user_file_change(bytes, now);
    } else if (name == "TRV.LOG") {
      FUZZ_CHECK(now.compare(0, bytes.size(), bytes) == 0 && now.back() == '\n');
    } else {
      bool display = upper_case(name) == upper_case(lines[0]) || upper_case(name) == upper_case(lines[1]);
      FUZZ_CHECK(display || bytes == now);
    }
  }
  for (const auto& [name, bytes] : after) {
    bool display = upper_case(name) == upper_case(lines[0]) || upper_case(name) == upper_case(lines[1]);
    FUZZ_CHECK(before.count(name) || display || name == "TRV.LOG");
  }
  return 0;
}
