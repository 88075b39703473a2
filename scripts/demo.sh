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

rm -rf "$DEMO"
mkdir -p "$DEMO"
cp "$ROOT"/examples/network/Hopwatch.STN "$ROOT"/examples/network/Hopwatch.LNK "$DEMO"/
DIGIDATA=$DEMO
export DIGIDATA
unset SPDIR

step "Sample network copied to $DEMO"
ls -l "$DEMO"

step "hopbuild: station list and link list compiled into Hopwatch.FST"
status=0
"$BUILD_DIR"/hopbuild || status=$?
echo "(exit status $status)"
[ "$status" -eq 0 ] || exit "$status"
ls -l "$DEMO"/Hopwatch.FST

# ===== Viewer queries: add the hopwatch steps here =============================================
# One step per query, e.g.
#   step "hopwatch: station report"
#   "$BUILD_DIR"/hopwatch QQ1KL || true
# Ideas: a station with three entries (QQ1KL), a prefix (QQ1), a frequency (438.300), a locator
# with OWNQTH set, /STAT, and routes between far stations (QQ0MBX to QQ2MBX, QQ3MBX to QQ4MBX,
# QQ2DXC to QQ1DXC).
# ===== End of the viewer queries ================================================================

step "Done"
