// The door's section of SF.BAT: the letter it is listed under on the door
// menu, and the door line right under that letter's label.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hostfiles/batch_lines.h"
#include "hostfiles/door_sections.h"
#include "install/host_edit.h"
#include "install/install_session.h"

namespace torva {

// Ends the installer, before anything is written, unless SF.BAT is here
// with the label of at least one door letter.
void check_sf_bat_first(InstallSession& session);
// The letter a sysop most likely picks: the one TORVA's door has now, or
// else the first free one; 0 when every letter is another door's.
char first_choice_of_letter(std::string_view sf_bat, const std::optional<FileBytes>& menu);
// Shows which of the letters SF.BAT has are free, waits for one of them
// (either case; any other key is ignored, as are G and Q) and keeps it,
// upper case, as the door letter. A letter another door uses is shown
// with what stands there and asked about once; "y" takes it over.
void ask_door_letter(InstallSession& session);
// The line of the letter's section in SF.BAT that runs TORVA's door in a
// form of the sysop's own (any case, ".EXE", "@", a path, another
// configuration; see runs_door), besides the installer's door line right
// after the label, which a run puts back. Nothing when there is none.
std::optional<std::string_view> own_door_line(std::string_view sf_bat, char door_letter);
// SF.BAT with the door line and the remark right after the door's label
// (see DoorSection); a door line or remark that stood right
// after the label goes, and with `replace` the whole body of the section
// that was there. New lines get the file's own line end. Nothing when no
// line holds the label. Without `replace`, a section that has a door line
// of its own (above) is left as it stands: another would run the door
// twice at each pick of the letter.
// The pieces view `sf_bat`.
std::optional<HostPieces> sf_bat_with_door(std::string_view sf_bat, char door_letter, bool replace = false);
// Backs SF.BAT up as SFBAT.BAK and rewrites it; a file the edit leaves as
// it is stays unwritten. A missing SF.BAT, or one without the label, ends
// the installer with nothing changed.
void insert_door_in_sf_bat(InstallSession& session);
// What the letter's section is when it runs the door already with `line`,
// for a line about SF.BAT.
std::string door_line_kept(char door_letter, std::string_view line);

}  // namespace torva
