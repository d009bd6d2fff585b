/*
 * Plays scripted keys back one per poll; typed bytes, single keys and idle polls share one queue,
 * so call order is replay order.
 */
#include "console/memory_face.h"

namespace torva {

void MemoryFace::type(std::string_view keys) {
  for (char c : keys) {
    script_.push_back(KeyPoll::of(c == '\n' ? kEnterKey : std::string(1, c)));
  }
}

void MemoryFace::idle(int polls) {
  for (int i = 0; i < polls; ++i) script_.push_back(KeyPoll::nothing());
}

KeyPoll MemoryFace::poll_key() {
  ++polls_;
  if (script_.empty()) return KeyPoll::end();
  KeyPoll next = script_.front();
  script_.pop_front();
  return next;
}

}  // namespace torva
