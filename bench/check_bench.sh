#!/bin/sh
# Benchmark (not a test): hopbuild --check against a build run without arguments on the same lists,
# a network at the builder's caps (3799 stations, 4649 connections), measured side by side in one
# run; then hopbuild --check UPDATEFILE (the dry run) against the update run of the same file.
# Prints the medians and their ratios; the goals: the check at most 2 times the build, a line of
# the dry run at most 3 times a line of the update run.
# With hyperfine installed, both are timed without a shell, in three rounds; otherwise, or with
# HOP_BENCH_LOOP=1, interleaved runs are timed here (each with the start of its process).
# Usage: bench/check_bench.sh [BUILD_DIR] [RUNS]   (HOP_BENCH_UPDATE_LINES: lines of the update file)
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

# The dry run against the update run on the same lists and the same update file, side by side:
# an update file of $LINES lines (station changes, link changes and removals, station removals,
# lines that act on nothing) and an empty one, so that the cost of a line shows apart from the
# cost of reading the lists. The goal: a line of the dry run costs at most 3 times a line of the
# update run.
LINES=${HOP_BENCH_UPDATE_LINES:-20000}
awk -v n="$LINES" '
  { a[NR] = substr($0, 1, 6); b[NR] = substr($0, 11, 6) }
  END {
  srand(4712)
  # Stations QQ0001 to QQ3000 are changed, QQ3001 to QQ3799 removed; links 1 to 4000 of the list
  # are changed, the others removed (a change of what was removed would add it, and both tables
  # are full).
  for (i = 0; i < n; i++) {
    k = i % 20; s = 1 + int(rand() * 3000); c = 1 + int(rand() * 4000); r = 4001 + int(rand() * 649)
    if (k < 9) printf "MS:QQ%04d,0,TE,26%02d,,FN,TN,,,,,,Geaendert %d\r\n", s, 1 + i % 12, i
    else if (k < 16) printf "ML:%s,%s,TE,2612,%d\r\n", a[c], b[c], 1200 * (1 + i % 16)
    else if (k < 18) printf "DL:%s,%s\r\n", a[r], b[r]
    else if (k < 19) printf "DS:QQ%04d\r\n", 3001 + (i * 7) % 799
    else printf "DS:QQ9%03d\r\n", i % 1000
  }
}' Hopwatch.LNK > many.upd
: > none.upd
mkdir pristine
cp Hopwatch.STN Hopwatch.LNK pristine/
# The update run rewrites the lists: each timed run starts from the same ones.
update_run() { cp pristine/Hopwatch.STN pristine/Hopwatch.LNK . && "$HOPBUILD" "$1"; }
status=0
"$HOPBUILD" --check many.upd > dry.out || status=$?
[ "$status" -le 1 ] || { echo "hopbuild --check many.upd ended with status $status" >&2; tail -3 dry.out >&2; exit 1; }
update_run many.upd > update.out || { echo "the update run failed" >&2; tail -5 update.out >&2; exit 1; }
cmp -s Hopwatch.STN pristine/Hopwatch.STN && { echo "the update run changed nothing" >&2; exit 1; }
cp pristine/Hopwatch.STN pristine/Hopwatch.LNK .

HOP_BENCH_LOOP=1 time_pair "$RUNS" dry_many "$HOPBUILD --check many.upd" dry_none "$HOPBUILD --check none.upd"
HOP_BENCH_LOOP=1 time_pair "$RUNS" upd_many "update_run many.upd" upd_none "update_run none.upd"
dm=$(median < dry_many.t); dn=$(median < dry_none.t); um=$(median < upd_many.t); un=$(median < upd_none.t)
awk -v n="$LINES" -v dm="$dm" -v dn="$dn" -v um="$um" -v un="$un" 'BEGIN {
  d = (dm - dn) / n / 1000; u = (um - un) / n / 1000
  printf "\nupdate file of %d lines on the same lists; %s runs each, medians\n", n, "'"$RUNS"'"
  printf "hopbuild --check UPDATEFILE  %8.2f ms (empty file %7.2f ms): %6.2f us a line\n", dm / 1e6, dn / 1e6, d
  printf "hopbuild UPDATEFILE          %8.2f ms (empty file %7.2f ms): %6.2f us a line\n", um / 1e6, un / 1e6, u
  printf "ratio dry run / update run: %.2f a line, %.2f in all (goal: at most 3 a line)\n", d / u, dm / um
  printf "RESULT\thopbuild --check UPDATEFILE / update run, a line\t%.2f\t<= 3\n", d / u
}'
