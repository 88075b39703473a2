#!/bin/sh
# Benchmark (not a test): hopbuild on a network at the builder's caps (3799 stations, 4649
# connections) against the floor of any build (bench/hopbuild_floor.cc: read both lists, write a
# file of the fast-load file's size, flush it to disk, rename it), measured side by side in one
# run. Prints the medians and their ratio; the goal is at most 1.5 times the floor.
# With hyperfine installed, it times both without a shell, in three rounds; otherwise, or with
# HOP_BENCH_LOOP=1, interleaved runs are timed here (each with the start of its process).
# Usage: bench/hopbuild_bench.sh [BUILD_DIR] [RUNS]
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=$(cd "${1:-$ROOT/build}" && pwd)
RUNS=${2:-21}
HOPBUILD=$BUILD_DIR/hopbuild
[ -x "$HOPBUILD" ] || { echo "no $HOPBUILD; run make build first" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/hopbench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT INT TERM

. "$ROOT/bench/caps_network.sh"
write_caps_network "$WORK"

cd "$WORK"
export DIGIDATA="$WORK" LC_ALL=C.CP437
build_caps_network "$HOPBUILD"

# The floor is built as the programs are: optimised, the C++ library linked in.
${CXX:-c++} -std=c++20 -O2 -static-libstdc++ -static-libgcc "$ROOT/bench/hopbuild_floor.cc" \
  -o "$WORK/hopbuild_floor"
FST_SIZE=$(wc -c < Hopwatch.FST)

time_pair "$RUNS" build "$HOPBUILD" floor "$WORK/hopbuild_floor Hopwatch.STN Hopwatch.LNK floor.out $FST_SIZE"
build=$(median < build.t); floor=$(median < floor.t)

awk -v b="$build" -v f="$floor" -v n="$(wc -l < build.t)" 'BEGIN {
  printf "network: 3799 stations, 4649 connections; %d runs each, medians\n", n
  printf "hopbuild                                %8.2f ms\n", b / 1e6
  printf "floor: read lists, write, fsync, rename %8.2f ms\n", f / 1e6
  printf "ratio hopbuild / floor                  %8.2f (goal: at most 1.5)\n", b / f
  printf "RESULT\thopbuild / floor (read, write, fsync, rename)\t%.2f\t<= 1.5\n", b / f
}'
