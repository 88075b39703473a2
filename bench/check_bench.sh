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

# The network of bench/hopbuild_bench.sh: stations QQ0001 ... QQ3799 in order, connections
# between random pairs (some twice, some from a station to itself: findings to report).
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
status=0
"$HOPBUILD" --check > check.out || status=$?
[ "$status" -le 1 ] || { echo "hopbuild --check ended with status $status" >&2; cat check.out >&2; exit 1; }
grep -q "Hopwatch.STN mit 3799 Eintr.gen, .*Hopwatch.LNK mit 4649 Links" check.out ||
  { echo "the check did not read the network as the build:" >&2; tail -1 check.out >&2; exit 1; }

BUILD_CMD="$HOPBUILD"
CHECK_CMD="$HOPBUILD --check"

now_ns() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

: > build.t; : > check.t
if [ "${HOP_BENCH_LOOP:-}" != 1 ] && command -v hyperfine > /dev/null 2>&1; then
  for round in 1 2 3; do
    hyperfine -N -i --warmup 3 --runs "$RUNS" --export-json "times$round.json" \
      -n build "$BUILD_CMD" -n check "$CHECK_CMD" > /dev/null
    tr -d ' \n' < "times$round.json" | sed 's/"times":\[/\n&/g' | sed -n '2,3p' |
      sed 's/"times":\[\([^]]*\)\].*/\1/' | awk -F, -v b=build.t -v c=check.t '
        { for (i = 1; i <= NF; i++) printf "%d\n", $i * 1e9 >> (NR == 1 ? b : c) }'
  done
else
  i=0
  while [ "$i" -lt "$RUNS" ]; do
    # Interleaved, so that the noise of the shared machine falls on both alike.
    t0=$(now_ns); $BUILD_CMD > /dev/null; t1=$(now_ns); echo $((t1 - t0)) >> build.t
    t0=$(now_ns); $CHECK_CMD > /dev/null || true; t1=$(now_ns); echo $((t1 - t0)) >> check.t
    i=$((i + 1))
  done
fi
build=$(median < build.t); check=$(median < check.t)

awk -v b="$build" -v c="$check" -v n="$(wc -l < build.t)" -v f="$(grep -c ':[0-9][0-9]*: ' check.out)" 'BEGIN {
  printf "network: 3799 stations, 4649 connections (%d findings); %d runs each, medians\n", f, n
  printf "hopbuild (build)   %8.2f ms\n", b / 1e6
  printf "hopbuild --check   %8.2f ms\n", c / 1e6
  printf "ratio check / build %7.2f (goal: at most 2)\n", c / b
  printf "RESULT\thopbuild --check / build run of the same lists\t%.2f\t<= 2\n", c / b
}'
