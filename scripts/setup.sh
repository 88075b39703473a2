#!/bin/sh
# Installs the Debian packages that building and testing need, when they are missing.
# Without the right to install, it prints the exact command to run instead.
set -e
PKGS="cmake ninja-build g++ clang libgtest-dev libgmock-dev nlohmann-json3-dev libpng-dev libsqlite3-dev"
# Wanted but not needed: the map's picture tooling and its browser test; the checks of the man
# pages, the Debian package and the service units; the software TNC of the air test and its
# benchmark; the telnet client of the host tests (all skipped without).
OPTIONAL_PKGS="librsvg2-bin chromium groff-base man-db dpkg-dev lintian systemd direwolf telnet"
[ -n "$HOP_SETUP_EXTRA" ] && PKGS="$PKGS $HOP_SETUP_EXTRA"
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
optional_missing=""
for p in $OPTIONAL_PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || optional_missing="$optional_missing $p"
done
if [ -n "$optional_missing" ] && [ "$(id -u)" -eq 0 ]; then
  echo "Installing (optional):$optional_missing"
  apt-get update -qq >/dev/null 2>&1 || true
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $optional_missing >/dev/null 2>&1 ||
    echo "Optional packages not installed:$optional_missing (their tests are skipped)"
fi
[ -z "$missing" ] && exec sh "$(dirname "$0")/setup_base_map.sh"
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing:$missing"
  apt-get update -qq >/dev/null 2>&1 || true
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing >/dev/null
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  echo "Installing:$missing"
  sudo apt-get update -qq >/dev/null 2>&1 || true
  sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing >/dev/null
else
  echo "Missing packages:$missing"
  echo "Run: sudo apt-get install$missing"
  exit 1
fi
exec sh "$(dirname "$0")/setup_base_map.sh"
