#!/bin/bash
# Resident mode in one go: hophost on a free loopback port with its socket in a temporary
# folder, hopwatch started without parameters (it registers and stays in the background), and a
# scripted remote user who asks for the information menu, one call's report and quits.
# Everything started here is stopped again at the end.
#
#   scripts/demo_host.sh BUILD_DIR DEMO_DIR
#
# DEMO_DIR is a data directory holding Hopwatch.STN and Hopwatch.LNK; hopbuild is run there
# first when its Hopwatch.FST is missing or older than the lists.
set -eu

if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD_DIR DEMO_DIR" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
demo=$(cd "$2" && pwd)
for p in hopbuild hopwatch hophost; do
  [ -x "$build/$p" ] || { echo "$build/$p is missing: build first" >&2; exit 1; }
done
[ -f "$demo/Hopwatch.STN" ] || { echo "$demo/Hopwatch.STN is missing" >&2; exit 1; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/hophost-demo.XXXXXX")
host_pid=""
cleanup() {
  if [ -n "$host_pid" ]; then
    kill "$host_pid" 2>/dev/null || true
    wait "$host_pid" 2>/dev/null || true
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT

cd "$demo"
if [ ! -f Hopwatch.FST ] || [ Hopwatch.STN -nt Hopwatch.FST ] ||
   { [ -f Hopwatch.LNK ] && [ Hopwatch.LNK -nt Hopwatch.FST ]; }; then
  "$build/hopbuild" >/dev/null
fi

export HOPHOST="$tmp/host.sock"
"$build/hophost" --port 0 --port-file "$tmp/port" --call QQ9DEM --verbose 2>"$tmp/host.log" &
host_pid=$!
for _ in $(seq 50); do
  [ -s "$tmp/port" ] && break
  sleep 0.1
done
[ -s "$tmp/port" ] || { echo "hophost did not start:" >&2; cat "$tmp/host.log" >&2; exit 1; }
port=$(cat "$tmp/port")
echo "hophost listens on 127.0.0.1:$port, socket $HOPHOST"

# Without parameters hopwatch registers with the host and returns at once, printing nothing;
# the process that stays logs each session start on its standard error, here a file.
"$build/hopwatch" 2>"$tmp/viewer.log"
echo "hopwatch went resident (status $?)"

# The first station line of the list (not a comment) names the call the user asks about.
call=$(grep -a -m 1 -E '^[A-Za-z0-9/-]+ *,' Hopwatch.STN | cut -c1-9 | tr -d ' ')
echo "A remote user QQ1DEM connects and sends: I, C, $call, Q"
echo "----------------------------------------------------------------------"
exec 3<>"/dev/tcp/127.0.0.1/$port"
printf 'QQ1DEM\r\nI\r\nC\r\n%s\r\nQ\r\n' "$call" >&3
# The host ends the connection after the farewell; the wait for that is bounded.
timeout 10 cat <&3 | tr -d '\r'
exec 3<&-
echo
echo "----------------------------------------------------------------------"
