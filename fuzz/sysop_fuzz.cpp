// The sysop's commands over a board whose files come from the input:
//   TRV.CFG "####" TRVUSER.DAT "####" TRV.LOG "####" NAME "####" flags
// (a missing piece is a missing file). torva report, as a table, as CSV and
// as a bulletin, ends with 0, 1 or 2 and writes nothing but the bulletin,
// whose plain file holds no control byte a name could have brought in;
// torva user NAME (--reset, --level 20 or --remove, as the flags say) ends
// with 0, 1 or 2, and when it changes the user file, one record is changed
// or gone and every other line is kept. The report's reader of TRV.LOG and
// the board check's find the same damaged lines, each once, and the same
// number of the door's failures.
#include <map>

#include "base/error.h"
#include "program/modes.h"
#include "ratio/check_lines.h"
#include "sandbox.h"
#include "sysop/check_log.h"

using namespace torva;

namespace {

using Snapshot = std::map<std::string, std::string>;

Snapshot snapshot() {
  Snapshot files;
  for (const std::string& name : fuzz::sandbox_names())
    if (std::optional<std::string> bytes = fuzz::get(name)) files[name] = *bytes;
  return files;
}

int run(const std::vector<std::string>& words) {
  fuzz::FuzzPlatform fp;
  std::string report;
  return run_program(fp.platform, words, report);
}

// Whether `after` is `before` with one line changed or taken out; the
// lines around it are kept as they were.
bool one_line_changed(const std::string& before, const std::string& after) {
  std::vector<std::string> old_lines = fuzz::model_lines(before), new_lines = fuzz::model_lines(after);
  size_t prefix = 0, suffix = 0;
  while (prefix < old_lines.size() && prefix < new_lines.size() && old_lines[prefix] == new_lines[prefix]) ++prefix;
  while (suffix < old_lines.size() - prefix && suffix < new_lines.size() - prefix &&
         old_lines[old_lines.size() - 1 - suffix] == new_lines[new_lines.size() - 1 - suffix])
    ++suffix;
  return old_lines.size() - prefix - suffix == 1 && new_lines.size() - prefix - suffix <= 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto pieces = fuzz::split_pieces(data, size, 5);
  const std::optional<std::string>& config = pieces[0];
  if (config && !fuzz::names_stay_inside(*config)) return -1;
  // The user file lies in the board's directory whatever line 9 says.
  if (config) {
    std::vector<std::string> lines = fuzz::model_lines(*config);
    if (lines.size() < 9 || !lines[8].empty()) return -1;
  }
  fuzz::reset_sandbox();
  if (pieces[0]) fuzz::put("TRV.CFG", *pieces[0]);
  if (pieces[1]) fuzz::put("TRVUSER.DAT", *pieces[1]);
  if (pieces[2]) fuzz::put("TRV.LOG", *pieces[2]);
  const std::string name = pieces[3].value_or("JANE ROE");
  const std::string flags = pieces[4].value_or("");

  Snapshot before = snapshot();
  try {
    fuzz::FuzzPlatform fp;
    const LogTroubles troubles = log_troubles(fp.platform, "TRV.LOG");
    CheckLog log;
    log.read(fp.platform, "TRV.LOG");
    FUZZ_CHECK(log.damaged().size() == troubles.damaged.size());
    for (size_t i = 0; i < troubles.damaged.size() && i < log.damaged().size(); ++i) {
      FUZZ_CHECK(log.damaged()[i].line == troubles.damaged[i].line);
      FUZZ_CHECK(log.damaged()[i].what == troubles.damaged[i].what);
      if (i > 0) FUZZ_CHECK(troubles.damaged[i].line > troubles.damaged[i - 1].line);
    }
    FUZZ_CHECK(log.failures().count() == troubles.failures.count());
  } catch (const TorvaError&) {
  }
  for (const std::vector<std::string>& words : {std::vector<std::string>{"report"}, {"report", "--csv", "--lowered"}}) {
    int status = run(words);
    FUZZ_CHECK(status == 0 || status == 1 || status == 2);
    FUZZ_CHECK(snapshot() == before);
  }
  int status = run({"report", "--bulletin", "B.ANS", "B.ASC"});
  FUZZ_CHECK(status == 0 || status == 1 || status == 2);
  if (std::optional<std::string> plain = fuzz::get("B.ASC")) {
    for (std::string_view line : fuzz::model_lines(*plain)) {
      for (char c : line) {
        const unsigned char b = static_cast<unsigned char>(c);
        FUZZ_CHECK(b >= 0x20 ? b != 0x7F : (b == 0x0C || b == 0x10));
      }
    }
  }
  fuzz::reset_sandbox();
  for (const auto& [file, bytes] : before) fuzz::put(file, bytes);

  std::vector<std::string> words = {"user", name};
  if (flags.find('R') != std::string::npos) words.push_back("--reset");
  if (flags.find('L') != std::string::npos) words.insert(words.end(), {"--level", "20"});
  if (flags.find('X') != std::string::npos) words.push_back("--remove");
  status = run(words);
  FUZZ_CHECK(status == 0 || status == 1 || status == 2);
  Snapshot after = snapshot();
  for (const auto& [file, bytes] : after) {
    FUZZ_CHECK(before.count(file));  // no replacement left behind, nothing new
    if (file != "TRVUSER.DAT") FUZZ_CHECK(bytes == before[file]);
  }
  if (before.count("TRVUSER.DAT") && after["TRVUSER.DAT"] != before["TRVUSER.DAT"]) {
    FUZZ_CHECK(status == 0);
    // A rewrite leaves out every DOS end mark, where a DOS reader of the
    // file would stop, so the other lines are compared without theirs.
    std::string unmarked = before["TRVUSER.DAT"];
    std::erase(unmarked, '\x1a');
    FUZZ_CHECK(unmarked == after["TRVUSER.DAT"] || one_line_changed(unmarked, after["TRVUSER.DAT"]));
  }
  return 0;
}
