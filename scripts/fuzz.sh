#!/bin/sh
# Runs every fuzz target for the given seconds, JOBS of them side by side (each on a core of its
# own, so that each still has the whole time). New inputs go to BUILD/corpus/<target>/; the
# committed seeds in fuzz/corpus/<target>/ are only read. Every target runs its time; the run
# ends non-zero when any of them found something.
# Usage: scripts/fuzz.sh [BUILD [SECONDS [JOBS]]]
set -e
if [ "$1" = "--one" ]; then
  # One target, started by the loop below: its report goes out in one piece at its end, so
  # that the reports of targets running side by side do not mix.
  BUILD=$2 SECONDS_EACH=$3 target=$4
  name=$(basename "$target")
  work="$BUILD/corpus/$name"
  mkdir -p "$work" "fuzz/corpus/$name"
  status=0
  "$target" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$BUILD/" -print_final_stats=1 "$work" "fuzz/corpus/$name" \
    >"$BUILD/$name.log" 2>&1 || status=$?
  stats=$(grep -E "stat::number_of_executed_units|cov:" "$BUILD/$name.log" | tail -2)
  if [ $status -ne 0 ]; then
    printf '== %s: %s s\n%s: FINDING (see %s)\n%s\n%s\n' "$name" "$SECONDS_EACH" "$name" \
      "$BUILD/$name.log" "$(tail -40 "$BUILD/$name.log")" "$stats"
    exit 1
  fi
  printf '== %s: %s s\n%s\n' "$name" "$SECONDS_EACH" "$stats"
  exit 0
fi
BUILD=${1:-build-fuzz}
SECONDS_EACH=${2:-60}
JOBS=${3:-1}
for target in "$BUILD"/*_fuzz; do
  if [ -f "$target" ] && [ -x "$target" ]; then printf '%s\n' "$target"; fi
done >"$BUILD/fuzz-targets"
if [ ! -s "$BUILD/fuzz-targets" ]; then
  echo "no fuzz targets in $BUILD" >&2
  exit 1
fi
echo "$(wc -l <"$BUILD/fuzz-targets") targets, $SECONDS_EACH s each, $JOBS side by side"
# xargs ends with status 123 when any run ended non-zero, after all of them have run.
if ! xargs -P "$JOBS" -n 1 sh "$0" --one "$BUILD" "$SECONDS_EACH" <"$BUILD/fuzz-targets"; then
  echo "fuzzing found something: see the FINDING lines above"
  exit 1
fi
