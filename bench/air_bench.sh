#!/bin/bash
# Benchmark (not a test): radio users over the air. Two software TNCs joined by software audio
# at 1200 baud (tests/ax25/ax25_pair), hophost --agw with the resident viewer on one, and
# SESSIONS radio users one after the other on the other, each the short dialogue of the air
# test (greeting, one station report, quit). Measures the connect time, the time from a user's
# line to the first byte of the answer and the whole dialogue (median and worst), and the same
# dialogue through the same hophost over TCP, side by side. Every session must complete, its
# transcript byte for byte the TCP dialogue's (line ends aside): nothing lost on the air.
# Usage: bench/air_bench.sh [BUILD_DIR] [SESSIONS]
set -eu
cd "$(dirname "$0")/.."
BUILD=${1:-build}
SESSIONS=${2:-20}
BIN=$PWD/$BUILD
for p in hopbuild hopwatch hophost ax25_pair agw_user; do
  [ -x "$BIN/$p" ] || { echo "build $BIN/$p first (make build)"; exit 1; }
done
command -v direwolf >/dev/null || { echo "direwolf is not installed (scripts/setup.sh installs it)"; exit 1; }
command -v python3 >/dev/null || { echo "python3 is needed for the TCP user"; exit 1; }
WORK=$(mktemp -d)
PAIR_PID=""
HOST_PID=""
cleanup() {
  [ -n "$HOST_PID" ] && kill "$HOST_PID" 2>/dev/null
  [ -n "$PAIR_PID" ] && kill "$PAIR_PID" 2>/dev/null && wait "$PAIR_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

mkdir "$WORK/data" "$WORK/air"
printf 'QQ0AA    ,1,OK,9310,DI,FN,RM,         ,  1200,      ,      ,,\r\n' > "$WORK/data/Hopwatch.STN"
printf 'QQ9ZZ    ,1,OK,9310,DI,FN,RM,  438.300,  1200,      ,JO62QM,Berg,Info\r\n' >> "$WORK/data/Hopwatch.STN"
printf 'QQ0AA    ,QQ9ZZ    ,OK,9402,  9600\r\n' > "$WORK/data/Hopwatch.LNK"
(cd "$WORK/data" && "$BIN/hopbuild" >/dev/null)

"$BIN/ax25_pair" "$WORK/air" 2> "$WORK/pair.log" &
PAIR_PID=$!
i=0
while [ ! -s "$WORK/air/agw-ports" ] && [ $i -lt 200 ]; do sleep 0.1; i=$((i + 1)); done
[ -s "$WORK/air/agw-ports" ] || { cat "$WORK/pair.log"; exit 1; }
read -r HOST_TNC USER_TNC < "$WORK/air/agw-ports"

export HOPHOST="$WORK/host.sock"
"$BIN/hophost" --agw "127.0.0.1:$HOST_TNC" --agw-call QQ9HOP --port 0 --port-file "$WORK/port" \
  --tcp-charset cp437 -v 2> "$WORK/host.log" &
HOST_PID=$!
i=0
while ! grep -q "QQ9HOP registered" "$WORK/host.log" && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
(cd "$WORK/data" && "$BIN/hopwatch" 2>>"$WORK/viewer.log")

failed=0
: > "$WORK/times"
for s in $(seq "$SESSIONS"); do
  if "$BIN/agw_user" --agw "$USER_TNC" --call QQ1ABC --to QQ9HOP --prompt "QQ1ABC de QQ9HOP >" \
      --transcript "$WORK/air-$s.txt" --timeout 120 "I C QQ9ZZ" Q > "$WORK/s$s.times" 2> "$WORK/s$s.err"; then
    cat "$WORK/s$s.times" >> "$WORK/times"
  else
    failed=$((failed + 1))
    echo "session $s failed: $(cat "$WORK/s$s.err")"
  fi
  sleep 1
done

# The same dialogue over TCP through the same hophost, as many times.
# The last one's transcript, its call-sign prompt taken off and CR LF made CR, is what every
# radio user must have received: nothing lost on the air.
python3 - "$(cat "$WORK/port")" "$SESSIONS" "$WORK/tcp.txt" >> "$WORK/times" <<'PY'
import socket, sys, time
port, n, transcript = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
for _ in range(n):
    t = time.perf_counter()
    s = socket.create_connection(("127.0.0.1", port))
    s.sendall(b"QQ1ABC\r\nI C QQ9ZZ\r\nQ\r\n")
    got = b""
    while data := s.recv(65536):
        got += data
    print(f"tcp_dialogue_ms {(time.perf_counter() - t) * 1000:.3f}")
ask = b"Bitte Rufzeichen eingeben: "
with open(transcript, "wb") as f:
    f.write(got[len(ask):].replace(b"\r\n", b"\r") if got.startswith(ask) else b"")
PY
intact=0
for s in $(seq "$SESSIONS"); do
  if [ -s "$WORK/tcp.txt" ] && cmp -s "$WORK/air-$s.txt" "$WORK/tcp.txt"; then
    intact=$((intact + 1))
  elif [ -f "$WORK/air-$s.txt" ]; then
    echo "session $s: its transcript differs from the dialogue over TCP"
  fi
done

stat() {  # name -> "median worst count"
  awk -v k="$1" '$1 == k { print $2 }' "$WORK/times" | sort -n |
    awk '{ v[NR] = $1 } END { if (NR == 0) { print "0 0 0"; exit }
      m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; print m, v[NR], NR }'
}
read -r c_med c_max c_n <<< "$(stat connect_ms)"
# The first line of each session (the station report) and the second (Q) apart as well.
awk 'FNR == 1 { n = 0 } $1 == "first_byte_ms" { n++; print "first_byte_ms_" n, $2 }' "$WORK"/s*.times >> "$WORK/times"
read -r f_med f_max f_n <<< "$(stat first_byte_ms)"
read -r f1_med f1_max f1_n <<< "$(stat first_byte_ms_1)"
read -r f2_med f2_max f2_n <<< "$(stat first_byte_ms_2)"
read -r d_med d_max d_n <<< "$(stat dialogue_ms)"
read -r t_med t_max t_n <<< "$(stat tcp_dialogue_ms)"
done_sessions=$((SESSIONS - failed))
echo "$SESSIONS radio users at 1200 baud, one after the other: $done_sessions completed, $intact with every byte of the TCP dialogue"
printf '%-34s median %8.0f ms   worst %8.0f ms   (%d)\n' "connect" "$c_med" "$c_max" "$c_n"
printf '%-34s median %8.0f ms   worst %8.0f ms   (%d)\n' "line to first byte of the answer" "$f_med" "$f_max" "$f_n"
printf '%-34s median %8.0f ms   worst %8.0f ms   (%d)\n' "  the station report (I C QQ9ZZ)" "$f1_med" "$f1_max" "$f1_n"
printf '%-34s median %8.0f ms   worst %8.0f ms   (%d)\n' "  the farewell (Q)" "$f2_med" "$f2_max" "$f2_n"
printf '%-34s median %8.0f ms   worst %8.0f ms   (%d)\n' "whole dialogue" "$d_med" "$d_max" "$d_n"
printf '%-34s median %8.1f ms   worst %8.1f ms   (%d)\n' "the same dialogue over TCP" "$t_med" "$t_max" "$t_n"
awk -v a="$done_sessions" -v n="$SESSIONS" 'BEGIN { printf "RESULT\tsessions completed / sessions\t%.2f\t>= 1\n", a / n }'
awk -v a="$intact" -v n="$SESSIONS" 'BEGIN { printf "RESULT\ttranscripts equal to TCP'"'"'s / sessions\t%.2f\t>= 1\n", a / n }'
awk -v w="$c_max" -v m="$c_med" 'BEGIN { printf "RESULT\tconnect: worst / median\t%.2f\t-\n", (m > 0 ? w / m : 0) }'
awk -v w="$f_max" -v m="$f_med" 'BEGIN { printf "RESULT\tline to first byte: worst / median\t%.2f\t-\n", (m > 0 ? w / m : 0) }'
awk -v w="$d_max" -v m="$d_med" 'BEGIN { printf "RESULT\twhole dialogue: worst / median\t%.2f\t-\n", (m > 0 ? w / m : 0) }'
awk -v a="$d_med" -v t="$t_med" 'BEGIN { printf "RESULT\tdialogue over the air / over TCP (medians)\t%.0f\t-\n", (t > 0 ? a / t : 0) }'
