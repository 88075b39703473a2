#!/bin/bash
# Viewer benchmark: a generated network at the viewer's capacity (2500 stations, 3500
# connections). Measures, side by side in one run, `hopwatch /x` (start and load: the floor)
# against a station report, a prefix list, a frequency search over all records and a locator
# query, and prints each one's time as a ratio to the floor. The frequency search reads all 2500
# station records, from the records the load kept: its goal is 1.3 times the floor. Then the
# peak memory of each against a minimal C++ program that reads the fast-load file whole.
#
#   bench/hopwatch_bench.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
BUILD=$(cd "${1:-build}" && pwd)
ROUNDS=${2:-200}
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

for p in hopbuild hopwatch; do
  [ -x "$BUILD/$p" ] || { echo "$BUILD/$p fehlt: zuerst bauen (make build)" >&2; exit 1; }
done
"${CXX:-c++}" -O2 -std=c++20 -o "$WORK/read_fast_file" "$HERE/read_fast_file.cc"

# Station n: call QQnnnn, a locator in central Europe, 438.xxx or 144.xxx MHz.
awk 'BEGIN {
  L = "ABCDEFGHIJKLMNOPQRSTUVWX"
  for (i = 0; i < 2500; i++) {
    loc = "J" substr("NO", i % 2 + 1, 1) (i % 10) (int(i / 10) % 10) \
          substr(L, i % 24 + 1, 1) substr(L, int(i / 24) % 24 + 1, 1)
    qrg = (i % 3 == 0) ? sprintf("438.%03d", (i * 25) % 1000) : sprintf("144.%03d", (i * 25) % 1000)
    printf "QQ%04d   ,1,OK,9310,DI,FN,RM,%9s,  1200,QQ1XY ,%s,Ort %d,Info %d\r\n", i, qrg, loc, i, i
  }
}' >"$WORK/Hopwatch.STN"
# 2499 neighbours in a chain and 1001 cross links: 3500 connections, 7000 link records.
awk 'BEGIN {
  for (i = 0; i < 2499; i++) printf "QQ%04d   ,QQ%04d   ,OK,9402,  9600\r\n", i, i + 1
  for (i = 0; i < 1001; i++) printf "QQ%04d   ,QQ%04d   ,TE,9403,  1200\r\n", i * 2, i * 2 + 7
}' >"$WORK/Hopwatch.LNK"
touch -d '2000-01-01' "$WORK/Hopwatch.STN" "$WORK/Hopwatch.LNK"
(cd "$WORK" && "$BUILD/hopbuild" >/dev/null)

names=(floor report prefix frequency locator)
args=("/x" "QQ1234" "QQ12" "438.2" "JN48QM")
check=$(cd "$WORK" && OWNQTH=JO62QM "$BUILD/hopwatch" /stat | grep -c "2500 (max: 2500) - Anzahl der Links: 7000" || true)
[ "$check" = 1 ] || { echo "Netz nicht bei voller Kapazit\xc3\xa4t geladen" >&2; exit 1; }

declare -a total
for k in "${!names[@]}"; do total[$k]=0; done
cd "$WORK"
export OWNQTH=JO62QM
for ((r = 0; r < ROUNDS; r++)); do
  for k in "${!names[@]}"; do
    t0=${EPOCHREALTIME/./}
    "$BUILD/hopwatch" "${args[$k]}" >/dev/null
    t1=${EPOCHREALTIME/./}
    total[$k]=$((total[$k] + t1 - t0))
  done
done

echo "hopwatch, $ROUNDS Runden, 2500 Stationen, 7000 Link-Records"
floor=${total[0]}
for k in "${!names[@]}"; do
  awk -v n="${names[$k]}" -v a="${args[$k]}" -v t="${total[$k]}" -v f="$floor" -v r="$ROUNDS" \
    'BEGIN { printf "%-10s %-8s %8.0f us/Lauf  %5.2f x floor\n", n, a, t / r, t / f
      goal = n == "frequency" ? "<= 1.3" : "-"
      if (n != "floor") printf "RESULT\thopwatch %s / hopwatch /x\t%.2f\t%s\n", n, t / f, goal }'
done

peak() {  # peak resident memory of one run in KiB
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1
  else
    python3 -c 'import resource,subprocess,sys
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)' "$@"
  fi
}
base=$(peak "$WORK/read_fast_file" Hopwatch.FST)
echo "Spitzenspeicher: read_fast_file $base KiB"
for k in "${!names[@]}"; do
  m=$(peak "$BUILD/hopwatch" "${args[$k]}")
  awk -v n="${names[$k]}" -v m="$m" -v b="$base" \
    'BEGIN { printf "%-10s %6d KiB  %5.2f x read_fast_file\n", n, m, m / b
      printf "RESULT\tpeak memory hopwatch %s / read_fast_file\t%.2f\t-\n", n, m / b }'
done
