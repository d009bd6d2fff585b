// The local screen of the host machine, as sfhost shows it beside what the
// caller sees: whatever the batch files and the doors print, each line
// marked "  | ", or nothing at all when sfhost runs quietly.
#pragma once

#include <string>
#include <string_view>

#include "console/face.h"

namespace torva::host {

class LocalScreen {
 public:
  explicit LocalScreen(bool shown) : shown_(shown) {}
  // UTF-8 text; every "\n" ends a line.
  void write(std::string_view text);
  // Ends a line left open, so that what comes next starts a line of its own.
  void flush();
  bool shown() const { return shown_; }

 private:
  bool shown_;
  std::string pending_;
  bool open_ = false;
};

// The face the host's command interpreter prints through: CP437 in, the
// local screen out. There is no keyboard, so a PAUSE returns at once.
class LocalFace : public Face {
 public:
  explicit LocalFace(LocalScreen& screen) : screen_(screen) {}
  void printed(std::string_view cp437) override;
  void line_ended() override { screen_.write("\n"); }
  void flush(const Screen&) override { screen_.flush(); }
  KeyPoll poll_key() override { return KeyPoll::end(); }

 private:
  LocalScreen& screen_;
};

}  // namespace torva::host
