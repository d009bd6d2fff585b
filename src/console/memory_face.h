// The face tests run modes against: the screen model is all there is, keys
// come from a script, and what was printed is kept as a transcript.
#pragma once

#include <deque>
#include <string>

#include "console/face.h"

namespace torva {

class MemoryFace : public Face {
 public:
  // Each byte of `keys` becomes one key; "\n" and "\r" are Enter.
  void type(std::string_view keys);
  void key(std::string key) { script_.push_back(KeyPoll::of(std::move(key))); }
  // `polls` empty polls before the next scripted key.
  void idle(int polls);

  void printed(std::string_view text) override { transcript_.append(text); }
  void line_ended() override { transcript_ += '\n'; }
  void child_starting(const Screen&) override { ++children_; }
  bool fits(int rows, int columns) const override { return rows <= rows_ && columns <= columns_; }
  bool on_terminal() const override { return on_terminal_; }
  void set_on_terminal(bool yes) { on_terminal_ = yes; }
  // When the script runs out, the input has ended.
  KeyPoll poll_key() override;

  // What print_text and print_line wrote, CP437 bytes, "\n" for each line end.
  const std::string& transcript() const { return transcript_; }
  void clear_transcript() { transcript_.clear(); }
  int polls() const { return polls_; }
  int children() const { return children_; }
  void set_size(int rows, int columns) {
    rows_ = rows;
    columns_ = columns;
  }

 private:
  std::deque<KeyPoll> script_;
  std::string transcript_;
  int polls_ = 0;
  int children_ = 0;
  int rows_ = 25, columns_ = 80;
  bool on_terminal_ = false;
};

}  // namespace torva
