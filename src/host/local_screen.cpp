/*
 * Gathers text in memory and writes each line to standard output whole, once its line break or a
 * flush ends it.
 */
#include "host/local_screen.h"

#include <cstdio>

#include "base/cp437.h"

namespace torva::host {

void LocalScreen::write(std::string_view text) {
  if (!shown_) return;
  for (char c : text) {
    if (c == '\r') continue;
    // The mark comes even before a bare line break, so an empty line prints as "  |", its last
    // blank trimmed.
    if (!open_) {
      pending_ += "  | ";
      open_ = true;
    }
    if (c == '\n') {
      while (pending_.size() > 3 && pending_.back() == ' ') pending_.pop_back();
      pending_ += '\n';
      std::fwrite(pending_.data(), 1, pending_.size(), stdout);
      pending_.clear();
      open_ = false;
    } else {
      pending_ += c;
    }
  }
}

void LocalScreen::flush() {
  if (open_) write("\n");
  std::fflush(stdout);
}

void LocalFace::printed(std::string_view cp437) { screen_.write(cp437_to_utf8(cp437)); }

}  // namespace torva::host
