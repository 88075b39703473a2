#!/bin/sh
# The map of the bundled sample network: copies examples/network into DEMO_DIR/daten (fresh
# each time), builds the fast-load file there and writes beside it, into DEMO_DIR, the web page
# hopwatch-karte.html, the SVG karte.svg with a route drawn in, the GeoJSON netz.geojson and,
# where rsvg-convert (Debian package librsvg2-bin) is installed, the picture karte.png.
# Usage: scripts/demo_map.sh BUILD_DIR DEMO_DIR
set -e
BUILD_DIR=${1:?usage: scripts/demo_map.sh BUILD_DIR DEMO_DIR}
DEMO_DIR=${2:?usage: scripts/demo_map.sh BUILD_DIR DEMO_DIR}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=$(cd "$BUILD_DIR" && pwd)
mkdir -p "$DEMO_DIR"
DEMO_DIR=$(cd "$DEMO_DIR" && pwd)
DATA=$DEMO_DIR/daten

if [ -z "${LC_ALL:-}${LC_CTYPE:-}${LANG:-}" ]; then
  LC_ALL=C.UTF-8
  export LC_ALL
fi

rm -rf "$DATA"
mkdir -p "$DATA"
cp "$ROOT"/examples/network/Hopwatch.STN "$ROOT"/examples/network/Hopwatch.LNK "$DATA"/
DIGIDATA=$DATA
export DIGIDATA
unset SPDIR

"$BUILD_DIR"/hopbuild >/dev/null
cd "$DEMO_DIR"
# The route across the network, from the south-west to the north-east.
"$BUILD_DIR"/hopmap --html hopwatch-karte.html --svg karte.svg --geojson netz.geojson \
  --route QQ0MBX QQ2MBX
if command -v rsvg-convert >/dev/null 2>&1; then
  rsvg-convert --background-color=white karte.svg -o karte.png
  echo "Bild geschrieben: $DEMO_DIR/karte.png"
else
  echo "rsvg-convert fehlt (Paket librsvg2-bin): kein Bild karte.png"
fi
echo "Karte: file://$DEMO_DIR/hopwatch-karte.html"
