#!/bin/sh
# The routing part of the demo, on the network in DEMO_DIR: the route between the two stations
# farthest apart that have one, the same route around a station and around a link of it, the
# routes to the calls of a prefix, and a connect script. Calls are taken from the lists there,
# so any network will do.
#
#   scripts/demo_route.sh BUILD_DIR DEMO_DIR
set -eu
BUILD=$(cd "${1:?BUILD_DIR fehlt}" && pwd)
DEMO=$(cd "${2:?DEMO_DIR fehlt}" && pwd)
STN=$(ls "$DEMO" | grep -i -x 'hopwatch.stn' | head -n 1)
[ -n "$STN" ] || { echo "Keine Stationsliste in $DEMO" >&2; exit 1; }

# hopwatch refuses a fast-load file older than the lists: build it when needed.
FST=$(ls "$DEMO" | grep -i -x 'hopwatch.fst' | head -n 1 || true)
if [ -z "$FST" ] || [ -n "$(find "$DEMO" -maxdepth 1 -iname 'hopwatch.[sl][tn][nk]' -newer "$DEMO/$FST")" ]; then
  (cd "$DEMO" && "$BUILD/hopbuild" >/dev/null)
fi

SCRATCH=$(mktemp -d)
trap 'rm -rf "$SCRATCH"' EXIT

# Calls and locators of the station lines (no comment, at least one comma), one per call.
tr -d '\r' <"$DEMO/$STN" | awk -F, '!/^[#;]/ && NF > 1 {
  gsub(/ /, "", $1); gsub(/ /, "", $11); if (!seen[$1]++) print $1, $11 }' >"$SCRATCH/stations"

# Station pairs, farthest apart first (locators taken at the centre of their subsquare).
awk 'function lon(l) {
       return (index(A, substr(l, 1, 1)) - 1) * 20 + substr(l, 3, 1) * 2 \
         + (index(A, toupper(substr(l, 5, 1))) - 0.5) / 12
     }
     function lat(l) {
       return (index(A, substr(l, 2, 1)) - 1) * 10 + substr(l, 4, 1) \
         + (index(A, toupper(substr(l, 6, 1))) - 0.5) / 24
     }
     BEGIN { A = "ABCDEFGHIJKLMNOPQRSTUVWX"; r = 3.14159265 / 180 }
     length($2) == 6 { call[n] = $1; x[n] = lon($2) * r; y[n] = lat($2) * r; n++ }
     END { for (i = 0; i < n; i++) for (j = 0; j < n; j++) if (i != j) {
             c = cos(x[j] - x[i]) * cos(y[i]) * cos(y[j]) + sin(y[i]) * sin(y[j])
             print c, call[i], call[j] } }' "$SCRATCH/stations" | sort -g >"$SCRATCH/pairs"

watch() { (cd "$DEMO" && "$BUILD/hopwatch" "$@"); }
START="" DEST=""
while read -r _ a b; do
  if watch "$a" "$b" | grep -q '^Route von' && ! watch "$a" "$b" | grep -q '^Kein Connect'; then
    START=$a DEST=$b
    break
  fi
done <"$SCRATCH/pairs"
[ -n "$START" ] || { echo "Keine Route im Netz von $DEMO" >&2; exit 1; }

# The stations of that route, in order: the words of the report that are calls.
watch "$START" "$DEST" | awk 'NR == FNR { call[$1] = 1; next }
  /^Route von/ { on = 1; next } on && /^(Qualit|Linkl)/ { exit }
  on { for (i = 1; i <= NF; i++) if ($i in call) print $i }' "$SCRATCH/stations" - >"$SCRATCH/route"
MIDDLE=$(awk '{ s[NR] = $1 } END { print s[int((NR + 1) / 2)] }' "$SCRATCH/route")
HOP=$(awk '{ s[NR] = $1 } END { m = int((NR + 1) / 2); print s[m - 1] "/" s[m] }' "$SCRATCH/route")
# The prefix of four characters that the most calls begin with.
PREFIX=$(awk '{ print substr($1, 1, 4) }' "$SCRATCH/stations" | sort | uniq -c | sort -rn |
  awk 'NR == 1 { print $2 }')

run() {
  echo "\$ hopwatch $*"
  watch "$@"
}
run "$START" "$DEST"
run "$START" "$DEST" "$MIDDLE"
run "$START" "$DEST" "$HOP"
run "$START" "$PREFIX"
echo "\$ hopwatch $START $DEST C    # im Arbeitsverzeichnis"
(cd "$SCRATCH" && DIGIDATA="$DEMO" "$BUILD/hopwatch" "$START" "$DEST" C >/dev/null)
echo "Connect-Script $DEST.C (erstes Zeichen 0xFE hier als #):"
tr '\376' '#' <"$SCRATCH/$DEST.C" | tr -d '\r'
