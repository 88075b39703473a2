#!/bin/sh
# Benchmark of hopmap on a network at the viewer's capacity: 2500 stations on a jittered grid
# over central Europe and 3500 connections between neighbours. Prints the run times of hopmap
# (web page, SVG and GeoJSON at once) beside those of hopbuild on the same data, their ratio,
# and the sizes of the files written.
# Where Debian's chromium is installed, it also times a headless browser drawing the large
# page beside the page of the bundled sample network (60 stations).
# Usage: bench/map_bench.sh [BUILD_DIR] [RUNS]
set -eu
BUILD=${1:-build}
RUNS=${2:-5}
BUILD=$(cd "$BUILD" && pwd)
ROOT=$(cd "$(dirname "$0")/.." && pwd)
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT

awk -v seed=4711 'BEGIN {
  srand(seed)
  split("DI MB LN GW DX WX TI UN", types, " ")
  split("OK OK OK OK TE IS PL DF", states, " ")
  n = 0
  for (row = 0; row < 50; ++row)
    for (col = 0; col < 50; ++col) {
      ++n
      lon = 5 + col * 0.22 + rand() * 0.15
      lat = 46 + row * 0.18 + rand() * 0.12
      x = lon + 180; y = lat + 90
      loc = sprintf("%c%c%d%d%c%c", 65 + int(x / 20), 65 + int(y / 10), int((x % 20) / 2),
                    int(y % 10), 65 + int((x % 2) * 12), 65 + int((y % 1) * 24))
      call = sprintf("QQ%05d", n)
      printf "%-9s,1,%s,9%03d,%s,FN,RM,  438.%03d,  1200,QQ1XY ,%s,Ort %d,Station Nummer %d\r\n",
             call, states[1 + n % 8], n % 1000, types[1 + n % 8], n % 1000, loc, n, n > "/dev/stdout"
    }
}' > "$DIR/Hopwatch.STN"

awk 'BEGIN {
  split("OK OK OK OK OK TE IS PL DF WI", states, " ")
  links = 0
  for (row = 0; row < 50 && links < 3500; ++row)
    for (col = 0; col < 50 && links < 3500; ++col) {
      n = row * 50 + col + 1
      if (col < 49) { printf "QQ%05d   ,QQ%05d   ,%s,9501, 9600\r\n", n, n + 1, states[1 + links % 10]; ++links }
      if (row < 49 && col % 2 == 0 && links < 3500) { printf "QQ%05d   ,QQ%05d   ,%s,9501, 1200\r\n", n, n + 50, states[1 + links % 10]; ++links }
    }
  while (links < 3500) {
    n = 1 + (links * 37) % 2450
    printf "QQ%05d   ,QQ%05d   ,OK,9501, 4800\r\n", n, n + 50; ++links
  }
}' > "$DIR/Hopwatch.LNK"
touch -d '2020-01-01' "$DIR/Hopwatch.STN" "$DIR/Hopwatch.LNK"

# Wall time of one run in milliseconds.
ms() {
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  echo $(( (end - start) / 1000000 ))
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

cd "$DIR"
"$BUILD/hopbuild" >/dev/null
mkdir out
build_times="" map_times=""
i=0
while [ $i -lt "$RUNS" ]; do
  build_times="$build_times $(ms "$BUILD/hopbuild")"
  map_times="$map_times $(ms env DIGIDATA="$DIR" "$BUILD/hopmap" --html out/karte.html \
    --svg out/karte.svg --geojson out/netz.json --route QQ00001 QQ02500 --weak-points)"
  i=$((i + 1))
done
b=$(echo $build_times | tr ' ' '\n' | median)
m=$(echo $map_times | tr ' ' '\n' | median)
echo "network: $(grep -c , Hopwatch.STN) stations, $(grep -c , Hopwatch.LNK) connections"
echo "hopbuild: median ${b} ms of $RUNS runs ($build_times )"
echo "hopmap:   median ${m} ms of $RUNS runs ($map_times )"
awk -v b="$b" -v m="$m" 'BEGIN { if (b > 0) printf "ratio hopmap / hopbuild: %.1f\n", m / b
  if (b > 0) printf "RESULT\thopmap / hopbuild\t%.2f\t-\n", m / b }'
echo "files: $(wc -c < out/karte.svg) bytes SVG, $(wc -c < out/karte.html) bytes page," \
  "$(wc -c < out/netz.json) bytes GeoJSON"
echo "SVG elements: $(grep -c '<use href="#s[0-9]" x=' out/karte.svg) stations," \
  "$(grep -c '<line class="k' out/karte.svg) links, $(grep -c '</text>' out/karte.svg) texts"

CHROMIUM=$(command -v chromium || command -v chromium-browser || true)
if [ -n "$CHROMIUM" ]; then
  mkdir small
  cp "$ROOT"/examples/network/Hopwatch.STN "$ROOT"/examples/network/Hopwatch.LNK small/
  (cd small && "$BUILD/hopbuild" >/dev/null && "$BUILD/hopmap" --html karte.html >/dev/null)
  sandbox=""
  [ "$(id -u)" -eq 0 ] && sandbox="--no-sandbox"
  shoot() {
    "$CHROMIUM" --headless --disable-gpu --no-first-run --disable-background-networking \
      --disable-component-update --disable-sync --user-data-dir="$DIR/profile$1" $sandbox \
      --window-size=1600,1200 --screenshot="$DIR/shot$1.png" "file://$2" 2>/dev/null
  }
  small_times="" large_times=""
  i=0
  while [ $i -lt "$RUNS" ]; do
    small_times="$small_times $(ms shoot s$i "$DIR/small/karte.html")"
    large_times="$large_times $(ms shoot l$i "$DIR/out/karte.html")"
    i=$((i + 1))
  done
  s=$(echo $small_times | tr ' ' '\n' | median)
  l=$(echo $large_times | tr ' ' '\n' | median)
  echo "browser, load and draw: sample network median ${s} ms, large network median ${l} ms"
  awk -v s="$s" -v l="$l" 'BEGIN { if (s > 0) printf "ratio large / sample page: %.2f\n", l / s }'
fi
