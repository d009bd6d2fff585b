// Texts kept for the length of a command in large blocks that never move,
// so that views of them stay valid: the names and log lines of a board of
// a million callers, without one allocation each.
// A std::deque<std::string> in its place raised torva report's peak over
// a million records from 96 MB to 146 MB in make bench (0.38 - 0.42 s to
// 0.42 - 0.54 s; 2.44 G instructions to 2.88 G).
#pragma once

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

namespace torva {

class TextStore {
 public:
  std::string_view keep(std::string_view text) {
    char* at = room(text.size());
    std::copy(text.begin(), text.end(), at);
    return {at, text.size()};
  }
  // `size` bytes of its own for the caller to fill, as long as the store.
  char* room(size_t size) {
    if (size > kBlock - used_ || blocks_.empty()) {
      blocks_.push_back(std::make_unique_for_overwrite<char[]>(size > kBlock ? size : kBlock));
      used_ = 0;
    }
    char* at = blocks_.back().get() + used_;
    // A text longer than a block has a block to itself, full at once.
    used_ = size > kBlock ? kBlock : used_ + size;
    return at;
  }

 private:
  static constexpr size_t kBlock = 1 << 20;
  std::vector<std::unique_ptr<char[]>> blocks_;
  size_t used_ = 0;
};

}  // namespace torva
