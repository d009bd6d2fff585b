// Placeholder until the installer lands.
#include "frame/modes.h"
namespace torva {
void run_installer(Platform&) {}
}  // namespace torva
