#!/bin/sh
# Benchmark (not a test): a remote user's round trip through hophost over loopback (line sent
# until its whole answer has arrived) for a station report and for a route, on a generated
# network of 2500 stations, against the same query on the command line (hopwatch started once
# per query), measured side by side in one run. Then the load case: 64 users at once, each
# running whole dialogues, through 1, 2, 4 and 8 resident viewers, against a lone user.
# Usage: bench/host_bench.sh [BUILD_DIR] [ROUNDS]
set -eu
cd "$(dirname "$0")/.."
BUILD=${1:-build}
ROUNDS=${2:-200}
BIN=$PWD/$BUILD
for p in hopbuild hopwatch hophost; do
  [ -x "$BIN/$p" ] || { echo "build $BIN/$p first (make build)"; exit 1; }
done
command -v python3 >/dev/null || { echo "python3 is needed for the remote user"; exit 1; }
WORK=$(mktemp -d)
HOST_PID=""
LOAD_PID=""
cleanup() {
  [ -n "$HOST_PID" ] && kill "$HOST_PID" 2>/dev/null
  [ -n "$LOAD_PID" ] && kill "$LOAD_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

# 2500 stations QQAAAA..., 3499 connections: a chain and 1000 shortcuts of seven.
awk 'function call(i,  s, d) { s = "QQ"; for (d = 17576; d >= 1; d = int(d / 26)) s = s sprintf("%c", 65 + int(i / d) % 26); return s }
BEGIN {
  for (i = 0; i < 2500; i++)
    printf "%-9s,1,OK,9301,DI,FN,RM,  438.200,  1200,QQ1AA ,JO%d%dAA,Ort %d,Station %d\r\n", call(i), i % 10, int(i / 10) % 10, i, i > "'"$WORK"'/Hopwatch.STN"
  for (i = 0; i < 2499; i++)
    printf "%-9s,%-9s,OK,9301,  9600\r\n", call(i), call(i + 1) > "'"$WORK"'/Hopwatch.LNK"
  for (i = 0; i < 1000; i++)
    printf "%-9s,%-9s,OK,9301,  1200\r\n", call(i), call(i + 7) > "'"$WORK"'/Hopwatch.LNK"
  print call(1250) > "'"$WORK"'/report.call"
  print call(0) " " call(150) > "'"$WORK"'/route.calls"
  print call(1) > "'"$WORK"'/notvia.call"
}'
(cd "$WORK" && "$BIN/hopbuild" >/dev/null)
REPORT=$(cat "$WORK/report.call")
set -- $(cat "$WORK/route.calls")
START=$1
DEST=$2

# The logs go to files, out of the benchmark's output.
HOPHOST="$WORK/host.sock" "$BIN/hophost" --port 0 --port-file "$WORK/port" 2>"$WORK/host.log" &
HOST_PID=$!
i=0
while [ ! -s "$WORK/port" ] && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
(cd "$WORK" && HOPHOST="$WORK/host.sock" "$BIN/hopwatch" 2>>"$WORK/viewer.log")

python3 - "$WORK" "$BIN/hopwatch" "$(cat "$WORK/port")" "$ROUNDS" "$REPORT" "$START" "$DEST" <<'PY'
import os, socket, statistics, subprocess, sys, time
work, hopwatch, port, rounds, report, start, dest = sys.argv[1:]
port, rounds = int(port), int(rounds)
s = socket.create_connection(("127.0.0.1", port))
s.settimeout(10)
buf = b""
def until(marker):
    global buf
    while marker not in buf:
        data = s.recv(65536)
        if not data:
            raise SystemExit("host closed the connection")
        buf += data
    buf = buf[buf.index(marker) + len(marker):]
def ask(line, marker):
    t = time.perf_counter()
    s.sendall(line.encode() + b"\r\n")
    until(marker)
    return time.perf_counter() - t
until(b"Rufzeichen eingeben: ")
s.sendall(b"QQ1BEN\r\n")
until(b"QQ1BEN de HOPHOST >")
info, route = b"(M)ain\r\nQQ1BEN de HOPHOST >", b"(M)ain\r\nQQ1BEN de HOPHOST >"
ask("I", info)
ask("C " + report, info)  # warm-up
remote_report = [ask("C " + report, info) for _ in range(rounds)]
ask("M", b"(Q)uit\r\nQQ1BEN de HOPHOST >")
ask("R", route)
ask("S " + start, route)
ask("E " + dest, route)
remote_route = [ask("S " + start, route) for _ in range(rounds)]
s.sendall(b"Q\r\n")

env = dict(os.environ, HOPHOST=os.path.join(work, "nobody.sock"))
def local(args):
    t = time.perf_counter()
    subprocess.run([hopwatch] + args, cwd=work, env=env, stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - t
local([report])
local_report = [local([report]) for _ in range(rounds)]
local_route = [local([start, dest]) for _ in range(rounds)]

def show(name, remote, loc):
    r, l = statistics.median(remote) * 1e3, statistics.median(loc) * 1e3
    print(f"{name:15s} remote round trip {r:8.3f} ms   command line {l:8.3f} ms   "
          f"remote/command line {r / l:5.2f}")
    print(f"RESULT\t{name} over hophost / on the command line\t{r / l:.2f}\t-")
print(f"2500 stations, 3499 connections, {rounds} rounds each, medians")
show("station report", remote_report, local_report)
show("route", remote_route, local_route)
PY

# The load case. A whole dialogue: station report, prefix search, a route with a not-via item,
# statistics, quit; each line with the text that ends its answer.
"${CXX:-c++}" -O2 -std=c++20 -o "$WORK/host_load" bench/host_load.cc
NOTVIA=$(cat "$WORK/notvia.call")
MENU="de HOPHOST >"
printf '%s\t%s\n' call "$MENU" I "$MENU" C "eingeben >" "$REPORT" "$MENU" P "eingeben >" \
  QQAAB "$MENU" M "$MENU" R "$MENU" S "eingeben >" "$START" "$MENU" E "eingeben >" \
  "$DEST" "$MENU" N "via >" "$NOTVIA" "$MENU" M "$MENU" S "$MENU" Q - > "$WORK/dialogue"

# load VIEWERS USERS SESSIONS: a fresh hophost with VIEWERS resident viewers; prints
# "sessions sessions/s p50-ms p99-ms".
load() {
  sock="$WORK/load$1.sock"
  rm -f "$WORK/load.port"
  HOPHOST=$sock "$BIN/hophost" --port 0 --port-file "$WORK/load.port" --max-users 100 \
    2>"$WORK/load$1.log" &
  LOAD_PID=$!
  i=0
  while [ ! -s "$WORK/load.port" ] && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
  v=0
  while [ $v -lt "$1" ]; do
    (cd "$WORK" && HOPHOST=$sock "$BIN/hopwatch" 2>>"$WORK/viewer.log")
    v=$((v + 1))
  done
  "$WORK/host_load" "$(cat "$WORK/load.port")" "$2" "$3" "$WORK/dialogue"
  kill "$LOAD_PID"
  wait "$LOAD_PID" 2>/dev/null || true
}
echo
echo "Load: 64 users at once, 5 whole dialogues each, through 1, 2, 4 and 8 viewers"
set -- $(load 1 1 40)
LONE_P50=$3
LONE_P99=$4
printf '%-26s %6.1f sessions/s   answer p50 %7.3f ms   p99 %7.3f ms\n' "1 user, 1 viewer" "$2" "$3" "$4"
for v in 1 2 4 8; do
  set -- $(load $v 64 5)
  eval "RATE$v=$2 P50$v=$3 P99$v=$4"
  printf '%-26s %6.1f sessions/s   answer p50 %7.3f ms   p99 %7.3f ms\n' "64 users, $v viewers" "$2" "$3" "$4"
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
for v in 2 4 8; do
  goal="-"
  [ $v -eq 4 ] && goal=">= 3"
  eval "rate=\$RATE$v"
  printf 'RESULT\tsessions/s 64 users, %d viewers / 1 viewer\t%s\t%s\n' $v "$(ratio "$rate" "$RATE1")" "$goal"
done
printf 'RESULT\tanswer p50 64 users 8 viewers / lone user\t%s\t-\n' "$(ratio "$P508" "$LONE_P50")"
printf 'RESULT\tanswer p99 64 users 8 viewers / lone user\t%s\t<= 5\n' "$(ratio "$P998" "$LONE_P99")"
