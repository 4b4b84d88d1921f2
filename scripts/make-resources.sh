#!/usr/bin/env bash
# Makes the project's own resources (font, pictures) in resources/.
# Idempotent: what exists already is kept.
set -euo pipefail
cd "$(dirname "$0")/.."
res=resources
mkdir -p "$res/skin/font/monda"

font="$res/skin/font/monda/Monda-Bold.ttf"
fallback=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
# ZVR_FALLBACK_FONT=1 puts the fallback font in place, as on a machine that
# cannot fetch the program font (to run the suite with it); the program font
# is kept aside and comes back on the next run without the variable.
saved="$res/skin/font/.program-font.ttf"
if [ -n "${ZVR_FALLBACK_FONT:-}" ]; then
  if ! cmp -s "$fallback" "$font"; then
    echo "ZVR_FALLBACK_FONT: using DejaVu Sans Bold" >&2
    if [ -s "$font" ]; then mv "$font" "$saved"; fi
    cp "$fallback" "$font"
  fi
elif [ -s "$saved" ] && cmp -s "$fallback" "$font"; then
  mv "$saved" "$font"
fi
if [ ! -s "$font" ]; then
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  got=0
  if command -v npm >/dev/null 2>&1 && command -v fontforge >/dev/null 2>&1; then
    if (cd "$tmp" && timeout 120 npm pack --silent @fontsource/monda >/dev/null 2>&1); then
      tar -xzf "$tmp"/fontsource-monda-*.tgz -C "$tmp"
      woff=$(ls "$tmp"/package/files/monda-latin-700-normal.woff 2>/dev/null || true)
      if [ -n "$woff" ] && fontforge -lang=ff -c 'Open($1); Generate($2)' "$woff" "$font" >/dev/null 2>&1; then
        got=1
      fi
    fi
  fi
  if [ "$got" -ne 1 ]; then
    echo "Monda could not be fetched; using DejaVu Sans Bold" >&2
    cp "$fallback" "$font"
  fi
fi

if [ -x scripts/make-pictures.sh ]; then scripts/make-pictures.sh; fi
scripts/make-objects.py
if [ -x scripts/make-effect-packs.sh ]; then scripts/make-effect-packs.sh; fi
if [ -x scripts/make-keymaps.sh ]; then scripts/make-keymaps.sh; fi
