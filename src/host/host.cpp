/*
 * Carries out the board's commands, each working on a user base loaded from disk for that command
 * alone. logon and door share one path: write the drop files, run a batch file, take the caller's
 * level back from SFDOORS.DAT, save the user base, then show the display file. That order matters,
 * since the batch file's programs find the caller in the drop files and may change the level
 * there. A HostError thrown before the save leaves the stored user base as it was. post and
 * set_level change the user base without running anything, and start runs SFINIT.BAT without
 * touching it.
 */
#include "host/host.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>

#include "base/error.h"
#include "base/line_split.h"
#include "base/text.h"
#include "dos/command_line.h"
#include "dos/command_tail.h"
#include "files/replace.h"
#include "host/display.h"
#include "host/host_drop_files.h"
#include "hostfiles/batch_lines.h"

namespace torva::host {

namespace {

std::string messages_text(std::int32_t count) {
  return std::to_string(count) + (count == 1 ? " message" : " messages");
}

void say(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  // Flushed line by line, so that what the host says is out before a batch file starts to run.
  std::fflush(stdout);
}

std::optional<std::string> read_file_at(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  // For an empty file this insertion fails on the string stream only, and the result is still an
  // empty string; nullopt stands for a file that could not be opened.
  bytes << in.rdbuf();
  return bytes.str();
}

std::string absolute(const std::string& directory) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::absolute(directory, error);
  if (error || !std::filesystem::is_directory(path)) throw HostError(directory + " is not a directory");
  // The path is tidied as text alone, "a/../b" becoming "b", without following symbolic links.
  return path.lexically_normal().string();
}

// What the menu line of a door says: its name and the level it asks for.
struct MenuDoor {
  std::string name;
  int level = 0;
};

// The door's menu line, or why the host offers no such door: the menu has
// no line for it, or the line gives no level the host can read.
MenuDoor menu_door(const std::optional<std::string>& menu, char letter) {
  const std::string door = std::string("door ") + letter;
  if (!menu) throw HostError(door + ": the board has no door menu SFDOOR.MNU");
  const int position = menu_position(letter);
  std::vector<std::string_view> lines = split_lines(*menu);
  // Menu lines count from 1, and position 0 is refused here, which also keeps position - 1 below
  // from wrapping round.
  if (position == 0 || static_cast<size_t>(position) > lines.size())
    throw HostError(door + " is not on the door menu SFDOOR.MNU (" + std::to_string(lines.size()) +
                    (lines.size() == 1 ? " line" : " lines") + ")");
  std::string_view line = lines[static_cast<size_t>(position - 1)];
  size_t sec = line.find(",SEC=");
  // The 5 is the length of ",SEC=": for "Chess,SEC=20" sec is 5, so the text from index 10, "20",
  // is read as the level and "Chess" becomes the name.
  std::optional<int> level = sec == std::string_view::npos ? std::nullopt : whole_number(line.substr(sec + 5));
  if (!level)
    throw HostError(door + ": line " + std::to_string(position) + " of SFDOOR.MNU, \"" + std::string(line) +
                    "\", gives no level; the host offers a door only with \",SEC=\" and a level after its name");
  return MenuDoor{std::string(line.substr(0, sec)), *level};
}

// The configuration the first line that starts TORVA names, as the door
// takes it from its command tail.
std::optional<std::string> torva_config(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    const CommandLine parsed = parse_command_line(line);
    FirstWord command = first_word(parsed.text);
    std::string program = upper_case(command.word);
    // A leading '@' belongs to the batch line, not to the program's name: "@torva" is matched as
    // "TORVA".
    if (!program.empty() && program.front() == '@') program.erase(0, 1);
    if (program != "TORVA" && program != "TORVA.EXE") continue;
    std::string name = door_config_name(command_tail(command.rest));
    // The first TORVA line decides: when it names no configuration, later lines are not tried.
    if (name.empty()) return std::nullopt;
    return name;
  }
  return std::nullopt;
}

// The lines under the label line ":" + label, up to the next label or jump.
std::vector<std::string> section_lines(const std::vector<std::string>& lines, std::string_view label) {
  // A line that is no label gives an empty optional, which equals no label text.
  auto at = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) { return label_of(line) == label; });
  if (at == lines.end()) return {};
  // Stopping at a jump keeps out lines below it that a straight run through the section would not
  // reach.
  auto end = std::find_if(at + 1, lines.end(), [](const std::string& line) {
    return label_of(line).has_value() || jump_of(line).has_value();
  });
  return {at + 1, end};
}

// What tells one state of a file from the next: a door replaces its
// display files, which changes the inode, or rewrites them.
struct FileMark {
  bool exists = false;
  ino_t inode = 0;
  off_t size = 0;
  long long modified_ns = 0;
  bool operator==(const FileMark&) const = default;
};

// Anything but a regular file gives the default mark, so two marks of a missing file are equal and
// count as no change.
FileMark mark_of(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
  // Seconds and nanoseconds are joined into one number, 2 s and 5 ns giving 2000000005; the LL
  // factor makes the product 64 bits wide at least.
  return {true, info.st_ino, info.st_size, info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec};
}

void say_levels(const Caller& caller, std::int32_t before) {
  say(caller.name + ": security level " + std::to_string(before) + " before, " + std::to_string(caller.level) +
      " after");
}

}  // namespace

// Members are built in the order the class declares them, whatever the order here: platform_ is
// given face_, clock_ and programs_, and batch_ is given platform_, so those declarations must
// stay in that order. A directory that does not exist throws from the first member, before the
// rest are made.
Host::Host(const std::string& directory, const HostOptions& options)
    : directory_(absolute(directory)),
      options_(options),
      local_(!options.quiet),
      face_(local_),
      programs_(options.torva_path, local_),
      platform_(face_, clock_, programs_, Disk(directory_, Disk::drives_from_environment())),
      batch_(platform_) {}

// Any letter case finds the board's files, as the door's own names do.
std::string Host::path_of(std::string_view name) const { return platform_.disk.resolve(name); }

Caller& Host::known_caller(UserBase& users, std::string_view name) {
  Caller* caller = users.find(name);
  if (caller == nullptr) throw HostError(std::string(name) + " has never logged on to this board");
  return *caller;
}

void Host::write_drop_files(const UserBase& users, const Caller& caller) {
  // Both files are made from one set of facts, so they agree on the record number and the time of
  // the call.
  CallFacts facts{users.number_of(caller), directory_, clock_.now()};
  for (auto [name, bytes] :
       {std::pair{"DOOR.SYS", door_sys_text(caller, facts)}, std::pair{"SFDOORS.DAT", sfdoors_text(caller, facts)}}) {
    std::string path = path_of(name);
    // A result other than 0 is an error number. Throwing here stops logon and door before their
    // batch file runs and before the user base is saved.
    if (int error = replace_whole_file(path, bytes); error != 0) {
      throw HostError(path + " cannot be written: " + std::error_code(error, std::generic_category()).message());
    }
  }
}

// Changes only the caller in memory, so the user base must be saved afterwards. When the file
// cannot be read or holds no level, the old level stays and the command goes on.
void Host::read_level_back(Caller& caller) {
  std::optional<std::string> bytes = read_file_at(path_of("SFDOORS.DAT"));
  std::optional<int> level = bytes ? level_from_sfdoors(*bytes) : std::nullopt;
  if (!level) {
    say("SFDOORS.DAT line 11 holds no security level, so " + caller.name + " keeps level " +
        std::to_string(caller.level));
    return;
  }
  caller.level = *level;
}

// Goes from batch lines to the configuration's name, and from that file to its first two lines.
// The result is empty when no configuration is named, or it is missing, unusable or shorter than
// two lines.
std::optional<DisplayNames> Host::display_names(const std::vector<std::string>& lines) {
  std::optional<std::string> config = torva_config(lines);
  if (!config) return std::nullopt;
  std::optional<std::string> bytes;
  try {
    if (platform_.disk.exists(*config)) bytes = read_file_at(path_of(*config));
  } catch (const TorvaError&) {
    // A name the door cannot use either; its own run reports it.
  }
  std::vector<std::string_view> config_lines = bytes ? split_lines(*bytes) : std::vector<std::string_view>{};
  if (config_lines.size() < 2) return std::nullopt;
  return DisplayNames{std::string(config_lines[0]), std::string(config_lines[1])};
}

void Host::remove_display_files(const DisplayNames& names) {
  for (const std::string& name : {names.ansi, names.plain}) {
    // The try stands inside the loop so that a name that cannot be used does not keep the other
    // file from being removed.
    try {
      if (platform_.disk.exists(name)) ::unlink(path_of(name).c_str());
    } catch (const TorvaError&) {
      // A name the door cannot use either; the door's own run reports it.
    }
  }
}

// Ends in one of three ways: a note why the name cannot be used, a note that no file is there, or
// the drawn page. None of them fails the command, whose user base is already saved by then.
void Host::show_display_file(const Caller& caller, const std::string& name) {
  std::optional<std::string> bytes;
  try {
    if (platform_.disk.exists(name)) bytes = read_file_at(path_of(name));
  } catch (const TorvaError& error) {
    say("(" + name + " cannot be shown: " + error.what() + ")");
    return;
  }
  if (!bytes) {
    say("(" + caller.name + " is shown no display file: the door wrote none for this call)");
    return;
  }
  say(caller.name + " is shown " + name + ":");
  std::string page = page_text(draw_display_file(*bytes), options_.terminal);
  std::fwrite(page.data(), 1, page.size(), stdout);
  std::fflush(stdout);
}

void Host::logon(std::string_view name, std::optional<std::int32_t> new_level) {
  if (name.empty()) throw HostError("a caller needs a name");
  // The host writes the name into its CR LF drop files and its user base;
  // a line end or other control byte in it would spoil them.
  for (char ch : name) {
    // As a plain char, a byte from 0x80 up could be negative and fail the test below; as unsigned
    // it passes, so names with such letters are accepted.
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F)
      throw HostError("a caller's name may hold no control character (code " + std::to_string(c) + ")");
  }
  UserBase users = UserBase::load(user_base_path());
  Caller* found = users.find(name);
  // A level may be given only for a first call; for a known caller it is refused before anything
  // is changed.
  if (found != nullptr && new_level) {
    throw HostError(found->name + " has called before, at level " + std::to_string(found->level) +
                    "; sfhost level changes a caller's level");
  }
  Caller& caller = found != nullptr ? *found : users.add(name, new_level.value_or(kNewCallerLevel));
  // Tested before the increment, which would overflow, and before any drop file is written.
  if (caller.calls == std::numeric_limits<std::int32_t>::max()) {
    throw HostError(caller.name + " has made " + std::to_string(caller.calls) +
                    " calls, the most the board can count; the call is refused");
  }
  // Counted before the drop files are written, so that DOOR.SYS includes the present call; it is
  // stored only by the save further down.
  ++caller.calls;
  const std::int32_t before = caller.level;
  say(caller.name + " logs on: call " + std::to_string(caller.calls) + ", level " + std::to_string(caller.level) +
      ", " + messages_text(caller.messages) + " entered");
  write_drop_files(users, caller);
  // The batch file is chosen by the level held at logon: a caller at level 10 gets SFSEC10.BAT
  // even if that run raises the level.
  const std::string batch = "SFSEC" + std::to_string(caller.level) + ".BAT";
  std::optional<std::string> batch_bytes;
  if (platform_.disk.exists(batch)) batch_bytes = read_file_at(path_of(batch));
  // The names are needed before the batch file runs, so that old display files can go first. A
  // missing batch file counts as empty and gives no names.
  const std::optional<DisplayNames> names = display_names(batch_lines(batch_bytes.value_or("")));
  // As SFINIT.BAT does at start-up: no caller is shown the one before's panel.
  if (names) remove_display_files(*names);
  // A level without a batch file is no error: the level is still read back and the call still
  // saved.
  if (batch_.run_file(batch) == BatchResult::no_file) local_.write("(no " + batch + " for this level)\n");
  local_.flush();
  read_level_back(caller);
  users.save(user_base_path());
  if (names) {
    show_display_file(caller, options_.terminal ? names->ansi : names->plain);
  } else {
    say("(" + caller.name + " is shown no display file: " + batch + " runs no TORVA with a configuration naming one)");
  }
  say_levels(caller, before);
}

void Host::post(std::string_view name, std::int32_t count) {
  UserBase users = UserBase::load(user_base_path());
  Caller& caller = known_caller(users, name);
  // Subtracts from the limit because adding first could overflow: with 2147483640 entered, 7 more
  // are accepted and 8 are refused.
  if (caller.messages > std::numeric_limits<std::int32_t>::max() - count) {
    throw HostError(caller.name + " has entered " + std::to_string(caller.messages) + " messages; " +
                    std::to_string(count) + " more would pass 2147483647, the most the board can count, so none " +
                    "were entered");
  }
  caller.messages += count;
  users.save(user_base_path());
  say(caller.name + " enters " + messages_text(count) + " (" + std::to_string(caller.messages) + " in all)");
}

void Host::door(std::string_view name, char letter) {
  UserBase users = UserBase::load(user_base_path());
  Caller& caller = known_caller(users, name);
  std::optional<std::string> menu = read_file_at(path_of("SFDOOR.MNU"));
  const MenuDoor offered = menu_door(menu, letter);
  // A level equal to the door's is enough; only a lower one is refused, before any file is
  // written.
  if (caller.level < offered.level) {
    throw HostError(caller.name + " (level " + std::to_string(caller.level) + ") may not open door " + letter + ", " +
                    offered.name + ", which needs level " + std::to_string(offered.level));
  }
  const std::int32_t before = caller.level;
  say(caller.name + " picks door " + letter + ": " + offered.name);
  write_drop_files(users, caller);
  const std::string label = std::string("DOOR_") + letter;
  std::optional<std::string> sf_bat = platform_.disk.exists("SF.BAT") ? read_file_at(path_of("SF.BAT")) : std::nullopt;
  const std::optional<DisplayNames> names = display_names(section_lines(batch_lines(sf_bat.value_or("")), label));
  const std::string shown = !names ? std::string() : options_.terminal ? names->ansi : names->plain;
  // Looks the name up afresh at each call, since the door may create the file in between. A name
  // that is empty or cannot be used gives the mark of a missing file.
  auto mark = [&]() {
    try {
      return shown.empty() ? FileMark{} : mark_of(path_of(shown));
    } catch (const TorvaError&) {
      return FileMark{};
    }
  };
  // Must be taken before the section runs. Unlike logon, a door pick leaves old display files in
  // place, so only a changed mark tells that this run wrote the panel.
  const FileMark shown_before = mark();
  BatchResult ran = batch_.run_section("SF.BAT", label);
  local_.flush();
  // A missing SF.BAT ends the command before the save, while a missing section is only reported
  // and the rest goes on.
  if (ran == BatchResult::no_file) throw HostError("the board has no SF.BAT");
  if (ran == BatchResult::no_label) say(std::string("(SF.BAT has no :DOOR_") + letter + " section)");
  read_level_back(caller);
  users.save(user_base_path());
  // A door run leaves its panel to be seen, when it writes one at all.
  if (const FileMark after = mark(); after.exists && after != shown_before) show_display_file(caller, shown);
  say_levels(caller, before);
}

void Host::set_level(std::string_view name, std::int32_t level) {
  UserBase users = UserBase::load(user_base_path());
  Caller& caller = known_caller(users, name);
  const std::int32_t before = caller.level;
  // Writes no drop files and runs no batch file; the new level counts from the next command that
  // loads the user base.
  caller.level = level;
  users.save(user_base_path());
  say("The sysop gives " + caller.name + " another level");
  say_levels(caller, before);
}

void Host::start() {
  say("The board starts: SFINIT.BAT runs");
  if (batch_.run_file("SFINIT.BAT") == BatchResult::no_file) say("(the board has no SFINIT.BAT)");
  local_.flush();
}

}  // namespace torva::host
