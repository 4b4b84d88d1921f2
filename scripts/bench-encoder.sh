#!/usr/bin/env bash
# The fast DXT5 encoding of a movie beside ffmpeg's HAP encoder on the same
# clip: a 10 s 1080p25 H.264 clip (made once by ffmpeg in <build>/bench-media/),
# encoded by blockpack's fast DXT5 encoder on the pool (decode, RGBA, DXT5,
# LZ4 slices) with one thread, half the cores and all of them, by
# zvrencoder's own engine (a Fast job through compress_video), and by
# `ffmpeg -c:v hap -format hap_alpha` and `-format hap_q` likewise. Prints
# wall time, CPU time and the PSNR of the decoded frames against the source.
# Not part of CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${ZVR_BUILD_DIR:-build}
ZVR_BUILD_DIR=$build_dir scripts/build.sh --target clip_encode_bench encoder_engine_bench
bench=$build_dir/bin/clip_encode_bench
engine=$build_dir/bin/encoder_engine_bench
media=$build_dir/bench-media
mkdir -p "$media"
clip=$media/encoder-clip-1080p25.mp4
if [ ! -s "$clip" ]; then
  # Moving test pattern with film grain: flat areas, edges and busy blocks.
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=1920x1080:rate=25:duration=10 \
    -vf "noise=alls=12:allf=t" -c:v libx264 -preset fast -crf 18 -pix_fmt yuv420p "$clip"
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

cores=$(nproc)
threads=(1)
if (( cores / 2 > 1 )); then threads+=($((cores / 2))); fi
threads+=("$cores")

# Runs a command and prints "wall cpu" in seconds (user + system, children included).
timed() {
  local TIMEFORMAT='%R %U %S'
  local t
  t=$( { time "$@" >/dev/null 2>&1; } 2>&1 )
  awk '{printf "%.3f %.3f\n", $1, $2 + $3}' <<<"$t"
}

printf '%-26s %7s %9s %9s %9s %10s\n' encoder threads wall_s cpu_s psnr_rgb x_hap_alpha
declare -A hap_wall
rows=()
for n in "${threads[@]}"; do
  for format in hap_alpha hap_q; do
    movie=$out/$format-$n.mov
    read -r wall cpu < <(timed ffmpeg -hide_banner -y -threads "$n" -i "$clip" -c:v hap -format "$format" \
      -threads "$n" -f mov "$movie")
    psnr=$("$bench" psnr "$clip" "$movie" | awk '{print $4}')
    [ "$format" = hap_alpha ] && hap_wall[$n]=$wall
    printf '%-26s %7d %9.3f %9.3f %9.3f %10.2f\n' "ffmpeg $format" "$n" "$wall" "$cpu" "$psnr" \
      "$(awk -v a="$wall" -v b="${hap_wall[$n]}" 'BEGIN {print a / b}')"
  done
  read -r _ frames _ wall _ cpu _ dxt5_wall _ lz4_wall _ psnr _ bytes < <("$bench" encode "$clip" "$n")
  printf '%-26s %7d %9.3f %9.3f %9.3f %10.2f\n' "blockpack fast DXT5" "$n" "$wall" "$cpu" "$psnr" \
    "$(awk -v a="$wall" -v b="${hap_wall[$n]}" 'BEGIN {print a / b}')"
  rows+=("$n $wall $dxt5_wall $lz4_wall")
done
# zvrencoder's own engine: one Fast job as its job thread runs it (frame
# workers on every core), its chunk files read back by the program's reader.
read -r _ wall cpu psnr _ < <("$engine" "$clip" 1920 1080 250 2>/dev/null | grep '^engine ')
printf '%-26s %7d %9.3f %9.3f %9.3f %10.2f\n' "zvrencoder engine (Fast)" "$cores" "$wall" "$cpu" "$psnr" \
  "$(awk -v a="$wall" -v b="${hap_wall[$cores]}" 'BEGIN {print a / b}')"
echo
echo "blockpack fast DXT5: wall time of the DXT5 and LZ4 calls alone, and scaling over one thread"
echo "(a 1080p frame's 2 MB of blocks is one LZ4 slice: packing one frame uses one thread)"
read -r _ one_wall one_dxt5 one_lz4 <<<"${rows[0]}"
for r in "${rows[@]}"; do
  read -r n wall dxt5_wall lz4_wall <<<"$r"
  awk -v n="$n" -v d="$dxt5_wall" -v l="$lz4_wall" -v w="$wall" -v d1="$one_dxt5" -v l1="$one_lz4" -v w1="$one_wall" \
    'BEGIN {printf "  threads %3d  DXT5 %7.3f s (%5.1fx)  LZ4 %7.3f s (%5.1fx)  whole run %7.3f s (%5.1fx)\n",
            n, d, d1 / d, l, l1 / l, w, w1 / w}'
done
echo "(whole runs include H.264 decoding and the RGBA conversion, as ffmpeg's do; PSNR over R, G, B of all frames)"
