#!/bin/sh
# Demonstration on the bundled sample network: copies examples/network into BUILD_DIR/demo
# (fresh each time), builds the fast-load file there and shows what the programs print.
# Usage: scripts/demo.sh BUILD_DIR
set -e
BUILD_DIR=${1:?usage: scripts/demo.sh BUILD_DIR}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=$(cd "$BUILD_DIR" && pwd)
DEMO=$BUILD_DIR/demo

# The programs write code page 437; show it in the terminal's character set unless the
# caller asked for something else.
if [ -z "${LC_ALL:-}${LC_CTYPE:-}${LANG:-}" ]; then
  LC_ALL=C.UTF-8
  export LC_ALL
fi

step() {
  printf '\n=== %s ===\n' "$1"
}

# A step that fails is reported where it stands and makes the whole demo fail at its end.
FAILED=""
failed() {
  echo "(demo step failed: $1)"
  FAILED="$FAILED
  $1"
}

rm -rf "$DEMO"
mkdir -p "$DEMO"
cp "$ROOT"/examples/network/Hopwatch.STN "$ROOT"/examples/network/Hopwatch.LNK "$DEMO"/
DIGIDATA=$DEMO
export DIGIDATA
unset SPDIR

step "Sample network copied to $DEMO"
ls -l "$DEMO"

step "hopbuild --check: both lists checked line by line, nothing written"
"$BUILD_DIR"/hopbuild --check || failed "check of the sample network"

step "hopbuild: station list and link list compiled into Hopwatch.FST"
status=0
"$BUILD_DIR"/hopbuild || status=$?
echo "(exit status $status)"
[ "$status" -eq 0 ] || exit "$status"
ls -l "$DEMO"/Hopwatch.FST

# ===== Viewer queries ============================================================================
sh "$ROOT"/scripts/demo_viewer.sh "$BUILD_DIR" "$DEMO"
sh "$ROOT"/scripts/demo_route.sh "$BUILD_DIR" "$DEMO"

step "hopbuild --check examples/update/beispiel.upd: what the update file would do"
status=0
(cd "$ROOT" && "$BUILD_DIR"/hopbuild --check examples/update/beispiel.upd) || status=$?
echo "(exit status $status: its last line acts on a station removed before)"
[ "$status" -le 1 ] || failed "dry run of the update file"

step "hopbuild examples/update/beispiel.upd: update file applied to both lists"
(cd "$ROOT" && "$BUILD_DIR"/hopbuild examples/update/beispiel.upd) || failed "update run"
step "hopbuild: the updated lists compiled anew"
if "$BUILD_DIR"/hopbuild >/dev/null; then echo "Hopwatch.FST neu geschrieben"; else failed "build of the updated lists"; fi
step "hopwatch QQ0UPA: a station added by the update file"
"$BUILD_DIR"/hopwatch QQ0UPA || failed "report of the added station"

step "Resident mode: hophost, hopwatch resident, a scripted remote user"
bash "$ROOT"/scripts/demo_host.sh "$BUILD_DIR" "$DEMO" || failed "resident mode"

step "hopmap: the map of the sample network"
sh "$ROOT"/scripts/demo_map.sh "$BUILD_DIR" "$BUILD_DIR/demo-karte" || failed "map"

step "hopheard: a capture of NODES broadcasts, its report, the proposed update file and the map"
if [ -x "$BUILD_DIR"/hopheard ]; then
  sh "$ROOT"/scripts/demo_heard.sh "$BUILD_DIR" "$BUILD_DIR/demo-heard" || failed "heard"
else
  echo "(hopheard is not built: step left out)"
fi
# ===== End of the demo steps =====================================================================

if [ -n "$FAILED" ]; then
  printf '\n=== Failed steps ===%s\n' "$FAILED"
  exit 1
fi
step "Done"
