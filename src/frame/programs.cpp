// Placeholder until program starts land.
#include "frame/programs.h"
namespace torva {
void SystemPrograms::run_self(std::string_view, const std::string&) {}
bool SystemPrograms::run_file(const std::string&, const std::vector<std::string>&, const std::string&) { return false; }
std::vector<std::string> split_tail(std::string_view) { return {}; }
std::string join_arguments(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) { if (i > 1) tail += ' '; tail += argv[i]; }
  return tail;
}
}  // namespace torva
