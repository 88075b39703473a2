#!/bin/sh
# The viewer's part of the demo: a station report, a prefix list, a frequency search and a
# locator query with OWNQTH, on the network in DEMO_DIR. Calls, frequency and locators are
# taken from the station list there, so any network will do.
#
#   scripts/demo_viewer.sh BUILD_DIR DEMO_DIR
set -eu
BUILD=$(cd "${1:?BUILD_DIR fehlt}" && pwd)
DEMO=$(cd "${2:?DEMO_DIR fehlt}" && pwd)
STN=$(ls "$DEMO" | grep -i -x 'hopwatch.stn' | head -n 1)
[ -n "$STN" ] || { echo "Keine Stationsliste in $DEMO" >&2; exit 1; }

# Station lines: no comment, at least one comma. Field 1 call, 8 frequency, 11 locator.
stations() {
  tr -d '\r' <"$DEMO/$STN" | awk -F, '!/^[#;]/ && NF > 1 {
    gsub(/ /, "", $1); gsub(/ /, "", $8); gsub(/ /, "", $11); print $1, $8, $11 }'
}
# The report shows most on the station with the most entries (the first of them on a tie).
CALL=$(stations | awk '{ n[$1]++; if (n[$1] > best) { best = n[$1]; call = $1 } } END { print call }')
PREFIX=$(stations | awk 'NR == 1 { print substr($1, 1, 3) }')
QRG=$(stations | awk '$2 ~ /^[0-9]+\.[0-9]+$/ { print $2; exit }')
LOCATOR=$(stations | awk 'length($3) == 6 { print $3; exit }')
OWN=$(stations | awk -v first="$LOCATOR" 'length($3) == 6 && $3 != first { print $3; exit }')
: "${OWN:=JO62QM}"

# hopwatch refuses a fast-load file older than the lists: build it when needed.
FST=$(ls "$DEMO" | grep -i -x 'hopwatch.fst' | head -n 1 || true)
if [ -z "$FST" ] || [ -n "$(find "$DEMO" -maxdepth 1 -iname 'hopwatch.[sl][tn][nk]' -newer "$DEMO/$FST")" ]; then
  (cd "$DEMO" && "$BUILD/hopbuild" >/dev/null)
fi

run() {
  echo "\$ $*"
  (cd "$DEMO" && "$@")
}
run "$BUILD/hopwatch" "$CALL"
run "$BUILD/hopwatch" "$PREFIX"
[ -n "$QRG" ] && run "$BUILD/hopwatch" "$QRG"
[ -n "$LOCATOR" ] && run env OWNQTH="$OWN" "$BUILD/hopwatch" "$LOCATOR"
run "$BUILD/hopwatch" /stat
