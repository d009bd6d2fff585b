// The files a replacement writes beside its target before it is renamed
// over it: named with a mark of their own, written down while they exist so
// that a signal handler can remove them, and swept away when a killed run
// (SIGKILL leaves no chance) left one behind.
#pragma once

#include <string>

namespace torva {

// Creates a new, locked replacement file beside `target`, written down for
// removal. Its descriptor, or -1 with errno set.
int make_replacement_file(const std::string& target, std::string& temp_path);
// Makes `original` a second name beside `target` under a replacement's
// name, written down for removal. Returns 0 or an errno value.
int link_as_replacement(const std::string& original, const std::string& target, std::string& made);
// The replacement has been renamed or removed: no handler removes it now.
void forget_replacement(const std::string& path) noexcept;

// Removes the replacements that killed programs left in the folder of
// `path`. One another live program is still writing is locked by it and
// left alone. Each folder is swept once per run.
void sweep_leftover_replacements(const std::string& path) noexcept;
// Removes the replacements in progress, from the signal handlers, so that
// a killed run leaves no stray file behind. Async-signal-safe.
void remove_pending_replacements() noexcept;

}  // namespace torva
