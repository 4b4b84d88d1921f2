#!/usr/bin/env bash
# Draws the vignette picture into the folder given: 128 x 128 grey, white
# inside the middle circle, falling smoothly to 0.15 in the corners.
# Radially symmetric, so the picture's row order does not matter.
set -euo pipefail
out=${1:?usage: make-textures.sh FOLDER}
convert_cmd=$(command -v magick || command -v convert)
# First the distance from the centre (1 at the middle of an edge, sqrt 2
# at a corner) mapped to 0 up to 0.45 and 1 at the corner, then eased
# with smoothstep from white down to 0.15.
"$convert_cmd" -size 128x128 xc:black \
  -fx 'min(max((hypot(i + 0.5 - w / 2, j + 0.5 - h / 2) / (w / 2) - 0.45) / 0.9642, 0), 1)' \
  -fx '1 - 0.85 * u * u * (3 - 2 * u)' \
  -depth 8 -type TrueColor -strip -define png:exclude-chunks=date,time \
  PNG24:"$out/vignette.png"
