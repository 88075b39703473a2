#!/bin/sh
# Route benchmark: on a generated network of 2500 stations and 3500 connections, times hopwatch
# answering a route request against `hopwatch /x` (start, load, nothing to answer) as the floor.
# The runs alternate, so the ratios hold on a busy machine; absolute times mean little.
#
# usage: bench/route_bench.sh [BUILD_DIR] [ROUNDS]
set -eu
BUILD=${1:-build}
ROUNDS=${2:-200}
HERE=$(cd "$(dirname "$0")" && pwd)
case $BUILD in /*) ;; *) BUILD=$(pwd)/$BUILD ;; esac
[ -x "$BUILD/hopwatch" ] && [ -x "$BUILD/hopbuild" ] || {
  echo "build first: make build (looked in $BUILD)" >&2
  exit 1
}

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir "$WORK/data" "$WORK/run"
python3 "$HERE/route_network.py" "$WORK/data" 2500 3500 >"$WORK/request"
START=$(sed -n 1p "$WORK/request")
DEST=$(sed -n 2p "$WORK/request")
ITEMS=$(sed -n 3p "$WORK/request")
PREFIX=$(sed -n 4p "$WORK/request")
export DIGIDATA="$WORK/data" LC_ALL=C
(cd "$WORK/data" && "$BUILD/hopbuild" >/dev/null)

watch() { (cd "$WORK/run" && "$BUILD/hopwatch" "$@"); }

echo "network: 2500 stations, 3500 connections; route $START -> $DEST"
echo "--- single route"
watch "$START" "$DEST" | tail -n +4
echo "--- with 15 not-via items"
# shellcheck disable=SC2086 # the items are separate words
watch "$START" "$DEST" $ITEMS | tail -n +4 | cut -c1-120
echo "--- prefix run: $PREFIX"
watch "$START" "$PREFIX" | grep -c "^Route von" | sed 's/$/ routes/'
watch "$START" "$PREFIX" | tail -n 1

now() { date +%s%N; }
floor=0 single=0 notvia=0 prefix=0
i=0
while [ $i -lt "$ROUNDS" ]; do
  t0=$(now); watch /x >/dev/null
  t1=$(now); watch "$START" "$DEST" >/dev/null
  # shellcheck disable=SC2086
  t2=$(now); watch "$START" "$DEST" $ITEMS >/dev/null
  t3=$(now); watch "$START" "$PREFIX" >/dev/null
  t4=$(now)
  floor=$((floor + t1 - t0)); single=$((single + t2 - t1))
  notvia=$((notvia + t3 - t2)); prefix=$((prefix + t4 - t3))
  i=$((i + 1))
done

awk -v r="$ROUNDS" -v f="$floor" -v s="$single" -v n="$notvia" -v p="$prefix" 'BEGIN {
  printf "--- %d rounds, mean per run\n", r
  printf "floor (hopwatch /x)      %8.2f ms\n", f / r / 1e6
  printf "single route             %8.2f ms  %.2fx floor (goal <= 1.3x)\n", s / r / 1e6, s / f
  printf "15 not-via items         %8.2f ms  %.2fx floor\n", n / r / 1e6, n / f
  printf "prefix run, ten routes   %8.2f ms  %.2fx floor (goal <= 2x)\n", p / r / 1e6, p / f
  printf "RESULT\tsingle route / hopwatch /x\t%.2f\t<= 1.3\n", s / f
  printf "RESULT\troute with 15 not-via items / hopwatch /x\t%.2f\t-\n", n / f
  printf "RESULT\tprefix run of ten routes / hopwatch /x\t%.2f\t<= 2\n", p / f
}'
