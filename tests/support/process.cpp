#include "support/process.h"

#include "support/spawn.h"

namespace torva::testing {

namespace {

Child torva_child(const std::string& directory, const std::vector<std::string>& arguments) {
  Child child;
  child.argv = {TORVA_BINARY};
  child.argv.insert(child.argv.end(), arguments.begin(), arguments.end());
  child.directory = directory;
  return child;
}

}  // namespace

pid_t start_torva(const std::string& directory, const std::vector<std::string>& arguments,
                  const std::string& output) {
  Child child = torva_child(directory, arguments);
  child.output = output;
  return spawn(child);
}

pid_t start_torva_group(const std::string& directory, const std::vector<std::string>& arguments,
                        const std::string& input) {
  Child child = torva_child(directory, arguments);
  child.input = input;
  child.error = "/dev/null";
  child.own_group = true;
  return spawn(child);
}

int run_torva(const std::string& directory, const std::vector<std::string>& arguments,
              const std::string& output) {
  return wait_for(start_torva(directory, arguments, output));
}

}  // namespace torva::testing
