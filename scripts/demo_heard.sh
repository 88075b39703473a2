#!/bin/sh
# What the network tells: a fresh copy of the sample network in DEMO_DIR, the capture of NODES
# broadcasts examples/heard/nodes.kiss read by hopheard into DEMO_DIR/hopheard.db (its frames
# count as heard now, the time of the copy), the report against the lists, the proposed update
# file, previewed by hopbuild --check, and the map with what was heard.
# Usage: scripts/demo_heard.sh BUILD_DIR DEMO_DIR
set -e
BUILD_DIR=${1:?usage: scripts/demo_heard.sh BUILD_DIR DEMO_DIR}
DEMO_DIR=${2:?usage: scripts/demo_heard.sh BUILD_DIR DEMO_DIR}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=$(cd "$BUILD_DIR" && pwd)

if [ -z "${LC_ALL:-}${LC_CTYPE:-}${LANG:-}" ]; then
  LC_ALL=C.UTF-8
  export LC_ALL
fi

rm -rf "$DEMO_DIR"
mkdir -p "$DEMO_DIR"
DEMO_DIR=$(cd "$DEMO_DIR" && pwd)
cp "$ROOT"/examples/network/Hopwatch.STN "$ROOT"/examples/network/Hopwatch.LNK "$DEMO_DIR"/
cp "$ROOT"/examples/heard/nodes.kiss "$DEMO_DIR"/
DIGIDATA=$DEMO_DIR
export DIGIDATA
unset SPDIR
cd "$DEMO_DIR"

echo "--- hopheard --kiss-file nodes.kiss: the capture into $DEMO_DIR/hopheard.db"
"$BUILD_DIR"/hopheard --kiss-file nodes.kiss
echo "--- hopheard --report"
"$BUILD_DIR"/hopheard --report
echo "--- hopheard --update vorschlag.upd"
"$BUILD_DIR"/hopheard --update vorschlag.upd
echo "--- vorschlag.upd"
if command -v iconv >/dev/null 2>&1; then
  iconv -f CP437 -t UTF-8 vorschlag.upd | tr -d '\r'
else
  tr -d '\r' < vorschlag.upd
fi
echo "--- hopbuild --check vorschlag.upd: what the proposal would do"
"$BUILD_DIR"/hopbuild --check vorschlag.upd
echo "--- hopmap --heard: the map with what was heard"
"$BUILD_DIR"/hopbuild >/dev/null
"$BUILD_DIR"/hopmap --heard --html gehoert.html --svg gehoert.svg
echo "Karte: file://$DEMO_DIR/gehoert.html"
