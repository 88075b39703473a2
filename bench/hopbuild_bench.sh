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

# Stations QQ0001 ... QQ3799 in order, connections between random pairs.
awk 'BEGIN {
  for (i = 1; i <= 3799; i++)
    printf "QQ%04d   ,1,OK,2401,DI,FN,TN,  438.300,  9600,QQ1XY ,JN48QM,Ort %d,Knoten %d\r\n", i, i, i
}' > "$WORK/Hopwatch.STN"
awk 'BEGIN {
  srand(4711)
  split("OK TE PL DF WI IS", status, " ")
  split("1200 2400 4800 9600 19200 38400 76800 999999", baud, " ")
  for (i = 1; i <= 4649; i++) {
    a = 1 + int(rand() * 3799); b = 1 + int(rand() * 3799)
    printf "QQ%04d   ,QQ%04d   ,%s,2401,%6d\r\n", a, b, status[1 + int(rand() * 6)], baud[1 + int(rand() * 8)]
  }
}' > "$WORK/Hopwatch.LNK"

cd "$WORK"
export DIGIDATA="$WORK" LC_ALL=C.CP437
"$HOPBUILD" > build.out
grep -q "Anzahl der Eintr.ge: 3799 (max: 3800) - Anzahl der Links: 9298 (max: 9300)" build.out ||
  { echo "the generated network did not build as expected:" >&2; cat build.out >&2; exit 1; }

# The floor is built as the programs are: optimised, the C++ library linked in.
${CXX:-c++} -std=c++20 -O2 -static-libstdc++ -static-libgcc "$ROOT/bench/hopbuild_floor.cc" \
  -o "$WORK/hopbuild_floor"
FST_SIZE=$(wc -c < Hopwatch.FST)

BUILD_CMD="$HOPBUILD"
FLOOR_CMD="$WORK/hopbuild_floor Hopwatch.STN Hopwatch.LNK floor.out $FST_SIZE"

now_ns() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

: > build.t; : > floor.t
if [ "${HOP_BENCH_LOOP:-}" != 1 ] && command -v hyperfine > /dev/null 2>&1; then
  # Without a shell between (-N); three rounds of both, so that a noisy spell of the shared
  # machine does not fall on one of them alone. The medians of all runs are compared.
  for round in 1 2 3; do
    hyperfine -N --warmup 3 --runs "$RUNS" --export-json "times$round.json" \
      -n hopbuild "$BUILD_CMD" -n floor "$FLOOR_CMD" > /dev/null
    # Every run's time: the "times" arrays of both commands, in order.
    tr -d ' \n' < "times$round.json" | sed 's/"times":\[/\n&/g' | sed -n '2,3p' |
      sed 's/"times":\[\([^]]*\)\].*/\1/' | awk -F, -v b=build.t -v f=floor.t '
        { for (i = 1; i <= NF; i++) printf "%d\n", $i * 1e9 >> (NR == 1 ? b : f) }'
  done
else
  i=0
  while [ "$i" -lt "$RUNS" ]; do
    # Interleaved, so that the noise of the shared machine falls on both alike.
    t0=$(now_ns); $BUILD_CMD > /dev/null; t1=$(now_ns); echo $((t1 - t0)) >> build.t
    t0=$(now_ns); $FLOOR_CMD; t1=$(now_ns); echo $((t1 - t0)) >> floor.t
    i=$((i + 1))
  done
fi
build=$(median < build.t); floor=$(median < floor.t)

awk -v b="$build" -v f="$floor" -v n="$(wc -l < build.t)" 'BEGIN {
  printf "network: 3799 stations, 4649 connections; %d runs each, medians\n", n
  printf "hopbuild                                %8.2f ms\n", b / 1e6
  printf "floor: read lists, write, fsync, rename %8.2f ms\n", f / 1e6
  printf "ratio hopbuild / floor                  %8.2f (goal: at most 1.5)\n", b / f
  printf "RESULT\thopbuild / floor (read, write, fsync, rename)\t%.2f\t<= 1.5\n", b / f
}'
