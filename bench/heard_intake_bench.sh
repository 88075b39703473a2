#!/bin/sh
# Benchmark (not a test): hopheard reading a capture of 1,000,000 generated frames of a busy
# channel (bench/heard_capture.cc: NODES broadcasts of several frames from 300 nodes, polls,
# beacons, connected-mode traffic of 1200 users) into a new database, against the same
# program's decoding of the same file without storing it (--decode-only), runs interleaved
# in one go. Prints the medians and their ratio; the goal is storing within 3 times decoding.
# Usage: bench/heard_intake_bench.sh [BUILD_DIR] [RUNS]
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=$(cd "${1:-$ROOT/build}" && pwd)
RUNS=${2:-11}
HOPHEARD=$BUILD_DIR/hopheard
CAPTURE_TOOL=$BUILD_DIR/heard_capture
for p in "$HOPHEARD" "$CAPTURE_TOOL"; do
  [ -x "$p" ] || { echo "no $p; run make build first" >&2; exit 1; }
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/heardbench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT INT TERM
cd "$WORK"
export LC_ALL=C.UTF-8 TZ=UTC
"$CAPTURE_TOOL" 1000000 1 > capture.kiss
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# One run each first: both must read the whole capture, and alike.
"$HOPHEARD" --kiss-file capture.kiss --decode-only --time "2027-01-01 12:00" > decode.out
"$HOPHEARD" --kiss-file capture.kiss --db check.db --time "2027-01-01 12:00" > store.out
head -2 decode.out > decoded.head; head -2 store.out > stored.head
cmp -s decoded.head stored.head ||
  { echo "storing and decoding did not read the same:" >&2; cat decode.out store.out >&2; exit 1; }
grep -q "^capture.kiss: 1000000 Rahmen" store.out || { cat store.out >&2; exit 1; }

: > store.t; : > decode.t
i=0
while [ "$i" -lt "$RUNS" ]; do
  rm -f new.db new.db-wal new.db-shm
  t0=$(date +%s%N)
  "$HOPHEARD" --kiss-file capture.kiss --db new.db --time "2027-01-01 12:00" > /dev/null
  t1=$(date +%s%N)
  "$HOPHEARD" --kiss-file capture.kiss --decode-only --time "2027-01-01 12:00" > /dev/null
  t2=$(date +%s%N)
  echo $((t1 - t0)) >> store.t
  echo $((t2 - t1)) >> decode.t
  i=$((i + 1))
done
store=$(median < store.t); decode=$(median < decode.t)

awk -v s="$store" -v d="$decode" -v n="$RUNS" -v size="$(wc -c < capture.kiss)" \
    -v db="$(wc -c < new.db)" 'BEGIN {
  printf "capture: 1000000 frames, %.1f MB; database %.1f MB; %d runs each, medians\n", size / 1e6, db / 1e6, n
  printf "hopheard --kiss-file into a new database %8.2f ms\n", s / 1e6
  printf "hopheard --kiss-file --decode-only       %8.2f ms\n", d / 1e6
  printf "ratio storing / decoding                 %8.2f (goal: at most 3)\n", s / d
  printf "RESULT\thopheard storing / decoding (1,000,000 frames)\t%.2f\t<= 3\n", s / d
}'
sed -n 2p store.out
