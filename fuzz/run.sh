#!/bin/sh
# Runs the fuzz targets over their seeds and beyond, for as long as asked:
#
#   fuzz/run.sh TARGET SECONDS     one target
#   fuzz/run.sh all SECONDS        every target, SECONDS each
#
# The seeds in fuzz/corpus/TARGET are read, never written: new inputs go to
# BUILD/fuzz-corpus/TARGET, and an input that crashes, leaks, hangs or breaks
# a property is kept in BUILD/fuzz-findings/TARGET, with the log in
# BUILD/fuzz-logs. BUILD is build-fuzz in the source tree unless FUZZ_BUILD
# names another; FUZZ_JOBS targets run at once (1 unless set). The script
# fails when any target found something.
set -e
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(dirname "$here")
build=${FUZZ_BUILD:-$source_dir/build-fuzz}
jobs=${FUZZ_JOBS:-1}
targets="numbers read_line config drop_files user_file command_line run_command door_run sysop host_files"

if [ $# -ne 2 ]; then
  echo "usage: fuzz/run.sh TARGET|all SECONDS   (targets: $targets)" >&2
  exit 2
fi
case "$2" in
  ''|*[!0-9]*) echo "fuzz/run.sh: SECONDS must be a whole number" >&2; exit 2 ;;
esac
seconds=$2
if [ "$1" = all ]; then
  chosen=$targets
else
  chosen=""
  for t in $targets; do [ "$t" = "$1" ] && chosen=$t; done
  if [ -z "$chosen" ]; then
    echo "fuzz/run.sh: no target $1 (targets: $targets)" >&2
    exit 2
  fi
fi

command -v clang++ >/dev/null 2>&1 || sh "$source_dir/tools/install-deps"
mkdir -p "$build/fuzz-logs"
build_log="$build/fuzz-logs/build.log"
echo "fuzz: building the targets with clang (the build's output goes to $build_log)"
if ! { cmake -S "$source_dir" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
         -DTORVA_FUZZ=ON -DBUILD_TESTING=OFF &&
       cmake --build "$build" --target fuzzers -j "$(nproc 2>/dev/null || echo 2)"; } >"$build_log" 2>&1; then
  tail -n 40 "$build_log" >&2
  echo "fuzz: the build failed; its whole output is in $build_log" >&2
  exit 1
fi

# libFuzzer ends a timed run without the exit handlers that would remove a
# target's sandbox, so each run makes its sandbox in a scratch folder of its
# own, removed here however the run ended.
run_one() {
  t=$1
  mkdir -p "$build/fuzz-corpus/$t" "$build/fuzz-findings/$t" "$build/fuzz-logs"
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/torva-fuzz-run-XXXXXX")
  if TMPDIR=$scratch "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2560 -print_final_stats=1 \
      -artifact_prefix="$build/fuzz-findings/$t/" "$build/fuzz-corpus/$t" "$source_dir/fuzz/corpus/$t" \
      >"$build/fuzz-logs/$t.log" 2>&1; then
    echo 0 >"$build/fuzz-logs/$t.status"
  else
    echo 1 >"$build/fuzz-logs/$t.status"
  fi
  rm -rf "$scratch"
}

# Each group of targets that runs at once is named as it starts.
running=0
group=""
for t in $chosen; do
  run_one "$t" &
  running=$((running + 1))
  group="$group $t"
  if [ "$running" -ge "$jobs" ]; then
    echo "fuzz:$group, ${seconds} s each"
    wait
    running=0
    group=""
  fi
done
[ -z "$group" ] || echo "fuzz:$group, ${seconds} s each"
wait

failed=0
passed=0
broken=0
printf '%-14s %14s %10s %8s  %s\n' target executions exec/s corpus result
for t in $chosen; do
  log="$build/fuzz-logs/$t.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  units=$(ls "$build/fuzz-corpus/$t" | wc -l)
  if [ "$(cat "$build/fuzz-logs/$t.status")" = 0 ]; then
    result=clean
    passed=$((passed + 1))
  else
    result="FOUND SOMETHING: see $log"
    failed=1
    broken=$((broken + 1))
  fi
  printf '%-14s %14s %10s %8s  %s\n' "$t" "${runs:-?}" "${speed:-?}" "$units" "$result"
done
if [ "$failed" -ne 0 ]; then
  for t in $chosen; do
    if [ "$(cat "$build/fuzz-logs/$t.status")" != 0 ]; then
      echo "--- $t" >&2
      grep -E 'ERROR|property broken|SUMMARY|Test unit written' "$build/fuzz-logs/$t.log" >&2 || tail -20 "$build/fuzz-logs/$t.log" >&2
    fi
  done
fi
echo "fuzz: $passed passed, $broken failed"
exit "$failed"
