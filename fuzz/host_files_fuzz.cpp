// The installer's edits of the host's SF.BAT and SFDOOR.MNU over arbitrary
// bytes (a control byte, SF.BAT "####" SFDOOR.MNU), held to what a sysop
// relies on: every line the edit is not about stays, in order and byte for
// byte, the door's lines stand where they belong, and a second installation
// over the first changes nothing more in the menu; TORVA's lines taken out
// of two sections at once are those taken out of one and then the other,
// and lines added to a batch file follow its text, before its first Ctrl-Z.
#include <algorithm>
#include <cctype>

#include "hostfiles/batch_edit.h"
#include "hostfiles/door_letters.h"
#include "install/door_menu.h"
#include "install/sf_bat.h"
#include "sandbox.h"

using namespace torva;

namespace {

std::vector<std::string> without(std::vector<std::string> lines, std::initializer_list<std::string_view> dropped) {
  lines.erase(std::remove_if(lines.begin(), lines.end(),
                             [&](const std::string& l) {
                               return std::find(dropped.begin(), dropped.end(), l) != dropped.end();
                             }),
              lines.end());
  return lines;
}

// Whether `part` is `whole` with some lines left out.
bool subsequence(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
  size_t at = 0;
  for (const std::string& line : whole)
    if (at < part.size() && part[at] == line) ++at;
  return at == part.size();
}

// Whether the line is the door's label as the host's interpreter takes it:
// its first word ":" and DOOR_ and the letter, or ":" alone before that
// word, in any letter case.
bool is_door_label(const std::string& line, char letter) {
  const size_t colon = line.find_first_not_of(" \t");
  if (colon == std::string::npos || line[colon] != ':') return false;
  const size_t start = line.find_first_not_of(" \t", colon + 1);
  if (start == std::string::npos) return false;
  std::string word = line.substr(start, line.find_first_of(" \t", start) - start);
  for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return word == std::string("DOOR_") + letter;
}

void check_sf_bat(const std::string& sf_bat, char letter, bool replace) {
  const std::optional<HostPieces> pieces = sf_bat_with_door(sf_bat, letter, replace);
  const std::optional<std::string> edited = pieces ? std::optional(joined(*pieces)) : std::nullopt;
  // The host reads up to the first Ctrl-Z; the bytes from it on stay as they are.
  const std::string text = sf_bat.substr(0, sf_bat.find('\x1a'));
  const std::string tail = sf_bat.substr(text.size());
  const std::vector<std::string> before = fuzz::model_lines(text);
  auto first_label = std::find_if(before.begin(), before.end(),
                                  [&](const std::string& l) { return is_door_label(l, letter); });
  if (!edited) return;  // the letter has no section (the label is also needed by the section rules)
  FUZZ_CHECK(first_label != before.end());
  // A section that runs the door already in a form of the sysop's own gets
  // no second door line: the file stays as it is.
  if (!replace && own_door_line(sf_bat, letter)) {
    FUZZ_CHECK(*edited == sf_bat);
    return;
  }
  FUZZ_CHECK(edited->size() >= tail.size() && edited->compare(edited->size() - tail.size(), tail.size(), tail) == 0);
  const std::string edited_text = edited->substr(0, edited->size() - tail.size());
  FUZZ_CHECK(edited_text.find('\x1a') == std::string::npos);
  const std::vector<std::string> after = fuzz::model_lines(edited_text);
  const size_t at = static_cast<size_t>(first_label - before.begin());
  // The label line and everything before it stay; the door follows it.
  FUZZ_CHECK(after.size() >= at + 3);
  FUZZ_CHECK(std::equal(before.begin(), before.begin() + static_cast<long>(at) + 1, after.begin()));
  FUZZ_CHECK(after[at + 1] == kDoorLine && after[at + 2] == kDoorRemark);
  const auto others_before = without(before, {kDoorLine, kDoorRemark});
  const auto others_after = without(after, {kDoorLine, kDoorRemark});
  if (replace) {
    FUZZ_CHECK(subsequence(others_after, others_before));
  } else {
    FUZZ_CHECK(others_after == others_before);
    FUZZ_CHECK(after.size() >= before.size() + 1 && after.size() <= before.size() + 2);
  }
}

void check_menu(const std::string& menu, int position) {
  const std::string entry = door_entry("5");
  const std::string edited = joined(door_menu_with_entry(menu, position, entry));
  const std::vector<std::string> before = fuzz::model_lines(menu);
  const std::vector<std::string> after = fuzz::model_lines(edited);
  FUZZ_CHECK(after.size() == std::max(before.size(), static_cast<size_t>(position)));
  for (size_t i = 0; i < after.size(); ++i) {
    const size_t line = i + 1;
    if (line == static_cast<size_t>(position)) {
      FUZZ_CHECK(after[i] == entry);
    } else if (i < before.size()) {
      FUZZ_CHECK(after[i] == before[i]);
    } else {
      FUZZ_CHECK(after[i] == kFillerEntry);
    }
  }
  // The door is found on its line again, and a second run changes nothing.
  FUZZ_CHECK(joined(door_menu_with_entry(edited, position, entry)) == edited);
  FUZZ_CHECK(!last_line_open(edited));
}

void check_doors_out(const std::string& sf_bat, char a, char b) {
  const LinesOut both = sf_bat_without_doors(sf_bat, {a, b});
  const LinesOut first = sf_bat_without_doors(sf_bat, {a});
  const LinesOut then = sf_bat_without_doors(first.bytes, {b});
  FUZZ_CHECK(both.bytes == then.bytes);
  std::vector<std::string> removed = first.removed;
  removed.insert(removed.end(), then.removed.begin(), then.removed.end());
  FUZZ_CHECK(both.removed == removed);
}

void check_lines_added(const std::string& batch) {
  const std::string edited = with_lines_added(batch, {kLogonLine, "REM"});
  const std::string text = batch.substr(0, batch.find('\x1a'));
  const std::string tail = batch.substr(text.size());
  FUZZ_CHECK(edited.size() >= tail.size() && edited.compare(edited.size() - tail.size(), tail.size(), tail) == 0);
  std::vector<std::string> lines = fuzz::model_lines(text);
  lines.insert(lines.end(), {std::string(kLogonLine), "REM"});
  const std::string edited_text = edited.substr(0, edited.size() - tail.size());
  FUZZ_CHECK(fuzz::model_lines(edited_text) == lines);
  FUZZ_CHECK(edited_text.compare(0, text.size(), text) == 0);
  FUZZ_CHECK(has_line(edited, kLogonLine));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t control = data[0];
  auto pieces = fuzz::split_pieces(data + 1, size - 1, 2);
  const char letter = kDoorLetters[control % kDoorLetters.size()];
  const bool replace = (control & 0x80) != 0;
  check_sf_bat(pieces[0].value_or(""), letter, replace);
  check_menu(pieces[1].value_or(""), menu_position(letter));
  check_doors_out(pieces[0].value_or(""), letter, kDoorLetters[(control / 2 + 7) % kDoorLetters.size()]);
  check_lines_added(pieces[0].value_or(""));
  return 0;
}
