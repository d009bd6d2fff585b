// Texts kept for the length of a command in large blocks that never move,
// so that views of them stay valid: the names and log lines of a board of
// a million callers, without one allocation each.
#pragma once

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

namespace torva {

class TextStore {
 public:
  std::string_view keep(std::string_view text) {
    if (text.size() > kBlock - used_ || blocks_.empty()) {
      blocks_.push_back(std::make_unique_for_overwrite<char[]>(text.size() > kBlock ? text.size() : kBlock));
      used_ = 0;
    }
    char* at = blocks_.back().get() + used_;
    std::copy(text.begin(), text.end(), at);
    used_ += text.size();
    return {at, text.size()};
  }

 private:
  static constexpr size_t kBlock = 1 << 20;
  std::vector<std::unique_ptr<char[]>> blocks_;
  size_t used_ = 0;
};

}  // namespace torva
