#!/bin/sh
# Benchmark (not a test): the report of hopheard at the viewer's capacity, 2500 stations and
# 3500 connections in the lists and 50,000 heard links in the database (5000 calls heard, half of
# them sending NODES, times spread over 60 days), against `hopwatch /x` (start and load of the
# same network: the floor), side by side in one run. The goal: the report within 3 times.
# Without build/hopheard the report runs through bench/heard_report_tool.cc, the same
# TellReport, built here against the build's libraries.
# Usage: bench/heard_report_bench.sh [BUILD_DIR] [RUNS]
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=$(cd "${1:-$ROOT/build}" && pwd)
RUNS=${2:-21}
for p in hopbuild hopwatch; do
  [ -x "$BUILD_DIR/$p" ] || { echo "no $BUILD_DIR/$p; run make build first" >&2; exit 1; }
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/hopheardbench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT INT TERM
. "$ROOT/bench/caps_network.sh"

if [ -x "$BUILD_DIR/hopheard" ]; then
  REPORT="$BUILD_DIR/hopheard --report"
else
  "${CXX:-c++}" -O2 -std=c++20 -static-libstdc++ -static-libgcc -I"$ROOT/src" \
    -o "$WORK/heard_report" "$ROOT/bench/heard_report_tool.cc" \
    "$BUILD_DIR/libhop_heard.a" "$BUILD_DIR/libhop_builder.a" "$BUILD_DIR/libhop_common.a" -lsqlite3
  REPORT="$WORK/heard_report"
  echo "(build/hopheard not built: the report runs through bench/heard_report_tool.cc)"
fi

# The viewer's benchmark network: QQ0000 ... QQ2499, a chain of 2499 links and 1001 cross links.
awk 'BEGIN {
  for (i = 0; i < 2500; i++)
    printf "QQ%04d   ,1,OK,2401,DI,TH,TN,  438.300,  9600,QQ1XY ,JN48QM,Ort %d,Knoten %d\r\n", i, i, i
}' > "$WORK/Hopwatch.STN"
awk 'BEGIN {
  for (i = 0; i < 2499; i++) printf "QQ%04d   ,QQ%04d   ,OK,2401,  9600\r\n", i, i + 1
  for (i = 0; i < 1001; i++) printf "QQ%04d   ,QQ%04d   ,TE,2401,  1200\r\n", i * 2, i * 2 + 7
}' > "$WORK/Hopwatch.LNK"
touch -d '2000-01-01' "$WORK/Hopwatch.STN" "$WORK/Hopwatch.LNK"

# The database, made from the schema in src/heard/heard_schema.h: 5000 calls, three in four
# sending NODES, and 50,000 heard links, all listed ones among them. As in a database collected
# over a year: the listed links (but 300 gone quiet) and 1500 others were heard within the last
# 30 days, the rest between 31 and 365 days ago. With "all" instead: every link within the last
# 30 days, most of them new, the report naming each (its worst case).
sed -n '/R"sql(/,/)sql"/p' "$ROOT/src/heard/heard_schema.h" | sed '1d;$d' > "$WORK/schema.sql"
make_db() {
  python3 - "$1" "$WORK/schema.sql" "$2" <<'PY'
import random, sqlite3, sys, time
db = sqlite3.connect(sys.argv[1])
db.execute("PRAGMA journal_mode=WAL")
db.executescript(open(sys.argv[2]).read())
db.execute("INSERT INTO meta VALUES ('schema', '1')")
every_link_recent = sys.argv[3] == "all"
now = int(time.time())
day = 86400
rand = random.Random(4711)
call = lambda i: "QQ%04d" % i
recent = lambda: now - rand.randrange(30 * day)
old = lambda: now - 31 * day - rand.randrange(334 * day)
listed = set((i, i + 1) for i in range(2499)) | set((2 * i, 2 * i + 7) for i in range(1001))
pairs = {}
for n, pair in enumerate(sorted(listed)):
    pairs[pair] = recent() if n % 12 or every_link_recent else old()
fresh = 0
while len(pairs) < 50000:
    a, b = rand.randrange(5000), rand.randrange(5000)
    if a == b or (min(a, b), max(a, b)) in pairs:
        continue
    fresh += 1
    pairs[(min(a, b), max(a, b))] = recent() if fresh <= 1500 or every_link_recent else old()
last = {}
for (a, b), t in pairs.items():
    last[a] = max(last.get(a, 0), t)
    last[b] = max(last.get(b, 0), t)
for i in range(5000):
    heard = last.get(i, old())
    db.execute("INSERT INTO station VALUES (?, ?, ?, ?, ?, ?)",
               (call(i), "N%04d" % i, heard - 400 * day, heard, rand.randrange(1000),
                heard if i % 4 != 3 else None))
for (a, b), heard in pairs.items():
    db.execute("INSERT INTO link VALUES (?, ?, ?, ?, ?, ?)",
               (call(a), call(b), heard - 400 * day, heard, rand.randrange(256), call(a)))
db.execute("INSERT INTO tally VALUES ('frames', 1000000)")
db.commit()
PY
}
make_db "$WORK/hopheard.db" year
mkdir "$WORK/all"
cp -p "$WORK/Hopwatch.STN" "$WORK/Hopwatch.LNK" "$WORK/all/"
make_db "$WORK/all/hopheard.db" all

cd "$WORK"
export DIGIDATA="$WORK" LC_ALL=C.UTF-8
"$BUILD_DIR/hopbuild" > build.out
$REPORT > report.out
grep -q "mit 2500 Eintr..\?gen, .*Hopwatch.LNK mit 3500 Links" report.out ||
  { echo "the report did not read the network:" >&2; head -5 report.out >&2; exit 1; }
grep -q "50000 Links" report.out ||
  { echo "the report did not read the database:" >&2; head -5 report.out >&2; exit 1; }

# The floor must be a load that succeeds (status 0, nothing on standard error), not an error.
floor_works() {
  "$BUILD_DIR/hopwatch" /x > floor.out 2> floor.err && [ ! -s floor.err ] ||
    { echo "hopwatch /x does not load the network in $DIGIDATA:" >&2; cat floor.out floor.err >&2; exit 1; }
}
floor_works
time_pair "$RUNS" floor "$BUILD_DIR/hopwatch /x" report "$REPORT"
floor=$(median < floor.t); report=$(median < report.t)
summary=$(tail -1 report.out)
# The second network in its own data directory, with its own fast-load file.
export DIGIDATA="$WORK/all"
(cd all && "$BUILD_DIR/hopbuild" > build.out && $REPORT > report.out)
grep -q "46500 neue Links" all/report.out ||
  { echo "the report did not read the second database:" >&2; tail -1 all/report.out >&2; exit 1; }
floor_works
(cd all && time_pair "$RUNS" floor "$BUILD_DIR/hopwatch /x" report "$REPORT")
floor_all=$(median < all/floor.t); report_all=$(median < all/report.t)
awk -v f="$floor" -v r="$report" -v n="$(wc -l < floor.t)" -v s="$summary" \
    -v fa="$floor_all" -v ra="$report_all" -v sa="$(tail -1 all/report.out)" \
    -v bytes="$(wc -c < report.out)" -v bytes_all="$(wc -c < all/report.out)" 'BEGIN {
  printf "lists: 2500 stations, 3500 connections; database: 5000 calls, 50000 links\n"
  printf "%d runs each, medians\n", n
  printf "a year of listening:   %s\n", s
  printf "  hopwatch /x        %8.2f ms\n", f / 1e6
  printf "  hopheard --report  %8.2f ms (%d bytes)\n", r / 1e6, bytes
  printf "  ratio report / hopwatch /x %6.2f (goal: at most 3)\n", r / f
  printf "all within 30 days:    %s\n", sa
  printf "  hopwatch /x        %8.2f ms\n", fa / 1e6
  printf "  hopheard --report  %8.2f ms (%d bytes)\n", ra / 1e6, bytes_all
  printf "  ratio report / hopwatch /x %6.2f\n", ra / fa
  printf "RESULT\thopheard --report / hopwatch /x\t%.2f\t<= 3\n", r / f
  printf "RESULT\thopheard --report, every link heard lately / hopwatch /x\t%.2f\t-\n", ra / fa
}'
