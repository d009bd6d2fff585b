// torva --help and torva --version: what a sysop who meets the program
// first types. Neither reads or writes a file.
#include "sysop/help.h"

namespace torva {

namespace {

constexpr std::string_view kVersion = "torva " TORVA_VERSION;  // project() in CMakeLists.txt

// At most 79 columns a line, so that it fits an 80-column screen as it is.
constexpr std::string_view kHelp[] = {
    "torva: a post/call ratio door for Spitfire boards",
    "",
    "Run in the board's directory. CONFIG is the configuration file (TRV.CFG if",
    "left out); a mode word comes first, so no configuration file can be named",
    "INSTALL, CHECK, REPORT, USER or UNINSTALL, nor begin with CONFIG; one whose",
    "name begins with - is given as ./NAME.",
    "",
    "  torva CONFIG            the check at a caller's log-on (in SFSEC<x>.BAT)",
    "  torva CONFIG /D         the door a lowered caller picks (in SF.BAT)",
    "  torva config FILE       the configuration form, which writes FILE",
    "  torva install           the installer: form, batch and menu files, user file",
    "  torva check [CONFIG]    the board's set-up read through, nothing changed:",
    "                          one line per problem with its fix, then a summary",
    "  torva report [CONFIG] [--lowered] [--csv] [--log FILE]...",
    "               [--bulletin ANSI_FILE ASCII_FILE]",
    "                          every caller's standing, worst first: --lowered",
    "                          only the lowered, --csv as CSV, --log each node's",
    "                          TRV.LOG (default: this directory's), --bulletin a",
    "                          display-file pair of the lowered callers",
    "  torva user NAME [CONFIG] [--level L] [--reset] [--base N] [--remove]",
    "             [--log FILE]...",
    "                          one caller's record, shown, or changed under the",
    "                          lock: --level L after a promotion in the host,",
    "                          --reset counts from 00000 again, --base N sets",
    "                          the message base, --remove drops the record (and",
    "                          warns, from the logs, if the caller is lowered)",
    "  torva uninstall [--dry-run] [--purge]",
    "                          takes out what install put in, with backups, and",
    "                          names whom the last checks lowered: --dry-run",
    "                          shows it only, --purge deletes TORVA's own files",
    "  torva --help, -h        this text",
    "  torva --version         the version",
    "",
    "check, report, user and uninstall end with status 0 when all is well, 1 when",
    "they changed nothing or found a problem (each named on standard error), 2",
    "when they could not run. See torva(1) and TORVA.DOC.",
};

}  // namespace

void print_help(Platform& platform) {
  for (std::string_view line : kHelp) platform.console.print_line(line);
}

void print_version(Platform& platform) { platform.console.print_line(kVersion); }

}  // namespace torva
