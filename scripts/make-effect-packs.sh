#!/usr/bin/env bash
# Builds the program's own effect packs: every folder
# scripts/effect-packs/<effect name>/ with one effects/*.zvf becomes the zip
# resources/effects/<effect name>.fxpack holding effects/ with that shader
# and textures/ with what the folder's make-textures.sh draws (if any).
# A pack is rebuilt only when one of its sources, or this script, is newer.
# Folders whose names begin with "_" hold helpers, not packs.
set -euo pipefail
cd "$(dirname "$0")/.."
sources=scripts/effect-packs
out=resources/effects
self=scripts/make-effect-packs.sh
mkdir -p "$out"

validator=$(command -v glslangValidator || true)
warned_validator=0

stage=""
trap '[ -z "$stage" ] || rm -rf "$stage"' EXIT

fail() {
  echo "make-effect-packs: $*" >&2
  exit 1
}

# The pack textures a shader samples, as file names: every annotated
# sampler2D that names no footage frame, buffer or output image.
pack_textures_of() {
  grep -oE 'uniform sampler2D zvr_tex_[A-Za-z0-9_]+_zvr;' "$1" |
    sed -E 's/^uniform sampler2D zvr_tex_//; s/_zvr;$//' |
    grep -vE '^(plus|minus|render)_' |
    sed -E 's/_([A-Za-z0-9]+)$/.\1/' || true
}

for dir in "$sources"/*/; do
  dir=${dir%/}
  name=$(basename "$dir")
  case "$name" in _*) continue ;; esac
  shopt -s nullglob
  shaders=("$dir"/effects/*.zvf)
  shopt -u nullglob
  # The program compiles the first shader its zip lists: one per pack.
  [ ${#shaders[@]} -eq 1 ] || fail "$dir/effects must hold exactly one .zvf"
  shader=${shaders[0]}
  pack="$out/$name.fxpack"

  if [ -s "$pack" ] && ! [ "$self" -nt "$pack" ] &&
     [ -z "$(find "$dir" -newer "$pack" -print -quit)" ]; then
    continue
  fi

  if [ -n "$validator" ]; then
    if ! log=$("$validator" -d -S frag "$shader" 2>&1); then
      echo "$log" >&2
      fail "$shader does not compile as a GLSL 1.10 fragment shader"
    fi
  elif [ "$warned_validator" -eq 0 ]; then
    echo "make-effect-packs: glslangValidator missing (scripts/install-deps.sh), shaders not checked" >&2
    warned_validator=1
  fi

  stage=$(mktemp -d)
  mkdir -p "$stage/effects" "$stage/textures"
  cp "$shader" "$stage/effects/"
  if [ -f "$dir/make-textures.sh" ]; then
    bash "$dir/make-textures.sh" "$stage/textures"
  fi
  # A sampled texture missing from the zip makes the pack fail to load.
  while read -r texture; do
    [ -z "$texture" ] || [ -f "$stage/textures/$texture" ] ||
      fail "$shader samples textures/$texture, which $dir/make-textures.sh does not make"
  done < <(pack_textures_of "$shader")

  # Fixed times and no owner fields: the same sources give the same zip.
  find "$stage/effects" "$stage/textures" -exec touch -h -d '2000-01-01 00:00:00 UTC' {} +
  (cd "$stage" && zip -q -X -r pack.zip effects textures)
  # Renamed into place, so a scan never reads half a pack; the temporary
  # name is hidden, and hidden entries are not scanned.
  partial=$(mktemp "$out/.$name.XXXXXX")
  mv -f "$stage/pack.zip" "$partial"
  chmod 644 "$partial"
  mv -f "$partial" "$pack"
  rm -rf "$stage"
  stage=""
  echo "effect pack $pack"
done
