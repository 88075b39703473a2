#!/bin/sh
# Runs every fuzz target for the given seconds. New inputs go to BUILD/corpus/<target>/; the
# committed seeds in fuzz/corpus/<target>/ are only read. Ends non-zero at the first finding.
set -e
BUILD=${1:-build-fuzz}
SECONDS_EACH=${2:-60}
status=0
for target in "$BUILD"/*_fuzz; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  work="$BUILD/corpus/$name"
  mkdir -p "$work" "fuzz/corpus/$name"
  echo "== $name: $SECONDS_EACH s"
  if ! "$target" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$BUILD/" -print_final_stats=1 "$work" "fuzz/corpus/$name" \
      >"$BUILD/$name.log" 2>&1; then
    echo "$name: FINDING (see $BUILD/$name.log)"
    tail -40 "$BUILD/$name.log"
    status=1
  fi
  grep -E "stat::number_of_executed_units|cov:" "$BUILD/$name.log" | tail -2
done
exit $status
