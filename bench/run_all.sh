#!/bin/sh
# Runs every benchmark script bench/*_bench.sh against BUILD_DIR and prints one table of their
# figures. Each script prints, beside its own report, one line per figure:
#
#   RESULT<TAB>name<TAB>ratio<TAB>goal
#
# ratio: the figure divided by its floor, both measured side by side in the same run (never an
# absolute time: the machine is shared); goal: "<= N", ">= N" or "-" for none.
# The scripts' full output is kept in BUILD_DIR/bench/<script>.log.
# Usage: bench/run_all.sh [BUILD_DIR]
set -u
cd "$(dirname "$0")/.."
BUILD=${1:-build}
LOGS="$BUILD/bench"
mkdir -p "$LOGS"
TABLE="$LOGS/results.tsv"
: > "$TABLE"
failed=""
for script in bench/*_bench.sh; do
  name=$(basename "$script" .sh)
  echo "== $name" >&2
  case "$script" in
    *.sh) runner=sh; head -1 "$script" | grep -q bash && runner=bash ;;
  esac
  if $runner "$script" "$BUILD" > "$LOGS/$name.log" 2>&1; then
    grep "^RESULT	" "$LOGS/$name.log" | sed "s/^RESULT	/$name	/" >> "$TABLE"
    grep -q "^RESULT	" "$LOGS/$name.log" || failed="$failed $name(no RESULT lines)"
  else
    failed="$failed $name"
    echo "$name failed; see $LOGS/$name.log" >&2
  fi
done

echo
awk -F '\t' '
  function met(r, g,  n) {
    if (g ~ /^<=/) { n = substr(g, 3) + 0; return r <= n ? "yes" : "NO" }
    if (g ~ /^>=/) { n = substr(g, 3) + 0; return r >= n ? "yes" : "NO" }
    return ""
  }
  BEGIN { printf "%-16s %-50s %8s  %-6s %s\n", "script", "figure (ratio to its floor)", "ratio", "goal", "met" }
  { printf "%-16s %-50s %8.2f  %-6s %s\n", $1, $2, $3, $4, met($3 + 0, $4) }
' "$TABLE"
[ -z "$failed" ] || { echo; echo "not measured:$failed"; exit 1; }
