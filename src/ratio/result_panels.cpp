#include "ratio/result_panels.h"

#include "base/numbers.h"
#include "files/file_bytes.h"
#include "files/same_file.h"
#include "ratio/door_trap.h"
#include "ratio/locations.h"

namespace torva {

namespace {

const Text kHyphens(42, '-');
const Text kBoxBar(26, static_cast<char>(196));
const Text kBoxTop = character(218) + kBoxBar + character(191);
const Text kBoxBottom = character(192) + kBoxBar + character(217);

Text required_ratio_text(const Config& config) {
  return strip_leading_blanks(number_text(static_cast<float>(config.required_ratio)));
}

void add(Text& panel, const Text& line) { panel += line + "\r\n"; }

void write_whole(DoorRun& run, const Text& name, const Text& panel) {
  // Made anew at every call: a power cut that empties one costs nothing.
  TextFile file = run.p.files.open(name, FileMode::replace_unflushed);
  file.print_text(panel);
  file.commit();
}

void copy_one(DoorRun& run, const Text& skip, const Text& display) {
  run.p.run_command("copy " + skip + " " + display);
  const Disk& disk = run.p.disk;
  if (!disk.exists(display) || same_file(disk, skip, display)) return;
  std::optional<std::string> wanted = read_bytes(disk, skip);
  std::optional<std::string> held = read_bytes(disk, display);
  if (!wanted || !held || *wanted != *held) run.p.files.delete_file(display);
}

}  // namespace

Text ansi_panel_head() {
  const Text e(1, kEsc);
  Text p;
  add(p, e + "[?7h" + e + "[1C" + e + "[0;1m " + e + "[D" + character(12));
  add(p, e + "[0;34m" + kHyphens);
  add(p, "----------- " + e + "[1;33mTORVA TALLY KEEPER " + e + "[0;34m-----------");
  return p;
}

Text ascii_panel_head() {
  Text p;
  add(p, " " + character(12));
  add(p, kHyphens);
  add(p, "----------- TORVA TALLY KEEPER -----------");
  add(p, kHyphens);
  return p;
}

Text ansi_panel(const Config& config, std::int32_t calls, const RatioDecision& decision) {
  const Text e(1, kEsc);
  Text p = ansi_panel_head();
  add(p, "-----------------  " + e + "[1;33mv1.10  " + e + "[0;34m----------------");
  add(p, kHyphens);
  add(p, e + "[8C" + kBoxTop);
  add(p, e + "[10C" + e + "[1;32mMESSAGES ENTERED" + e + "[34m:" + e + "[35m" +
             printed_number(decision.messages_since_base));
  add(p, e + "[9C" + e + "[32mCALLS MADE TO BBS" + e + "[34m:" + e + "[35m" + printed_number(calls));
  add(p, e + "[11C" + e + "[32mPOST CALL RATIO" + e + "[34m: " + e + "[35m1:" + decision.ratio_text);
  add(p, e + "[12C" + e + "[32mREQUIRED RATIO" + e + "[34m: " + e + "[35m1:" + required_ratio_text(config));
  add(p, e + "[20C" + e + "[32mSTATUS" + e +
             "[34m: " + (decision.verdict == Verdict::passed ? e + "[35mPASSED" : e + "[5;31mFAILED"));
  add(p, e + "[8C" + e + "[0;34m" + kBoxBottom);
  add(p, e + "[1;37m " + e + "[D" + character(16) + e + "[0m");
  return p;
}

Text ascii_panel(const Config& config, std::int32_t calls, const RatioDecision& decision) {
  Text p = ascii_panel_head();
  add(p, "-----------------  v1.10  ----------------");
  add(p, kHyphens);
  add(p, kBoxTop);
  add(p, "  MESSAGES ENTERED:" + printed_number(decision.messages_since_base));
  add(p, " CALLS MADE TO BBS:" + printed_number(calls));
  add(p, "   POST CALL RATIO: 1:" + decision.ratio_text);
  add(p, "    REQUIRED RATIO: 1:" + required_ratio_text(config));
  add(p, decision.verdict == Verdict::passed ? "            STATUS: PASSED" : "            STATUS: FAILED");
  add(p, kBoxBottom);
  add(p, character(16));
  return p;
}

void write_result_panels(DoorRun& run, const Config& config, std::int32_t calls, const RatioDecision& decision) {
  TrapLocation here(run.location, kLocPanels);
  write_whole(run, config.ansi_display_file, ansi_panel(config, calls, decision));
  write_whole(run, config.ascii_display_file, ascii_panel(config, calls, decision));
}

void copy_skip_files(DoorRun& run, const Config& config) {
  TrapLocation here(run.location, kLocPanels);
  copy_one(run, config.ansi_skip_file, config.ansi_display_file);
  copy_one(run, config.ascii_skip_file, config.ascii_display_file);
}

}  // namespace torva
