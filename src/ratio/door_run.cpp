// Placeholder until the door run lands.
#include "frame/modes.h"
namespace torva {
void run_door(Platform&, std::string_view) {}
}  // namespace torva
