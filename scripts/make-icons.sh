#!/usr/bin/env bash
# Renders the application icon from web/penrook-icon.svg into the bundle icons of
# icons/ and the hicolor theme sizes of OUT/hicolor. Uses Debian's rsvg-convert,
# png2icns (icnsutils) and ImageMagick.
#   scripts/make-icons.sh SVG ICONS_DIR HICOLOR_DIR
set -euo pipefail
svg=$1 icons=$2 hicolor=$3
mkdir -p "$icons" "$hicolor"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for size in 16 24 32 48 64 128 256 512; do
  rsvg-convert -w "$size" -h "$size" "$svg" -o "$tmp/$size.png"
  mkdir -p "$hicolor/${size}x${size}/apps"
  cp "$tmp/$size.png" "$hicolor/${size}x${size}/apps/app.penrook.PenRook.png"
done
mkdir -p "$hicolor/scalable/apps"
cp "$svg" "$hicolor/scalable/apps/app.penrook.PenRook.svg"
cp "$tmp/32.png" "$icons/32x32.png"
cp "$tmp/128.png" "$icons/128x128.png"
cp "$tmp/256.png" "$icons/128x128@2x.png"
png2icns "$icons/icon.icns" "$tmp/16.png" "$tmp/32.png" "$tmp/128.png" "$tmp/256.png" "$tmp/512.png" >/dev/null
convert "$tmp/16.png" "$tmp/24.png" "$tmp/32.png" "$tmp/48.png" "$tmp/64.png" "$tmp/256.png" "$icons/icon.ico"
