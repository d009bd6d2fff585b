// Placeholder until the configuration form lands.
#include "frame/modes.h"
namespace torva {
void run_config(Platform&, std::string_view) {}
}  // namespace torva
