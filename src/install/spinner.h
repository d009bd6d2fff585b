// The installer's key waits: a spinner that turns until a key is pressed,
// with the board's name flashing above it in the first kind.
#pragma once

#include "install/install_session.h"

namespace torva {

enum class SpinKind {
  after_note,     // below the maker's note: banner on row 21, spinner on row 23
  after_batches,  // after the security batch questions: spinner on row 20
};

// Polls until a key comes; the key is consumed and ignored.
void wait_for_key(InstallSession& session);
// first + floor(r * count) for a draw r reseeded from the time of day.
int random_colour(InstallSession& session, int count, int first);
// Turns the spinner until a key is read (and consumed).
void spin_until_key(InstallSession& session, SpinKind kind);

// How long an empty poll yields in each kind, so that each glyph stays a
// tenth to a quarter of a second (10 passes of the first kind, 100 of the
// second) while a wait uses little of a core: about 150 ms and 210 ms a
// glyph in a terminal, at 0.5% and 1.7% of one core.
constexpr int kAfterNoteIdleMs = 15;
constexpr int kAfterBatchesIdleMs = 2;

}  // namespace torva
