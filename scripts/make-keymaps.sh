#!/usr/bin/env bash
# Draws the IO map's device pictures with ImageMagick and writes their keymaps:
# resources/skin/io/<device>/<map>.png and .xml. Face edges in the keymaps
# are picture pixels with y counted from the bottom row; the pictures are
# laid out for a width of 1024 pixels. Idempotent: what exists is kept.
set -euo pipefail
# Character codes of the key labels are read as UTF-8.
export LC_ALL=C.UTF-8
cd "$(dirname "$0")/.."
res=resources/skin/io
convert_cmd=$(command -v magick || command -v convert)
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf

draw=()    # ImageMagick drawing arguments of the picture being made
faces=""   # its face elements

# box X1 Y1 X2 Y2: the draw rectangle for picture pixels, y turned top-down.
box() { echo "rectangle $1,$(($5 - $4)) $(($3 - 1)),$(($5 - 1 - $2))"; }

# face X1 Y1 X2 Y2 KEYA KEYB HEIGHT FILL [LABEL [CLAVIATURE]]
face() {
  local x1=$1 y1=$2 x2=$3 y2=$4 a=$5 b=$6 h=$7 fill=$8 label=${9:-} clav=${10:-}
  draw+=(-fill "$fill" -stroke '#0d1014' -draw "$(box "$x1" "$y1" "$x2" "$y2" "$h")" -stroke none)
  if [ -n "$label" ]; then
    local ink='#e8eef6'
    [ "$clav" = white ] && ink='#1b222b'
    draw+=(-fill "$ink" -pointsize 14 -annotate "+$((x1 + 6))+$((h - y1 - 8))" "$label")
  fi
  local extra=""
  [ -n "$clav" ] && extra=" claviature=\"$clav\""
  local comment=${label//&/&amp;}
  comment=${comment//</&lt;}
  comment=${comment//\"/&quot;}
  faces+="  <face x1=\"$x1\" y1=\"$y1\" x2=\"$x2\" y2=\"$y2\" keyA=\"$a\" keyB=\"$b\"${extra} comment=\"${comment}\"/>"$'\n'
}

# finish DEVICE MAP TYPE WIDTH HEIGHT BACKGROUND
finish() {
  local dir="$res/$1"
  mkdir -p "$dir"
  "$convert_cmd" -size "$4x$5" "xc:$6" -font "$font" "${draw[@]}" -type TrueColor PNG24:"$dir/$2.png"
  # The root element comes first: the map type is read from the first node.
  printf '<keymap iotype="%s">\n%s</keymap>\n' "$3" "$faces" >"$dir/$2.xml"
  draw=()
  faces=""
}

made() { [ -s "$res/$1/$2.png" ] && [ -s "$res/$1/$2.xml" ]; }

# The computer keyboard, German layout: four rows of keys and the space bar.
# keyA 0 (no modifier), keyB the character code in lower case.
if ! made keyboard Keyboardmap_DE; then
  h=384
  rows=("1234567890ß" "qwertzuiopü" "asdfghjklöä" "<yxcvbnm,.-")
  for r in 0 1 2 3; do
    row=${rows[$r]}
    y2=$((h - 16 - r * 72))
    x=$((16 + r * 24))
    for ((i = 0; i < ${#row}; i++)); do
      ch=${row:$i:1}
      code=$(printf '%d' "'$ch")
      face "$x" $((y2 - 64)) $((x + 64)) "$y2" 0 "$code" "$h" '#2b3038' "$ch"
      x=$((x + 72))
    done
  done
  face 232 16 712 80 0 32 "$h" '#2b3038' "space"
  finish keyboard Keyboardmap_DE keyboard 1024 "$h" '#15191e'
fi

# A MIDI controller: eight knobs (CC 16-23), eight faders (CC 0-7) and two
# octaves of piano keys from note 48, all on channel 1 (keyA 0).
if ! made midi Midimap_Standard; then
  h=512
  for i in 0 1 2 3 4 5 6 7; do
    x=$((32 + i * 80))
    draw+=(-fill '#3a3f46' -draw "circle $((x + 32)),$((h - 464)) $((x + 32)),$((h - 492))")
    face "$x" 432 $((x + 64)) 496 0 $((16 + i)) "$h" none "knob $((i + 1))"
    face $((x + 12)) 208 $((x + 52)) 408 0 "$i" "$h" '#2b3038' "$((i + 1))"
  done
  white=(0 2 4 5 7 9 11)
  for o in 0 1; do
    for j in 0 1 2 3 4 5 6; do
      x=$((32 + (o * 7 + j) * 64))
      face "$x" 16 $((x + 62)) 176 0 $((48 + o * 12 + white[j])) "$h" '#e8eef6' "" white
    done
  done
  # Black keys sit over the gaps after the 1st, 2nd, 4th, 5th and 6th white key.
  for o in 0 1; do
    for j in 0 1 3 4 5; do
      x=$((32 + (o * 7 + j) * 64 + 44))
      face "$x" 76 $((x + 38)) 176 0 $((48 + o * 12 + white[j] + 1)) "$h" '#0d1014' "" black
    done
  done
  finish midi Midimap_Standard midi 1024 "$h" '#15191e'
fi

# A DMX desk: the 512 channels of the first universe (keyA 0, keyB 1-512),
# 32 a row.
if ! made dmx dmxmap; then
  h=512
  for ((c = 0; c < 512; c++)); do
    x=$(((c % 32) * 32))
    y2=$((h - (c / 32) * 32))
    face "$x" $((y2 - 30)) $((x + 30)) "$y2" 0 $((c + 1)) "$h" '#2b3038'
    draw+=(-fill '#9fb3c8' -pointsize 10 -annotate "+$((x + 3))+$((h - y2 + 19))" "$((c + 1))")
  done
  finish dmx dmxmap dmx 1024 "$h" '#15191e'
fi
