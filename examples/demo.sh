#!/bin/sh
# A short story on a fresh board: TORVA is set up as the configuration form
# and the installer would set it up, then two callers call. Runs without a
# key press; on a terminal the callers' panels are shown in colour, elsewhere
# in plain text. Each step names the settings of TRV.CFG it turns on.
#
#   sh examples/demo.sh [BUILD_DIRECTORY [BOARD_FOLDER]]     (make demo does this)
#
# With BOARD_FOLDER (make demo DEMO_DIR=folder) the board is made there and
# kept for a look afterwards; otherwise it lives in a scratch folder that is
# removed at the end.
set -e
build=${1:-build}
bin=$(cd "$build" && pwd)
sfhost="$bin/sfhost"
[ -x "$sfhost" ] && [ -x "$bin/torva" ] || { echo "demo: build first (make demo)" >&2; exit 1; }
if [ -n "$2" ]; then
  mkdir -p "$2"
  board=$(cd "$2" && pwd)
  [ -z "$(ls -A "$board")" ] || { echo "demo: $2 is not empty; name a new or empty folder" >&2; exit 1; }
else
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/torva-demo.XXXXXX")
  trap 'rm -rf "$scratch"' EXIT
  board="$scratch/board"
fi

step() { printf '\n=== %s\n' "$*"; }
# The host's local screen (what the door prints for the sysop) is left out.
host() { "$sfhost" -q "$@"; }
# Host files are DOS text files: every line ends in CR LF.
crlf() { printf '%s\r\n' "$@"; }
# The settings a step relies on, as TRV.CFG holds them: "uses 5 6" shows
# lines 5 and 6 with their meaning.
uses() {
  for n in "$@"; do
    value=$(sed -n "${n}p" TRV.CFG | tr -d '\r')
    case $n in
      1) what="ANSI display file" ;; 2) what="plain display file" ;;
      4) what="violator level" ;; 5) what="required ratio, calls per message" ;;
      6) what="calls counted before checking" ;; 7) what="ANSI skip file" ;; 8) what="plain skip file" ;;
      9) what="work directory" ;; 10) what="first checked level" ;; 11) what="second checked level" ;;
      *) what="setting" ;;
    esac
    printf '    TRV.CFG line %s, %s: %s\n' "$n" "$what" "$value"
  done
}

step "A new board, made by the host stand-in"
"$sfhost" new "$board"
cd "$board"

step "TORVA set up as the configuration form and the installer would"
# TRV.CFG as the form writes it: fifteen lines, CR LF. Display files
# TRVRES.ANS and TRVRES.ASC; level 10 if TRVUSER.DAT was deleted; violators
# get level 5; one message per 2 calls is required; 1 call is only counted
# before checking starts; skip files; work directory; levels 10 and 20 checked.
crlf TRVRES.ANS TRVRES.ASC 10 5 2 1 SKIP.ANS SKIP.ASC 'WORK\' 10 20 0 0 0 0 > TRV.CFG
# The user file in the work directory, with the installer's two header lines.
printf -- '--- TORVA v1.10 ---\r\n----[%s]----- \r\n' "$(date +%m-%d-%Y)" > WORK/TRVUSER.DAT
# The check at every log-on of a level-10 caller.
crlf 'TORVA TRV.CFG' >> SFSEC10.BAT
# Door C: the "/D" run that gives a lowered caller the level back.
awk '{ print } /^:DOOR_C\r?$/ { printf "TORVA TRV.CFG /D\r\nREM Please Refer to TORVA.DOC if you come across any problems\r\n" }' \
  SF.BAT > SF.NEW && mv SF.NEW SF.BAT
# Its menu line (line 3 is door C), open to the violator level.
awk 'NR == 3 { printf "TORVA Fix Security,SEC=5\r\n"; next } { print }' SFDOOR.MNU > MNU.NEW && mv MNU.NEW SFDOOR.MNU
# At start-up the board deletes the last caller's panels.
crlf REM 'IF EXIST TRVRES.ANS DEL TRVRES.ANS' 'IF EXIST TRVRES.ASC DEL TRVRES.ASC' >> SFINIT.BAT
# What a caller who is not checked yet is shown.
crlf '' 'Welcome! TORVA is counting your calls. From your next calls on it' \
  'checks that you enter one message for every 2 calls.' > SKIP.ASC
printf '\033[0;1;36m%s\033[0m\r\n' '' 'Welcome! TORVA is counting your calls. From your next calls on it' \
  'checks that you enter one message for every 2 calls.' > SKIP.ANS
echo "TRV.CFG, WORK/TRVUSER.DAT, SFSEC10.BAT, SF.BAT (door C), SFDOOR.MNU, SFINIT.BAT, SKIP.ANS, SKIP.ASC"
uses 1 2 4 5 6 7 8 9 10 11

step "The board starts"
host start .

step "JANE ROE calls for the first time: TORVA makes her record"
uses 9 10
host logon . "JANE ROE"

step "She calls again and again without entering a message: the calls are counted"
uses 6 7 8
host logon . "JANE ROE"
host logon . "JANE ROE"

step "Her next call is checked: 2 calls and no message, so she is lowered to level 5"
uses 4 5 6 1 2
host logon . "JANE ROE"

step "She enters two messages and picks door C, TORVA Fix Security: 3 calls for 2 messages passes"
uses 5
host post . "JANE ROE" 2
host door . "JANE ROE" C

step "JOHN DOE calls, enters a message and calls again"
host logon . "JOHN DOE"
host post . "JOHN DOE" 1
host logon . "JOHN DOE"
host logon . "JOHN DOE"

step "His next call is checked: 2 calls for 1 message meets the ratio, so he passes"
uses 5 6
host logon . "JOHN DOE"

step "TRV.LOG, one line for each checked call"
tr -d '\r' < TRV.LOG

step "The callers at the end"
awk -F ';' '{ sub(/\r$/, ""); printf "%s: level %s, %s message%s, %s calls\n", $4, $1, $2, ($2 == 1 ? "" : "s"), $3 }' SFHOST.USR
[ -n "$scratch" ] || printf '\nThe board stays in %s\n' "$board"
