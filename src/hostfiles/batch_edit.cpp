/*
 * Adds lines to batch files and cuts lines out of them, building the result in a new string while
 * the input stays as it is. Removal goes through one loop that puts a test to each line and sends
 * it either to the kept bytes or to the list of lines taken out. The public removals differ in the
 * test they pass and the range they cover. The tests rest on the parsing in batch_lines, so a
 * change there changes what is removed here.
 */
#include "hostfiles/batch_edit.h"

#include <algorithm>

#include "hostfiles/batch_lines.h"
#include "hostfiles/door_sections.h"

namespace torva {

namespace {

// Whether the line runs TORVA with the configuration the installer made.
bool runs_installed(std::string_view line) {
  // The configuration name is compared in upper case, so "torva trv.cfg" counts, while a line that
  // names another configuration does not.
  const DoorCommand command = door_command(line);
  return command.torva && upper_case(command.config) == kFormFile;
}

bool runs_installed_door(std::string_view line) { return runs_installed(line) && door_command(line).door_switch; }

// Appends the lines of `lines` that `drop` does not hold to `out.bytes`,
// each with its own line end, and notes those it drops.
void keep_lines(std::string_view lines, const std::function<bool(std::string_view)>& drop, LinesOut& out) {
  while (!lines.empty()) {
    const HostLine line = take_host_line(lines);
    if (drop(line.text)) {
      out.removed.emplace_back(line.text);
      continue;
    }
    // Text and line end stand next to each other in the bytes.
    out.bytes.append(line.text.data(), line.text.size() + line.end.size());
  }
}

}  // namespace

std::string with_lines_added(std::string_view batch, const std::vector<std::string_view>& lines) {
  const std::string_view text = batch_text(batch);
  const std::string_view end = line_end_of(text);
  std::string bytes(text);
  // Without this the first new line would run on from an unfinished last one: "B" and "C" would
  // become "BC".
  if (last_line_open(bytes)) bytes += end;
  for (std::string_view line : lines) {
    bytes += line;
    bytes += end;
  }
  bytes += batch.substr(text.size());
  return bytes;
}

LinesOut without_lines(std::string_view bytes, const std::function<bool(std::string_view)>& drop, size_t from,
                       size_t to) {
  const std::string_view body = batch_text(bytes);
  // Bytes past the batch text are never tested, only copied at the end. `from` must not exceed
  // this clamped `to`, as their difference is unsigned.
  to = std::min(to, body.size());
  LinesOut out;
  out.bytes.reserve(bytes.size());
  out.bytes.append(bytes.substr(0, from));
  keep_lines(body.substr(from, to - from), drop, out);
  out.bytes.append(bytes.substr(to));
  return out;
}

std::string letters_whose_section(std::string_view sf_bat, const std::function<bool(std::string_view)>& runs) {
  std::string letters;
  for (const DoorSection& section : door_sections(sf_bat)) {
    for (std::string_view body = section.body; !body.empty();) {
      if (runs(take_host_line(body).text)) {
        letters += section.letter;
        // One match settles the section, so its letter is added once however many lines match.
        break;
      }
    }
  }
  return letters;
}

std::vector<char> torva_door_letters(std::string_view sf_bat) {
  const std::string letters = letters_whose_section(sf_bat, runs_installed_door);
  return {letters.begin(), letters.end()};
}

std::string letters_running_torva(std::string_view sf_bat) { return letters_whose_section(sf_bat, runs_door); }

LinesOut sf_bat_without_doors(std::string_view sf_bat, const std::vector<char>& letters) {
  std::vector<DoorSection> sections;
  for (const DoorSection& section : door_sections(sf_bat)) {
    if (std::find(letters.begin(), letters.end(), section.letter) != letters.end()) sections.push_back(section);
  }
  // Walked in the file's order; the sections never overlap.
  std::sort(sections.begin(), sections.end(),
            [](const DoorSection& a, const DoorSection& b) { return a.body.data() < b.body.data(); });
  auto drop = [](std::string_view line) { return runs_installed(line) || line == kDoorRemark; };
  LinesOut out;
  out.bytes.reserve(sf_bat.size());
  std::vector<std::pair<char, std::vector<Text>>> removed;
  size_t at = 0;
  for (const DoorSection& section : sections) {
    // The bodies view `sf_bat`, so the pointer difference is an offset into it. `at` is the first
    // byte not yet copied, which carries the labels and everything between sections over
    // unchanged.
    const size_t from = static_cast<size_t>(section.body.data() - sf_bat.data());
    out.bytes.append(sf_bat.substr(at, from - at));
    LinesOut taken;
    keep_lines(section.body, drop, taken);
    out.bytes += taken.bytes;
    removed.emplace_back(section.letter, std::move(taken.removed));
    at = from + section.body.size();
  }
  out.bytes.append(sf_bat.substr(at));
  // The bytes were built in file order, but this list follows `letters`: asked for C then A, it
  // gives C's lines first even if A stands first in the file. Clearing the lines makes a letter
  // given twice add nothing the second time.
  for (char letter : letters) {
    for (auto& [section, lines] : removed) {
      if (section != letter) continue;
      for (Text& line : lines) out.removed.push_back(std::move(line));
      lines.clear();
    }
  }
  return out;
}

LinesOut batch_without_logon(std::string_view batch) {
  return without_lines(batch,
                       [](std::string_view line) { return runs_installed(line) && !door_command(line).door_switch; });
}

LinesOut sfinit_without_cleanup(std::string_view sfinit, std::string_view ansi_display_file,
                                std::string_view ascii_display_file) {
  return without_lines(sfinit, [&](std::string_view line) {
    return is_cleanup_line(line, ansi_display_file) || is_cleanup_line(line, ascii_display_file);
  });
}

}  // namespace torva
