#!/bin/sh
# Benchmark (not a test): an update run of 100 lines on a generated network of 3799 stations,
# against a build run without arguments on the same lists, side by side; then the station sort
# against a plain stable sort. Usage: bench/update_bench.sh [BUILD_DIR] [ROUNDS]
set -eu
cd "$(dirname "$0")/.."
BUILD=${1:-build}
ROUNDS=${2:-7}
HOPBUILD=$PWD/$BUILD/hopbuild
[ -x "$HOPBUILD" ] || { echo "build $HOPBUILD first (make build)"; exit 1; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# 3799 stations QQAAAA..., 4600 connections between near neighbours.
awk 'function call(i,  s, d) { s = "QQ"; for (d = 17576; d >= 1; d = int(d / 26)) s = s sprintf("%c", 65 + int(i / d) % 26); return s }
BEGIN {
  for (i = 0; i < 3799; i++)
    printf "%-9s,0,OK,9301,DI,FN,RM,  438.200,  1200,QQ1AA ,JO40AA,Ort %d,Station %d\r\n", call(i), i, i > "'"$WORK"'/Hopwatch.STN"
  for (i = 0; i < 4600; i++)
    printf "%-9s,%-9s,OK,9301,  9600\r\n", call(i % 3799), call((i * 7 + 1) % 3799) > "'"$WORK"'/Hopwatch.LNK"
  # 100 update lines: station changes and removals, link changes, additions and removals.
  for (i = 0; i < 40; i++) printf "MS:%s,0,TE,9312,,FN,RM,,,,,,Geaendert\r\n", call(i * 90) > "'"$WORK"'/u.upd"
  for (i = 0; i < 10; i++) printf "DS:%s\r\n", call(i * 371 + 5) > "'"$WORK"'/u.upd"
  for (i = 0; i < 30; i++) printf "ML:%s,%s,TE,9312,19200\r\n", call(i), call((i * 7 + 1) % 3799) > "'"$WORK"'/u.upd"
  for (i = 0; i < 10; i++) printf "AL:%s,%s,OK,9312,1200\r\n", call(i * 300 + 2), call(i * 300 + 3) > "'"$WORK"'/u.upd"
  for (i = 0; i < 10; i++) printf "DL:%s,%s\r\n", call(i + 100), call(((i + 100) * 7 + 1) % 3799) > "'"$WORK"'/u.upd"
}'
mkdir "$WORK/pristine"
cp "$WORK/Hopwatch.STN" "$WORK/Hopwatch.LNK" "$WORK/pristine/"

now_ns() { date +%s%N; }
run_ms() {  # $1: directory, rest: arguments
  dir=$1; shift
  cp "$WORK/pristine/Hopwatch.STN" "$WORK/pristine/Hopwatch.LNK" "$dir/"
  start=$(now_ns)
  (cd "$dir" && DIGIDATA= "$HOPBUILD" "$@" >/dev/null)
  echo $(( ($(now_ns) - start) / 1000 ))
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

: > "$WORK/update.us"; : > "$WORK/build.us"
i=0
while [ $i -lt "$ROUNDS" ]; do  # alternate, so that both see the same machine load
  run_ms "$WORK" u.upd >> "$WORK/update.us"
  run_ms "$WORK" >> "$WORK/build.us"
  i=$((i + 1))
done
U=$(median < "$WORK/update.us"); B=$(median < "$WORK/build.us")
echo "update run (100 lines, 3799 stations, 4600 links): median ${U} us"
echo "build run on the same lists:                       median ${B} us"
awk -v u="$U" -v b="$B" 'BEGIN { printf "ratio update / build: %.2f\n", u / b
  printf "RESULT\tupdate run (100 lines) / build run\t%.2f\t-\n", u / b }'

echo
c++ -std=c++20 -O2 -Isrc bench/sort_stations_bench.cc "$BUILD/libhop_builder.a" "$BUILD/libhop_common.a" \
  -o "$WORK/sort_stations_bench"
"$WORK/sort_stations_bench"
