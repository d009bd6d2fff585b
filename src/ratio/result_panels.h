// The caller's result, left in the two display files the host shows: an
// ANSI panel and a plain one, or the skip files for a caller not yet tested.
#pragma once

#include <optional>
#include <string_view>

#include "ratio/decision.h"
#include "ratio/door_state.h"

namespace torva {

// Both panels, the ANSI file first; each file is replaced whole.
// `calls` as the record held them before this call. Error 75 when a
// display file is also the user file, TRV.LOG, a drop file, the
// configuration `config_name` or a skip file, before either is written.
void write_result_panels(DoorRun& run, const Config& config, std::string_view config_name, std::int32_t calls,
                         const RatioDecision& decision);
// Copies each skip file over its display file. A display file whose copy
// did not succeed is removed, so no earlier caller's panel is left for the
// next caller to see. Error 75 as above, a display file that is its skip
// file aside.
void copy_skip_files(DoorRun& run, const Config& config, std::string_view config_name);

// What a display file is when it is also a file the door keeps, which a
// panel or a skip file would be written over: "the user file
// WORK\TRVUSER.DAT", "the log TRV.LOG", "the host's drop file
// SFDOORS.DAT", "the configuration TRV.CFG", "the ANSI skip file
// SKIP.ANS"; nothing when it is a file of its own.
std::optional<Text> kept_file_at(const Disk& disk, const Config& config, std::string_view config_name,
                                 const Text& display);

// The panels of a tested caller who has made `calls` calls.
Text ansi_panel(const Config& config, std::int32_t calls, const RatioDecision& decision);
Text ascii_panel(const Config& config, std::int32_t calls, const RatioDecision& decision);
// How a display file in the panels' dress begins: the screen cleared and
// the title (the ANSI panel's first three lines, the plain one's first
// four), each line ended.
Text ansi_panel_head();
Text ascii_panel_head();

}  // namespace torva
