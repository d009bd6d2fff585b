// The fifteen lines of the configuration, each as the door reads it: the
// numbers of lines 5 and 6 and the levels of lines 4 and 10 to 15.
#include "check/board_check.h"
#include "ratio/config_file.h"
#include "ratio/line_faults.h"

namespace torva {

void check_config_lines(std::string_view bytes, BoardCheck& check, Config& config) {
  const ConfigText text = split_config(bytes);
  const size_t lines = text.present;
  if (lines < kConfigLines) {
    check.problems.push_back({check.config_name, 0,
                              "has " + std::to_string(lines) + (lines == 1 ? " line" : " lines") +
                                  ", not the fifteen the door reads",
                              "the door stops with error 62 at every log-on",
                              "run torva config " + check.config_name + " and fill in every line"});
  }
  ConfigReading reading = judge_config(text);
  for (LineFault& fault : reading.faults) {
    check.problems.push_back({check.config_name, fault.line, std::move(fault.what), std::move(fault.door),
                              std::move(fault.fix)});
  }
  config = std::move(reading.config);
}

}  // namespace torva
