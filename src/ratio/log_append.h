// Appending to TRV.LOG: each entry, the door's check lines and the trap's
// error entries, starts a line of its own, even after a power cut left
// the last line without its end.
#pragma once

#include <string_view>

#include "files/disk.h"
#include "files/files.h"

namespace torva {

// What ends such a line in TRV.LOG before a line is appended: a Ctrl-Z
// (never in a line the door writes, since a name holding one is not
// tracked) and CR LF. Ended by CR LF alone, a check line a power cut had
// cut inside its name read as a whole check of another caller ("BOB" for
// "BOB SMITH"); the mark tells the readers it is a cut line.
inline constexpr std::string_view kCutLineEnd = "\x1a\r\n";
// Opens TRV.LOG for appending, its last line ended first with kCutLineEnd
// when it was left without its end: the door's check lines and the trap's
// error entries each start a line of their own.
TextFile open_log_to_append(Files& files, const Disk& disk);

}  // namespace torva
