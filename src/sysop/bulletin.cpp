#include "sysop/bulletin.h"

#include "base/numbers.h"
#include "ratio/result_panels.h"

namespace torva {

namespace {

const Text kHyphens(42, '-');
constexpr size_t kNameColumns = 25;
// What the log tells is each caller's last check, not their level now (the
// host's, which the sysop may have changed since): the bulletin says no more.
const Text kNobody = "No caller's last check failed.";

void add(Text& file, const Text& line) { file += line + "\r\n"; }

// A text from the board's files as a display file may show it: every
// control byte (an ESC above all, which would act on the reader's
// terminal) becomes "?".
Text safe(Text text) {
  // The cast matters where char is signed: bytes from 0x80 up would be negative there and turn
  // into "?" as well.
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return text;
}

Text shown_name(const Text& name) {
  // Cut, then cleaned one byte for one, then padded, so the width is always 25: an 8-letter name
  // gets 17 blanks.
  Text shown = safe(name.substr(0, kNameColumns));
  shown.resize(kNameColumns, ' ');
  return shown;
}

Text ratio_of(const BulletinEntry& entry) {
  return entry.ratio_text.empty() ? "no messages" : "1:" + safe(entry.ratio_text);
}

Text required_of(const Config& config) {
  return "1:" + strip_leading_blanks(number_text(static_cast<float>(config.required_ratio)));
}

}  // namespace

Text bulletin_ansi(const std::vector<BulletinEntry>& lowered, const Config& config) {
  const Text e(1, kEsc);
  Text b = ansi_panel_head();
  add(b, "-------------  " + e + "[1;33mLAST CHECK FAILED  " + e + "[0;34m--------");
  add(b, kHyphens);
  add(b, e + "[12C" + e + "[1;32mREQUIRED RATIO" + e + "[34m: " + e + "[35m" + required_of(config));
  add(b, "");
  if (lowered.empty()) add(b, e + "[2C" + e + "[32m" + kNobody);
  for (const BulletinEntry& entry : lowered)
    add(b, e + "[2C" + e + "[32m" + shown_name(entry.name) + e + "[34m: " + e + "[5;31m" + ratio_of(entry) + e +
               "[0;35m  checked " + safe(entry.date));
  add(b, e + "[0;34m" + kHyphens);
  add(b, e + "[1;37m " + e + "[D" + character(16) + e + "[0m");
  return b;
}

Text bulletin_ascii(const std::vector<BulletinEntry>& lowered, const Config& config) {
  Text b = ascii_panel_head();
  add(b, "-------------  LAST CHECK FAILED  --------");
  add(b, kHyphens);
  add(b, "    REQUIRED RATIO: " + required_of(config));
  add(b, "");
  if (lowered.empty()) add(b, "  " + kNobody);
  for (const BulletinEntry& entry : lowered)
    add(b, "  " + shown_name(entry.name) + ": " + ratio_of(entry) + "  checked " + safe(entry.date));
  add(b, kHyphens);
  add(b, character(16));
  return b;
}

}  // namespace torva
