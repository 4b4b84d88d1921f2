#!/usr/bin/env bash
# Two instances of the program that follow each other over OSC, each in a
# network namespace of its own, joined by a bridge in a further namespace
# made here (user and network namespaces: the host's network is not touched).
#
#   master  198.18.0.1   sends the track updates to the slave, the time signal
#   slave   198.18.0.2   follows; lower address = master
#   lab     198.18.0.254 the bridge; oscdump hears the live signs (and the
#                        time signals on the subnet broadcast)
#
# Every destination the instances know is an address of this lab, and the
# namespaces have no route anywhere else.
#
# Checks:
#   1. a picture loaded into the master's first preload place and launched
#      onto its active track (oscsend inside the master's namespace) reaches
#      the slave's active track through the master's "/zvr/trackmanager"
#      snapshot: the slave's output window shows it; then an effect chosen
#      in the clip's first slot on the master and its parameter set there
#      (both by OSC) darken both outputs, and the parameter set back shows
#      red on both again;
#   2. for SECONDS seconds the slave's frame clock follows the master's:
#      each live sign's frame time less its arrival time is the sender's
#      clock offset, and the slave's is compared with the master's nearest
#      one; the median keeps within three frame periods (plus 10 ms for the
#      observers' own delay) and none is a second away (a slave on its own
#      clock stays the start-up gap away). The median and worst signs are
#      printed: on a quiet machine both keep within one frame.
#   3. a movie whose pictures show their frame numbers (scripts/frame-codes.py),
#      launched on the master and put at its middle: both output windows are read from one
#      screenshot ten times a second, and the slave's frame keeps within one
#      of the master's at the 99th percentile;
#   4. "/zvr/sync" on the master moves its time, which runs on from there and
#      stays, with a live sign every second and pictures that go on; the
#      slave follows, also to a time an hour on; a step back keeps the live
#      sign once a second;
#   5. the master ends: the slave runs on from its time by its own clock (a
#      live sign every second, each a second of frame time on, pictures that
#      go on); the master started again (its time near 0) is followed again.
#
# Usage: test-osc-instances.sh PROGRAM BUILD_RESOURCES WORK_DIR [SECONDS]
#   PROGRAM          the zorvander executable
#   BUILD_RESOURCES  the build's resources folder (fonts, skin, shaders)
#   WORK_DIR         an empty scratch folder for the instances' folders and logs
#   SECONDS          how long the following is watched (60)
#   ZVR_OSC_MIRROR=1     runs check 1 as well
#   ZVR_OSC_MOVIE=N      runs check 3 for N seconds (not with ZVR_OSC_MIRROR)
#   ZVR_OSC_PICTURE_BOUND  check 3's bound in frames (1); "-": the pictures
#                        only have to go on
#   ZVR_OSC_FILTER       the master's send filter ("filter_out"; empty by default)
#   ZVR_OSC_SYNC=1       runs check 4 (with ZVR_OSC_MOVIE)
#   ZVR_OSC_QUIT=1       runs check 5, last (with ZVR_OSC_MOVIE)
#   ZVR_OSC_BROADCAST    "peer" (the default): each instance's broadcast address
#                        is the other's own; "subnet": 198.18.0.255 for both
# Needs DISPLAY (Xvfb), unshare, ip, nsenter, oscsend, oscdump, xdotool and
# ImageMagick. Exit 0: every check held; 1: a check failed; 77: the lab cannot
# be made here (the reason on stderr).
set -uo pipefail

if [ $# -lt 3 ]; then
  echo "usage: $0 PROGRAM BUILD_RESOURCES WORK_DIR [SECONDS]" >&2
  exit 2
fi

. "$(dirname "$0")/lab-network.sh"

if [ -z "${ZVR_OSC_LAB:-}" ]; then
  missing=$(lab_missing_tool unshare ip nsenter oscsend oscdump xdotool import convert)
  [ -z "$missing" ] || { echo "lab: $missing is missing" >&2; exit 77; }
  [ -n "${DISPLAY:-}" ] || { echo "lab: no DISPLAY" >&2; exit 77; }
  if ! probe=$(lab_can_bridge); then
    echo "lab: cannot make a network namespace with a bridge: $probe" >&2
    exit 77
  fi
  ZVR_OSC_LAB=1 exec unshare -rnm --fork bash "$0" "$@"
fi

program=$1
build_resources=$2
work=$3
follow_seconds=${4:-60}
framerate=25
frame_ms=$((1000 / framerate))
osc_port=7000
master_ip=198.18.0.1
slave_ip=198.18.0.2
lab_ip=198.18.0.254
broadcast_ip=198.18.0.255
master_reply_port=9101
slave_reply_port=9102
slave_target_port=9103
# "subnet": the time signal goes to 198.18.0.255; "peer": each instance's
# broadcast address is the other one's own.
broadcast_mode=${ZVR_OSC_BROADCAST:-peer}
# What the observers add to a live sign's arrival (pipe, shell loop).
observation_slack_ms=10

mkdir -p "$work"
holders=()
pids=()
cleanup() {
  local p
  for p in "${pids[@]}" "${holders[@]}"; do kill "$p" 2>/dev/null; done
  # A program that does not end within 5 s of SIGTERM is killed.
  for _ in $(seq 50); do
    local running=0
    for p in "${pids[@]}" "${holders[@]}"; do [ "$(cut -d" " -f3 "/proc/$p/stat" 2>/dev/null || echo Z)" != Z ] && running=1; done
    [ $running = 0 ] && break
    sleep 0.1
  done
  for p in "${pids[@]}" "${holders[@]}"; do kill -9 "$p" 2>/dev/null; done
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  for who in master slave; do
    echo "---- $who output (last lines)"
    tail -n 20 "$work/$who/output.txt" 2>/dev/null
  done
  exit 1
}

# ---- the lab: a bridge here, one namespace per instance on it
lab_bridge "$lab_ip" "$broadcast_ip" || { echo "lab: no bridge" >&2; exit 77; }
lab_member master "$master_ip" "$broadcast_ip" || { echo "lab: the master's namespace cannot be set up" >&2; exit 77; }
holder_master=$member_holder
lab_member slave "$slave_ip" "$broadcast_ip" || { echo "lab: the slave's namespace cannot be set up" >&2; exit 77; }
holder_slave=$member_holder

# ---- the observers, each line stamped with its arrival (seconds, wall clock)
observe() {  # port file
  { oscdump -L "$1" & echo $! >"$2.pid"; wait; } |
    while IFS= read -r line; do printf '%s %s\n' "$EPOCHREALTIME" "$line"; done >"$2" &
  for _ in $(seq 50); do [ -s "$2.pid" ] && break; sleep 0.02; done
  pids+=("$(cat "$2.pid")")
}
observe "$master_reply_port" "$work/master-replies.txt"
observe "$slave_reply_port" "$work/slave-replies.txt"
observe "$osc_port" "$work/broadcasts.txt"

# ---- the instances
write_folder() {  # name send target_ip target_port reply_port broadcast_ip output_y filter
  local folder="$work/$1"
  lab_instance_folder "$build_resources" "$folder"
  cat >"$folder/resources/config/config.xml" <<EOF
<?xml version="1.0" encoding="UTF-8" standalone="no" ?>
<ZorvanderConfiguration20>
    <Configuration0>
        <performance framerate="$framerate" />
        <windows>
            <out posX="1200" posY="$7" sizeX="640" sizeY="360" rendersizeX="640" rendersizeY="360" />
        </windows>
        <osc receive="1" send="$2" sendingreply="1" dump_received="0">
            <receiving port="$osc_port" address="-1" />
            <sending address="$3" port="$4" filter_out="$8" />
            <sendingreply address="$lab_ip" port="$5" />
            <broadcast address="$6" timesync="1" distribute_io_events="0" force_listen_timesync_regardless_ip="0" />
        </osc>
    </Configuration0>
</ZorvanderConfiguration20>
EOF
}
if [ "$broadcast_mode" = subnet ]; then
  master_broadcast=$broadcast_ip slave_broadcast=$broadcast_ip
else
  master_broadcast=$slave_ip slave_broadcast=$master_ip
fi
# The output windows beside the main windows and apart from each other: a
# read-back of a window shows what lies over it.
write_folder master 1 "$slave_ip" "$osc_port" "$master_reply_port" "$master_broadcast" 50 "${ZVR_OSC_FILTER:-}"
write_folder slave 0 "$lab_ip" "$slave_target_port" "$slave_reply_port" "$slave_broadcast" 500 ""

start_instance() {  # name holder
  local folder="$work/$1"
  (cd "$folder" && exec nsenter -t "$2" -n -- env ZVR_RESOURCES="$folder/resources/" HOME="$folder/home" \
    MESA_SHADER_CACHE_DIR="$folder/mesa" GDK_BACKEND=x11 NO_AT_BRIDGE=1 LP_NUM_THREADS=2 \
    JACK_NO_START_SERVER=1 JACK_DEFAULT_SERVER=zvr-osc-instances-no-server "$program" >"$folder/output.txt" 2>&1) &
  pids+=($!)
  eval "pid_$1=$!"
}
output_window() {  # pid
  # The toolkit shows a small window of that title first and replaces it:
  # the one at the configured size is the output window.
  local w
  # --all: without it xdotool takes a window of either condition, the other
  # instance's output window too.
  for w in $(xdotool search --all --onlyvisible --pid "$1" --name "^Zorvander Output Window$" 2>/dev/null); do
    if xdotool getwindowgeometry "$w" 2>/dev/null | grep -q "Geometry: 640x360"; then
      echo "$w"
      return
    fi
  done
}
# By the clock, not by a count of tries: on a loaded machine each try's
# xdotool calls take long, and the start-up itself may take most of a minute.
window_wait_s=60
wait_output_window() {  # name pid
  local until_s=$((SECONDS + window_wait_s))
  while [ $SECONDS -lt $until_s ]; do
    local w
    w=$(output_window "$2")
    if [ -n "$w" ]; then
      eval "window_$1=$w"
      return 0
    fi
    kill -0 "$2" 2>/dev/null || fail "the $1 ended before its output window showed"
    sleep 0.1
  done
  fail "the $1's output window did not show in $window_wait_s s"
}
# Average colour of the middle of a window, as "r g b" (0-255).
window_colour() {  # window
  timeout 5 import -window "$1" png:- 2>/dev/null | convert png:- -gravity center -crop 20x20+0+0 +repage -resize 1x1\! \
    -depth 8 -format '%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]' info:- 2>/dev/null
}
is_red() { [ "$1" -ge 180 ] && [ "$2" -le 70 ] && [ "$3" -le 70 ]; }
is_dark() { [ "$1" -le 60 ] && [ "$2" -le 60 ] && [ "$3" -le 60 ]; }
# Waits up to 10 s until both output windows pass the test (is_red, is_dark).
both_show() {  # test
  local master_ok=0 slave_ok=0 until_s=$((SECONDS + 10)) r g b
  while [ $SECONDS -lt $until_s ]; do
    read -r r g b <<<"$(window_colour "$window_master")"
    "$1" "${r:-0}" "${g:-0}" "${b:-0}" && master_ok=1
    read -r r g b <<<"$(window_colour "$window_slave")"
    "$1" "${r:-0}" "${g:-0}" "${b:-0}" && slave_ok=1
    [ $master_ok = 1 ] && [ $slave_ok = 1 ] && return 0
    sleep 0.1
  done
  echo "master $master_ok slave $slave_ok"
  return 1
}
to_master() {  # oscsend arguments
  nsenter -t "$holder_master" -n oscsend 127.0.0.1 "$osc_port" "$@" || fail "oscsend to the master failed"
}

start_instance master "$holder_master"
wait_output_window master "$pid_master"
# Later than the master, so that a slave that does not follow shows a frame
# time seconds away from the master's.
sleep 3
start_instance slave "$holder_slave"
wait_output_window slave "$pid_slave"

# ---- 1. a layer change on the master reaches the slave's active track
# (only with ZVR_OSC_MIRROR=1)
if [ "${ZVR_OSC_MIRROR:-0}" = 1 ]; then
  picture="$work/red.png"
  convert -size 640x360 xc:'#ff0000' "$picture" || fail "cannot make the picture"
  read -r r g b <<<"$(window_colour "$window_slave")"
  is_red "${r:-0}" "${g:-0}" "${b:-0}" && fail "the slave shows red before anything was loaded"
  # Into the master's first preload place, then launched onto its active
  # track (an empty layer has no address to load into).
  nsenter -t "$holder_master" -n oscsend 127.0.0.1 "$osc_port" /zvr/preload/1 s "$picture" ||
    fail "oscsend to the master failed"
  # Launched only once the place holds the picture (the master's reply says
  # so): a launch of a place still loading shows nothing.
  until_s=$((SECONDS + 30))
  until grep -q '"/zvr/preload/1" .*"cachecomplete" "'"$picture"'"' "$work/master-replies.txt" 2>/dev/null; do
    [ $SECONDS -lt $until_s ] || fail "the master's preload place did not take the picture within 30 s"
    sleep 0.1
  done
  # A press and a release of its Flipflop button, as a click makes.
  for value in 1 0; do
    nsenter -t "$holder_master" -n oscsend 127.0.0.1 "$osc_port" /zvr/preload/1/flipflop f "$value" ||
      fail "oscsend to the master failed"
    sleep 0.3
  done
  master_red=0 slave_red=0
  until_s=$((SECONDS + 10))
  while [ $SECONDS -lt $until_s ]; do
    read -r r g b <<<"$(window_colour "$window_master")"
    is_red "${r:-0}" "${g:-0}" "${b:-0}" && master_red=1
    read -r r g b <<<"$(window_colour "$window_slave")"
    is_red "${r:-0}" "${g:-0}" "${b:-0}" && slave_red=1
    [ $master_red = 1 ] && [ $slave_red = 1 ] && break
    sleep 0.1
  done
  timeout 5 import -window "$window_master" "$work/master-output.png" 2>/dev/null
  timeout 5 import -window "$window_slave" "$work/slave-output.png" 2>/dev/null
  [ $master_red = 1 ] || fail "the master's output does not show the picture launched from its preload place"
  [ $slave_red = 1 ] || fail "the slave's output does not show the master's launched picture within 10 s"
  echo "mirror: the slave shows the picture loaded on the master"

  # The clip's first effect slot takes Brightness-Contrast (index 2 of the
  # effect list), then its brightness goes to 0: the red turns black. The
  # slave needs the master's new chain before the value means anything.
  clip=/zvr/track/1/layer/1/clip
  to_master "$clip/effect/1/choice" f 2
  sleep 0.5
  to_master "$clip/effect/1/param/1" f 0
  if ! shown=$(both_show is_dark); then
    timeout 5 import -window "$window_master" "$work/master-effect.png" 2>/dev/null
    timeout 5 import -window "$window_slave" "$work/slave-effect.png" 2>/dev/null
    fail "the effect parameter set on the master does not darken both outputs within 10 s ($shown)"
  fi
  # Back to the middle of its travel (unchanged): red again on both.
  to_master "$clip/effect/1/param/1" f 0.5
  shown=$(both_show is_red) || fail "the effect parameter set back on the master does not show on both outputs ($shown)"
  echo "mirror: the slave takes the effect chosen on the master and its parameter"
fi

# ---- 3. a movie launched on the master shows the same frame on the slave
# (only with ZVR_OSC_MOVIE=seconds)
movie_frames=500
here_dir=$(cd "$(dirname "$0")" && pwd)
window_region() {  # window: x,y,w,h on the screen
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1" 2>/dev/null)"
  echo "${X:-0},${Y:-0},${WIDTH:-0},${HEIGHT:-0}"
}
# The frame numbers both output windows show in one screenshot: "master slave"
# (-1 where a window shows no code).
frame_codes() {
  python3 "$here_dir/frame-codes.py" read "$region_master" "$region_slave" 2>/dev/null || echo "-1 -1"
}
# Samples both windows for N seconds into FILE, ten times a second, one line
# "time master slave" each.
sample_codes() {  # seconds file
  python3 "$here_dir/frame-codes.py" sample "$1" 0.1 "$region_master" "$region_slave" >"$2" 2>/dev/null
}
# Reads the samples: the slave's frame less the master's, the shorter way
# round the loop; fails past `bound` frames at the 99th percentile (not with
# "-"), when fewer than 4 in 5 samples read, or when the master's picture
# stood still in more than three in four of them (ten samples a second of a
# movie at 25 frames a second).
judge_codes() {  # file label bound
  awk -v frames="$movie_frames" -v label="$2" -v bound="$3" '
    { n++ }
    $2 >= 0 && $3 >= 0 {
      d = ($3 - $2) % frames; if (d < 0) d += frames; if (d > frames / 2) d -= frames
      if (d < 0) d = -d
      read_ok++; gap[read_ok] = d; if (d > 1) beyond++
      if (last != "" && $2 != last) moved++
      last = $2
    }
    END {
      for (i = 2; i <= read_ok; i++) {
        v = gap[i]
        for (j = i - 1; j >= 1 && gap[j] > v; j--) gap[j + 1] = gap[j]
        gap[j + 1] = v
      }
      p99 = read_ok ? gap[int(0.99 * read_ok + 0.999)] : -1
      printf "pictures (%s): %d of %d samples read, %d beyond a frame, p99 %d frames, worst %d; the master moved %d times\n",
        label, read_ok, n, beyond, p99, read_ok ? gap[read_ok] : -1, moved
      if (read_ok < 0.8 * n || read_ok < 10 || (bound != "-" && p99 > bound) || moved < read_ok / 4) exit 1
    }' "$1"
}
if [ -n "${ZVR_OSC_MOVIE:-}" ]; then
  movie="$work/codes.mp4"
  # At the render's size: it fills the output window.
  python3 "$here_dir/frame-codes.py" movie "$movie" "$movie_frames" "$framerate" 640x360 || fail "cannot make the movie"
  region_master=$(window_region "$window_master")
  region_slave=$(window_region "$window_slave")
  to_master /zvr/preload/1 s "$movie"
  until_s=$((SECONDS + 30))
  until grep -q '"/zvr/preload/1" .*"'"$movie"'"' "$work/master-replies.txt" 2>/dev/null; do
    [ $SECONDS -lt $until_s ] || fail "the master's preload place did not take the movie within 30 s"
    sleep 0.1
  done
  for value in 1 0; do
    to_master /zvr/preload/1/flipflop f "$value"
    sleep 0.3
  done
  until_s=$((SECONDS + 20))
  while :; do
    read -r m s <<<"$(frame_codes)"
    [ "${m:--1}" -ge 0 ] && [ "${s:--1}" -ge 0 ] && break
    if [ $SECONDS -ge $until_s ]; then
      import -window root "$work/movie-launch.png" 2>/dev/null
      fail "the movie's frame codes do not show on both outputs within 20 s (master $m, slave $s)"
    fi
    sleep 0.2
  done
  # The master's clip put elsewhere (a slave whose positions the send
  # filter leaves out hears it by the track snapshot); a slave that opened
  # the movie later catches up within a few seconds.
  to_master /zvr/track/1/layer/1/clip/position f 0.5
  sleep 4
  sample_codes "$ZVR_OSC_MOVIE" "$work/codes.txt"
  judge_codes "$work/codes.txt" "follow" "${ZVR_OSC_PICTURE_BOUND:-1}" || fail "the slave does not show the master's frame (see $work/codes.txt)"
fi

# ---- 4. "/zvr/sync" moves the master's time, and the show goes on
# (only with ZVR_OSC_SYNC=1 and ZVR_OSC_MOVIE)
# The live signs of one side since a moment: "arrival frame_time" lines.
signs_since() {  # file since
  awk -v since="$2" '$1 >= since && $3 == "/zvr/reply" && $5 == "\"livesign\"" { print $1, $6 }' "$1"
}
# Fails unless a live sign came at least once every 1.6 s from since to now,
# and each one's frame time lies within `slack` ms of base + the wall time
# since `since` (base empty: of the sign before it plus the time between).
judge_signs() {  # file since base slack label
  signs_since "$1" "$2" | awk -v since="$2" -v now="$EPOCHREALTIME" -v base="$3" -v slack="$4" -v label="$5" '
    { n++; t[n] = $1; f[n] = $2 }
    END {
      worst_gap = 0; worst_off = 0; prev = since
      for (i = 1; i <= n; i++) {
        if (t[i] - prev > worst_gap) worst_gap = t[i] - prev
        prev = t[i]
        if (base != "") off = f[i] - (base + (t[i] - since) * 1000)
        else if (i > 1) off = (f[i] - f[i - 1]) - (t[i] - t[i - 1]) * 1000
        else off = 0
        if (off < 0) off = -off
        if (off > worst_off) worst_off = off
      }
      if (now - prev > worst_gap) worst_gap = now - prev
      printf "signs (%s): %d live signs, longest wait %.2f s, frame time off by %.0f ms at most\n", label, n, worst_gap, worst_off
      if (n < 2 || worst_gap > 1.6 || worst_off > slack) exit 1
    }'
}
if [ "${ZVR_OSC_SYNC:-0}" = 1 ] && [ -n "${ZVR_OSC_MOVIE:-}" ]; then
  to_master /zvr/sync f 12345.9
  # Signs sent while the message was on its way still carry the old time:
  # judged from a moment after it, whose time is that much later.
  sleep 0.5
  since=$EPOCHREALTIME
  sleep 12
  # Its time runs on from 12345 and stays: not held for 250 frames, not the
  # local clock again after them.
  judge_signs "$work/master-replies.txt" "$since" 12845 1500 "master after /zvr/sync f 12345.9" ||
    fail "the master's time does not run on from the time /zvr/sync set"
  judge_signs "$work/slave-replies.txt" "$(awk -v t="$since" 'BEGIN { printf "%.6f", t + 2 }')" 14845 1500 "slave after the master's /zvr/sync" ||
    fail "the slave does not follow the master's moved time"
  sample_codes 6 "$work/codes-sync.txt"
  judge_codes "$work/codes-sync.txt" "after /zvr/sync" - || fail "the pictures do not go on after /zvr/sync (see $work/codes-sync.txt)"
  # An hour on: the master runs on and the slave follows at once.
  to_master /zvr/sync i 3600000
  sleep 0.5
  since=$EPOCHREALTIME
  sleep 8
  judge_signs "$work/master-replies.txt" "$since" 3600500 1500 "master after /zvr/sync i 3600000" ||
    fail "the master's time does not run on from an hour on"
  judge_signs "$work/slave-replies.txt" "$(awk -v t="$since" 'BEGIN { printf "%.6f", t + 2 }')" 3602500 1500 "slave after the master's hour" ||
    fail "the slave does not follow the master an hour on"
  # Back to a smaller time: the live sign keeps its beat on both.
  to_master /zvr/sync i 2000
  sleep 0.5
  since=$EPOCHREALTIME
  sleep 6
  judge_signs "$work/master-replies.txt" "$since" 2500 1500 "master after a step back" ||
    fail "the master's live sign or time does not go on after a step back"
  judge_signs "$work/slave-replies.txt" "$(awk -v t="$since" 'BEGIN { printf "%.6f", t + 2 }')" 4500 1500 "slave after the master's step back" ||
    fail "the slave's live sign does not go on after the master's time stepped back"
  echo "sync: the time moved, ran on and stayed; live signs and pictures went on"
fi

# ---- 2. the slave's frame clock follows the master's time signal
# Each live sign's frame time less its arrival time (ms) is that instance's
# clock offset as observed.
offsets() {  # file who [since]
  awk -v since="${3:-0}" -v who="$2" '$1 >= since && $3 == "/zvr/reply" && $5 == "\"livesign\"" { print $1, who, $6 }' "$1"
}
# The watch begins once the slave has first heard the master (its offset
# within a second of the master's latest), which on a loaded machine can
# take a while after its window shows; what came before is left out.
until_s=$((SECONDS + 30))
while :; do
  m=$(offsets "$work/master-replies.txt" M | tail -n 1)
  s=$(offsets "$work/slave-replies.txt" S | tail -n 1)
  if [ -n "$m" ] && [ -n "$s" ] && awk -v m="$m" -v s="$s" 'BEGIN {
      split(m, a, " "); split(s, b, " "); d = (b[3] - b[1] * 1000) - (a[3] - a[1] * 1000)
      exit !(d < 1000 && d > -1000) }'; then
    break
  fi
  [ $SECONDS -lt $until_s ] || fail "the slave did not take the master's time within 30 s of its window"
  sleep 0.2
done
sleep 1
since=$EPOCHREALTIME
sleep "$follow_seconds"
kill -0 "$pid_master" 2>/dev/null || fail "the master ended"
kill -0 "$pid_slave" 2>/dev/null || fail "the slave ended"

# The slave follows when its clock offset stays within one frame period of
# the master's. A late observation (a busy machine schedules the observers
# late) only lowers an observed offset, so each side's offset near a slave
# sign is the highest it shows within a window around it. A slave on its own
# clock stays the start-up gap (seconds) away.
{
  offsets "$work/master-replies.txt" M "$since"
  offsets "$work/slave-replies.txt" S "$since"
} | sort -n -k1,1 >"$work/follow.txt"

awk -v frame="$frame_ms" -v seconds="$follow_seconds" -v slack="$observation_slack_ms" -v lost=1000 -v trail=3 -v window=1.5 '
  { offset = $3 - $1 * 1000 }
  $2 == "M" { n_m++; t_m[n_m] = $1; o_m[n_m] = offset; next }
  { n_s++; t_s[n_s] = $1; o_s[n_s] = offset }
  function highest(n, t, o, at,    k, found, h) {
    found = 0
    for (k = 1; k <= n; k++) {
      if (t[k] < at - window || t[k] > at + window) continue
      if (!found || o[k] > h) h = o[k]
      found = 1
    }
    return found ? h : "none"
  }
  END {
    for (i = 1; i <= n_s; i++) {
      m = highest(n_m, t_m, o_m, t_s[i])
      if (m == "none") continue
      d = highest(n_s, t_s, o_s, t_s[i]) - m; if (d < 0) d = -d
      signs++; gap[signs] = d; if (d > worst) worst = d; if (d > frame + slack) late++
    }
    # The median sign keeps within a few frames (one on a quiet machine; a
    # starved slave takes the time signal a frame or two late), and no sign
    # lags by the seconds of a slave on its own clock.
    for (i = 2; i <= signs; i++) {
      v = gap[i]
      for (j = i - 1; j >= 1 && gap[j] > v; j--) gap[j + 1] = gap[j]
      gap[j + 1] = v
    }
    median = signs ? gap[int((signs + 1) / 2)] : 0
    printf "follow: %d live signs of the slave in %d s, median %.1f ms and worst %.1f ms from the master (frame %d ms), %d beyond a frame\n",
      signs, seconds, median, worst, frame, late
    if (signs < seconds - 2 || median > trail * frame + slack || worst > lost) exit 1
  }' "$work/follow.txt" || fail "the slave does not follow the master (see $work/follow.txt)"
if [ "$broadcast_mode" = subnet ]; then
  echo "time signals heard on the subnet broadcast: $(grep -c time_signal "$work/broadcasts.txt")"
fi

# ---- 5. the master ends: the slave runs on alone, then follows it again
# (only with ZVR_OSC_QUIT=1 and ZVR_OSC_MOVIE)
if [ "${ZVR_OSC_QUIT:-0}" = 1 ] && [ -n "${ZVR_OSC_MOVIE:-}" ]; then
  since=$EPOCHREALTIME
  kill -KILL "$pid_master"
  # No stand-still and no jump: every live sign a second of frame time after
  # the one before.
  sample_codes 12 "$work/codes-alone.txt"
  judge_signs "$work/slave-replies.txt" "$since" "" 250 "slave without its master" ||
    fail "the slave stands still or jumps when its master ends"
  awk '$3 >= 0 { if (last != "" && $3 != last) moved++; last = $3; n++ }
       END { printf "pictures (alone): the slave moved %d times in %d samples\n", moved, n; exit !(n >= 10 && moved >= n / 4) }' \
    "$work/codes-alone.txt" || fail "the slave's picture stands still without its master (see $work/codes-alone.txt)"
  # The master again, its time near 0: the slave steps back to it and its
  # live sign keeps its beat.
  since=$EPOCHREALTIME
  start_instance master "$holder_master"
  wait_output_window master "$pid_master"
  until_s=$((SECONDS + 30))
  while :; do
    m=$(signs_since "$work/master-replies.txt" "$since" | tail -n 1)
    s=$(signs_since "$work/slave-replies.txt" "$since" | tail -n 1)
    if [ -n "$m" ] && [ -n "$s" ] && awk -v m="$m" -v s="$s" 'BEGIN {
        split(m, a, " "); split(s, b, " "); d = (b[2] - b[1] * 1000) - (a[2] - a[1] * 1000)
        exit !(d < 200 && d > -200) }'; then
      break
    fi
    [ $SECONDS -lt $until_s ] || fail "the slave does not follow the master started again within 30 s"
    sleep 0.2
  done
  sleep 3
  judge_signs "$work/slave-replies.txt" "$since" "" 100000000 "slave while the master came back" ||
    fail "the slave's live sign pauses when it follows the master's earlier time"
  echo "quit: the slave ran on alone and followed the master again"
fi
exit 0
