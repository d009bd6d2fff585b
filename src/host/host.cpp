#include "host/host.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "frame/error.h"
#include "frame/replace.h"
#include "host/display.h"
#include "host/host_drop_files.h"

namespace torva::host {

namespace {

std::string messages_text(int count) { return std::to_string(count) + (count == 1 ? " message" : " messages"); }

void say(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::optional<std::string> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string absolute(const std::string& directory) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::absolute(directory, error);
  if (error || !std::filesystem::is_directory(path)) throw HostError(directory + " is not a directory");
  return path.lexically_normal().string();
}

// What the menu line of a door says: its name and the level it asks for.
struct MenuDoor {
  std::string name;
  int level = 0;
};

std::optional<MenuDoor> menu_door(std::string_view menu, char letter) {
  int position = menu_position(letter);
  std::vector<std::string> lines = batch_lines(menu);
  if (position == 0 || static_cast<size_t>(position) > lines.size()) return std::nullopt;
  const std::string& line = lines[position - 1];
  size_t sec = line.find(",SEC=");
  if (sec == std::string::npos) return std::nullopt;
  std::optional<int> level = whole_number(std::string_view(line).substr(sec + 5));
  if (!level) return std::nullopt;
  return MenuDoor{line.substr(0, sec), *level};
}

// The display files are the door's, named on lines 1 (ANSI) and 2 (plain)
// of its configuration; the board is set to show them after log-on.
struct DisplayNames {
  std::string ansi, plain;
};

std::optional<DisplayNames> display_names(const std::string& config_path) {
  std::optional<std::string> bytes = read_bytes(config_path);
  if (!bytes) return std::nullopt;
  std::vector<std::string> lines = batch_lines(*bytes);
  if (lines.size() < 2) return std::nullopt;
  return DisplayNames{lines[0], lines[1]};
}

}  // namespace

Host::Host(const std::string& directory, const HostOptions& options)
    : directory_(absolute(directory)),
      user_base_path_(directory_ + "/" + std::string(kUserBaseName)),
      options_(options),
      local_(!options.quiet),
      face_(local_),
      programs_(options.torva_path, local_),
      platform_(face_, clock_, programs_, Disk(directory_, Disk::drives_from_environment())),
      batch_(platform_) {}

std::string Host::path_of(std::string_view name) const { return platform_.disk.resolve(name); }

Caller& Host::known_caller(UserBase& users, std::string_view name) {
  Caller* caller = users.find(name);
  if (caller == nullptr) throw HostError(std::string(name) + " has never logged on to this board");
  return *caller;
}

void Host::write_drop_files(const UserBase& users, const Caller& caller) {
  CallFacts facts{users.number_of(caller), directory_, clock_.now()};
  for (auto [name, bytes] : {std::pair{"DOOR.SYS", door_sys_text(caller, facts)},
                             std::pair{"SFDOORS.DAT", sfdoors_text(caller, facts)}}) {
    std::string path = path_of(name);
    if (int error = replace_whole_file(path, bytes); error != 0) {
      throw HostError(path + " cannot be written: " + std::error_code(error, std::generic_category()).message());
    }
  }
}

void Host::read_level_back(Caller& caller) {
  std::optional<std::string> bytes = read_bytes(path_of("SFDOORS.DAT"));
  std::optional<int> level = bytes ? level_from_sfdoors(*bytes) : std::nullopt;
  if (!level) {
    say("SFDOORS.DAT line 11 holds no security level, so " + caller.name + " keeps level " +
        std::to_string(caller.level));
    return;
  }
  caller.level = *level;
}

void Host::remove_display_files() {
  std::optional<DisplayNames> names = display_names(path_of("TRV.CFG"));
  if (!names) return;
  for (const std::string& name : {names->ansi, names->plain}) {
    try {
      if (platform_.disk.exists(name)) ::unlink(path_of(name).c_str());
    } catch (const TorvaError&) {
      // A name the door cannot use either; the door's own run reports it.
    }
  }
}

void Host::show_display_file(const Caller& caller) {
  std::optional<DisplayNames> names = display_names(path_of("TRV.CFG"));
  if (!names) {
    say("(there is no TRV.CFG in the board directory, so no display file to show)");
    return;
  }
  const std::string& name = options_.terminal ? names->ansi : names->plain;
  std::optional<std::string> bytes;
  try {
    if (platform_.disk.exists(name)) bytes = read_bytes(path_of(name));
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

void Host::logon(std::string_view name) {
  if (name.empty()) throw HostError("a caller needs a name");
  UserBase users = UserBase::load(user_base_path_);
  Caller* found = users.find(name);
  Caller& caller = found != nullptr ? *found : users.add(name);
  ++caller.calls;
  const int before = caller.level;
  say(caller.name + " logs on: call " + std::to_string(caller.calls) + ", level " + std::to_string(caller.level) +
      ", " + messages_text(caller.messages) + " entered");
  write_drop_files(users, caller);
  // As SFINIT.BAT does at start-up: no caller is shown the one before's panel.
  remove_display_files();
  std::string batch = "SFSEC" + std::to_string(caller.level) + ".BAT";
  if (batch_.run_file(batch) == BatchResult::no_file) local_.write("(no " + batch + " for this level)\n");
  local_.flush();
  read_level_back(caller);
  users.save(user_base_path_);
  show_display_file(caller);
  say(caller.name + ": security level " + std::to_string(before) + " before, " + std::to_string(caller.level) +
      " after");
}

void Host::post(std::string_view name, int count) {
  UserBase users = UserBase::load(user_base_path_);
  Caller& caller = known_caller(users, name);
  caller.messages += count;
  users.save(user_base_path_);
  say(caller.name + " enters " + messages_text(count) + " (" +
      std::to_string(caller.messages) + " in all)");
}

void Host::door(std::string_view name, char letter) {
  UserBase users = UserBase::load(user_base_path_);
  Caller& caller = known_caller(users, name);
  std::optional<std::string> menu = read_bytes(path_of("SFDOOR.MNU"));
  std::optional<MenuDoor> entry = menu ? menu_door(*menu, letter) : std::nullopt;
  if (!entry) throw HostError(std::string("door ") + letter + " is not on the door menu SFDOOR.MNU");
  if (caller.level < entry->level) {
    throw HostError(caller.name + " (level " + std::to_string(caller.level) + ") may not open door " + letter +
                    ", " + entry->name + ", which needs level " + std::to_string(entry->level));
  }
  const int before = caller.level;
  say(caller.name + " picks door " + letter + ": " + entry->name);
  write_drop_files(users, caller);
  BatchResult ran = batch_.run_section("SF.BAT", std::string("DOOR_") + letter);
  local_.flush();
  if (ran == BatchResult::no_file) throw HostError("the board has no SF.BAT");
  if (ran == BatchResult::no_label) say(std::string("(SF.BAT has no :DOOR_") + letter + " section)");
  read_level_back(caller);
  users.save(user_base_path_);
  say(caller.name + ": security level " + std::to_string(before) + " before, " + std::to_string(caller.level) +
      " after");
}

void Host::start() {
  say("The board starts: SFINIT.BAT runs");
  if (batch_.run_file("SFINIT.BAT") == BatchResult::no_file) say("(the board has no SFINIT.BAT)");
  local_.flush();
}

}  // namespace torva::host
