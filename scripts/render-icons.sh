#!/usr/bin/env bash
# Renders data/icons/kesta.svg into the PNG sizes of the hicolor theme (data/icons/kesta-N.png).
# The PNGs are committed; run this after changing the SVG.
set -euo pipefail
cd "$(dirname "$0")/../data/icons"
for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" kesta.svg -o "kesta-$size.png"
done
