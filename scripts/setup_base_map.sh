#!/bin/sh
# The map's base layer: Natural Earth's countries (public domain) from the npm package world-atlas,
# pinned with its checksum by third_party/world-atlas/package-lock.json and installed into
# third_party/world-atlas/node_modules. Data only: no package scripts are run. The build converts
# it and compiles it into hopmap (src/map/base_map.cmake).
set -e
atlas="$(cd "$(dirname "$0")/../third_party/world-atlas" && pwd)"
data="$atlas/node_modules/world-atlas"
[ -f "$data/countries-50m.json" ] && [ -f "$data/countries-110m.json" ] && exit 0
if ! command -v npm >/dev/null 2>&1; then
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: npm"
    apt-get update -qq >/dev/null 2>&1 || true
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq npm >/dev/null
  elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    echo "Installing: npm"
    sudo apt-get update -qq >/dev/null 2>&1 || true
    sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq npm >/dev/null
  else
    echo "Missing packages: npm"
    echo "Run: sudo apt-get install npm"
    exit 1
  fi
fi
echo "Installing the base map data: npm package world-atlas"
cd "$atlas"
npm ci --ignore-scripts --no-audit --no-fund --loglevel=error
