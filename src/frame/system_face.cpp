// Placeholder until the terminal and transcript faces land.
#include "frame/system_face.h"

#include "frame/memory_face.h"

namespace torva {
std::unique_ptr<Face> make_system_face() { return std::make_unique<MemoryFace>(); }
void install_signal_handlers() {}
}  // namespace torva
