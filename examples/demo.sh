#!/bin/sh
# A door run in a scratch folder with no board files: the error trap shows.
set -e
build=${1:-build}
bin=$(cd "$build" && pwd)/torva
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
"$bin" TRV.CFG || echo "(torva ended with status $?)"
echo "--- TRV.LOG ---"
cat TRV.LOG
