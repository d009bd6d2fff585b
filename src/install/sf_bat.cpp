#include "install/sf_bat.h"

#include "frame/door_letters.h"
#include "install/host_text.h"

namespace torva {

void ask_door_letter(InstallSession& session) {
  Console& console = session.p.console;
  console.clear_screen();
  console.set_colour(15);
  console.print_line("What Door do you wish to have TORVA set up as. (This door must not");
  console.print_line("already exist (valid options, A-Z, not include 'Q' and 'G'))");
  console.print_line("[[[ DO NOT PRESS ANY OTHER KEY BESIDES A to Z or it will not work ]]]");
  for (;;) {
    Text key = upper_case(console.read_key());
    if (key.size() != 1 || menu_position(key[0]) == 0) continue;
    session.door_letter = key[0];
    return;
  }
}

std::optional<std::string> sf_bat_with_door(std::string_view sf_bat, char door_letter) {
  const std::string label = ":DOOR_" + std::string(1, door_letter);
  // Every line but the door's two is kept as it stands, so the file is
  // copied around them in two pieces.
  const std::string_view body = without_end_mark(sf_bat);
  std::string_view rest = body;
  HostLine line;
  do {
    if (rest.empty()) return std::nullopt;
    line = take_host_line(rest);
  } while (line.text.find(label) == std::string_view::npos);

  std::string out;
  out.reserve(body.size() + kDoorLine.size() + kDoorRemark.size() + 6);
  out.append(body.substr(0, body.size() - rest.size()));
  if (line.end.empty()) out += "\r\n";
  out.append(kDoorLine).append("\r\n");
  out.append(kDoorRemark).append("\r\n");
  if (!rest.empty()) {
    std::string_view after = rest;
    HostLine next = take_host_line(after);
    if (next.text == kDoorLine || next.text == kDoorRemark) rest = after;
  }
  out.append(rest);
  return out;
}

void insert_door_in_sf_bat(InstallSession& session) {
  Platform& p = session.p;
  std::optional<std::string> old;
  try {
    old = read_host_file(p, "SF.BAT");
  } catch (const TorvaError& error) {
    end_installer("SF.BAT", "read", error);
  }
  if (!old) end_installer("torva: SF.BAT is not in this directory, so the door cannot be added; run the installer in the board's directory");
  std::optional<std::string> edited = sf_bat_with_door(*old, session.door_letter);
  if (!edited) {
    end_installer("torva: SF.BAT has no line with :DOOR_" + std::string(1, session.door_letter) +
                  ", so the door has nowhere to go; add that label or choose another letter");
  }

  p.console.print_line("Making backup of current SF.BAT. Backup will be saved as SFBAT.BAK");
  // A backup that cannot be written does not stop the edit, as a failed
  // COPY would not.
  try {
    replace_host_file(p, "SFBAT.BAK", *old);
  } catch (const TorvaError&) {
  }
  remove_if_present(p, "install$.tmp");
  try {
    replace_host_file(p, "SF.BAT", *edited);
  } catch (const TorvaError& error) {
    end_installer("SF.BAT", "write", error);
  }
  p.console.print_line("All Done updating SF.BAT, now updating SFDOOR.MNU, SFDOOR.BAK will be");
  p.console.print_line("created in case you do not like what TORVA does to it");
}

}  // namespace torva
