// Placeholder until the interpreter lands.
#include "frame/interpreter.h"
namespace torva {
void Interpreter::run_command(std::string_view) {}
}  // namespace torva
