#!/bin/sh
# Benchmark (not a test): hopbuild --check against a build run without arguments on the same lists,
# a network at the builder's caps (3799 stations, 4649 connections), measured side by side in one
# run. Prints the medians and their ratio; the goal is at most 2 times the build.
# With hyperfine installed, both are timed without a shell, in three rounds; otherwise, or with
# HOP_BENCH_LOOP=1, interleaved runs are timed here (each with the start of its process).
# Usage: bench/check_bench.sh [BUILD_DIR] [RUNS]
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=$(cd "${1:-$ROOT/build}" && pwd)
RUNS=${2:-21}
HOPBUILD=$BUILD_DIR/hopbuild
[ -x "$HOPBUILD" ] || { echo "no $HOPBUILD; run make build first" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/hopcheckbench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT INT TERM

# The network of bench/hopbuild_bench.sh, with findings to report (links twice, links from a
# station to itself).
. "$ROOT/bench/caps_network.sh"
write_caps_network "$WORK"

cd "$WORK"
export DIGIDATA="$WORK" LC_ALL=C.CP437
build_caps_network "$HOPBUILD"
status=0
"$HOPBUILD" --check > check.out || status=$?
[ "$status" -le 1 ] || { echo "hopbuild --check ended with status $status" >&2; cat check.out >&2; exit 1; }
grep -q "Hopwatch.STN mit 3799 Eintr.gen, .*Hopwatch.LNK mit 4649 Links" check.out ||
  { echo "the check did not read the network as the build:" >&2; tail -1 check.out >&2; exit 1; }

time_pair "$RUNS" build "$HOPBUILD" check "$HOPBUILD --check"
build=$(median < build.t); check=$(median < check.t)

awk -v b="$build" -v c="$check" -v n="$(wc -l < build.t)" -v f="$(grep -c ':[0-9][0-9]*: ' check.out)" 'BEGIN {
  printf "network: 3799 stations, 4649 connections (%d findings); %d runs each, medians\n", f, n
  printf "hopbuild (build)   %8.2f ms\n", b / 1e6
  printf "hopbuild --check   %8.2f ms\n", c / 1e6
  printf "ratio check / build %7.2f (goal: at most 2)\n", c / b
  printf "RESULT\thopbuild --check / build run of the same lists\t%.2f\t<= 2\n", c / b
}'
