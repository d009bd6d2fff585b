/*
 * Keeps account of which files an installation has changed and which it may still change. Both
 * functions that move names between the two lists rebuild the stop note afterwards, so a signal
 * finds the text ready-made.
 */
#include "install/install_session.h"

#include <algorithm>

#include "base/cp437.h"
#include "console/screen.h"
#include "frame/stop_note.h"
#include "install/host_backup.h"

namespace torva {

namespace {

std::string listed(const std::vector<std::string>& files) {
  if (files.empty()) return "nothing";
  std::string out;
  for (const std::string& file : files) out += (out.empty() ? "" : ", ") + file;
  return out;
}

}  // namespace

// A stop between two steps leaves a board whose log-ons work, with the
// steps after it not done.
void InstallSession::keep_stop_note() const {
  std::string note;
  for (const Text& line : broken_at_blanks("torva install was stopped. " + where_it_stands() +
                                               " Run torva install again, or torva uninstall.",
                                           kColumns)) {
    note += line + "\n";
  }
  // The note goes to standard error, so it is converted from the board's code page.
  set_stop_note(cp437_lines_to_utf8(note));
}

void InstallSession::first_backup_withheld(std::string_view file) {
  const std::string name(file);
  backups_withheld.push_back(backup_names(name).first + " was not made: " + name +
                             " held TORVA's lines already, so a copy of it would not be the board as it was "
                             "before TORVA; torva uninstall takes TORVA's lines out");
}

void InstallSession::changed(std::string_view file, std::string_view listed_as) {
  const std::string_view name = listed_as.empty() ? file : listed_as;
  // A name no longer listed is no error: a second change to the same file leaves both lists as
  // they were.
  auto at = std::find(unedited.begin(), unedited.end(), name);
  if (at != unedited.end()) unedited.erase(at);
  if (std::find(edited.begin(), edited.end(), file) == edited.end()) edited.emplace_back(file);
  keep_stop_note();
}

void InstallSession::will_change(std::string_view general, const std::vector<std::string>& files) {
  auto at = std::find(unedited.begin(), unedited.end(), general);
  if (at == unedited.end()) return;
  at = unedited.erase(at);
  for (const std::string& file : files) {
    // insert may move the vector's storage, so `at` is taken anew from it, one past the new name.
    // SFSEC5.BAT and SFSEC9.BAT thus take the place of SFSEC<x>.BAT in that order.
    if (std::find(unedited.begin(), unedited.end(), file) == unedited.end()) at = unedited.insert(at, file) + 1;
  }
  keep_stop_note();
}

std::string InstallSession::where_it_stands() const {
  return "Changed so far: " + listed(edited) + ". Not changed: " + listed(unedited) + ".";
}

}  // namespace torva
