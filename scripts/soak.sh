#!/usr/bin/env bash
# Master and slaves at scale over time: one master and INSTANCES-1 slaves,
# each a real zorvander in a network namespace of its own on a bridge that
# this script makes, run a scripted show for MINUTES minutes while one slave
# after another is killed and started again.
#
#   scripts/soak.sh [MINUTES] [INSTANCES]      (2 and 4 by default)
#
# The lab lives in a user, network, mount and PID namespace of its own: the
# host's network is not touched, and when the script ends, however it ends
# (even by SIGKILL), every process it started, the namespaces and the bridge
# go with it.
#
#   master    172.31.213.1      the lowest address; sends its time signal and
#                               track updates to the subnet broadcast
#   slaves    172.31.213.2 ...  follow the master's time and tracks
#   lab       172.31.213.254    the bridge; scripts/soak-watch.py there drives
#                               the show, hears every live sign and prints
#                               the figures
#
# Each instance renders at 160x90 with one rasteriser thread. The watch
# prints one line per instance and a summary line, and ends 0 when every
# slave's clock keeps within one frame of the master's at the 99th
# percentile, every killed slave follows again within 2 s of its first frame,
# every instance's memory at the end is within 5 % of its value a minute in
# and no instance stopped drawing; 1 otherwise; 77 when the lab cannot be
# made here. The show's movie shows its frame numbers in its pictures
# (scripts/frame-codes.py): once a second the output windows of the first
# ten instances (in a column at the screen's right) are read from one
# screenshot, and every slave's picture keeps within one frame of the
# master's at the 99th percentile too (what an audience sees, not only the
# clocks; samples where both show the movie). The bounds can be set (ZVR_SOAK_P99_FRAMES, ZVR_SOAK_PICTURE_P99_FRAMES,
# ZVR_SOAK_REJOIN_S, ZVR_SOAK_GROWTH_PERCENT), and so can the time between kills
# (ZVR_SOAK_KILL_EVERY_S, 180 s; a third of a shorter run).
#
# Environment: ZVR_SOAK_PROGRAM (build/bin/zorvander), ZVR_SOAK_RESOURCES
# (build/resources), ZVR_SOAK_WORK (a new folder under /tmp; the instances'
# folders, logs and samples.csv stay there). Needs DISPLAY (an X server such
# as Xvfb), unshare, nsenter, ip, python3, ffmpeg and ImageMagick's import.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/lab-network.sh"
minutes=${1:-2}
instances=${2:-4}
case "$minutes$instances" in *[!0-9.]*) echo "usage: $0 [MINUTES] [INSTANCES]" >&2; exit 2 ;; esac
if [ "$instances" -lt 2 ] || [ "$instances" -gt 200 ]; then
  echo "soak: INSTANCES is 2 to 200" >&2
  exit 2
fi

if [ -z "${ZVR_SOAK_LAB:-}" ]; then
  missing=$(lab_missing_tool unshare setpriv nsenter ip python3 ffmpeg import)
  [ -z "$missing" ] || { echo "soak: $missing is missing" >&2; exit 77; }
  [ -n "${DISPLAY:-}" ] || { echo "soak: no DISPLAY" >&2; exit 77; }
  program=${ZVR_SOAK_PROGRAM:-$here/../build/bin/zorvander}
  resources=${ZVR_SOAK_RESOURCES:-$here/../build/resources}
  [ -x "$program" ] || { echo "soak: no program at $program (build first, or set ZVR_SOAK_PROGRAM)" >&2; exit 77; }
  [ -d "$resources" ] || { echo "soak: no resources at $resources" >&2; exit 77; }
  if ! probe=$(lab_can_bridge); then
    echo "soak: cannot make a network namespace with a bridge: $probe" >&2
    exit 77
  fi
  work=${ZVR_SOAK_WORK:-$(mktemp -d /tmp/zvr-soak.XXXXXX)}
  mkdir -p "$work"
  export ZVR_SOAK_PROGRAM=$(readlink -f "$program") ZVR_SOAK_RESOURCES=$(readlink -f "$resources") ZVR_SOAK_WORK=$work
  echo "soak: $instances instances for $minutes minutes; folders and samples in $work"
  # The lab's first process is killed when unshare dies (--kill-child), and
  # with it every process of its PID namespace; the namespaces and the bridge
  # vanish with their last process. unshare itself dies with this shell
  # (--pdeathsig), whatever kills it, and on TERM, INT or HUP, which unshare
  # would ignore.
  ZVR_SOAK_LAB=1 setpriv --pdeathsig KILL unshare -rnm --pid --fork --kill-child --mount-proc \
    bash "$0" "$minutes" "$instances" &
  lab=$!
  trap 'kill -KILL "$lab" 2>/dev/null; exit 143' TERM
  trap 'kill -KILL "$lab" 2>/dev/null; exit 130' INT
  trap 'kill -KILL "$lab" 2>/dev/null; exit 129' HUP
  wait "$lab"
  exit $?
fi

# ---- inside the lab (PID 1 of its namespace)
work=$ZVR_SOAK_WORK
# An instance that ends by itself leaves its core in its folder, for gdb.
ulimit -c unlimited 2>/dev/null || true
subnet=172.31.213
lab_ip=$subnet.254
broadcast_ip=$subnet.255
osc_port=7000
reply_port=9100
framerate=25
watch_pid=
holders=()
cleanup() {
  trap - EXIT TERM INT
  [ -n "$watch_pid" ] && kill "$watch_pid" 2>/dev/null
  local p
  for p in "${holders[@]}"; do kill "$p" 2>/dev/null; done
  # PID 1 ending takes every other process of the namespace with it.
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

lab_bridge "$lab_ip" "$broadcast_ip" || { echo "soak: no bridge" >&2; exit 77; }

# One folder per instance: its resources (the build's, but its own
# settings), its home and its output.
write_folder() {  # name address is_master window_x window_y output_x output_y
  local folder="$work/$1" send=0 target=$lab_ip listen=
  if [ "$3" = 1 ]; then
    send=1
    target=$broadcast_ip
    # The master listens on its own address only: it hears no broadcast,
    # so neither its own time signal nor its own track updates come back.
    listen=$2
  fi
  rm -rf "$folder"
  lab_instance_folder "$ZVR_SOAK_RESOURCES" "$folder"
  cat >"$folder/resources/config/config.xml" <<EOF
<?xml version="1.0" encoding="UTF-8" standalone="no" ?>
<ZorvanderConfiguration20>
    <Configuration0>
        <performance framerate="$framerate" />
        <windows>
            <main rememberorspecify="1" posX="$4" posY="$5" sizeX="400" sizeY="300" />
            <out posX="$6" posY="$7" sizeX="160" sizeY="90" rendersizeX="160" rendersizeY="90" />
            <misc showsplash="0" />
        </windows>
        <osc receive="1" send="$send" sendingreply="1" dump_received="0">
            <receiving port="$osc_port" address="-1" />
            <sending address="$target" port="$osc_port" filter_out="" />
            <sendingreply address="$lab_ip" port="$reply_port" />
            <broadcast address="$broadcast_ip" timesync="1" distribute_io_events="0" force_listen_timesync_regardless_ip="0" />
        </osc>
        <network listen_address="$listen" />
    </Configuration0>
</ZorvanderConfiguration20>
EOF
}

# The show's media: two pictures and a movie that loops.
media=$work/media
mkdir -p "$media"
ffmpeg -nostdin -v error -y -f lavfi -i color=c=red:s=160x90 -frames:v 1 "$media/red.png" &&
  ffmpeg -nostdin -v error -y -f lavfi -i color=c=blue:s=160x90 -frames:v 1 "$media/blue.png" &&
  python3 "$here/frame-codes.py" movie "$media/loop.mp4" 500 "$framerate" 160x90 ||
  { echo "soak: ffmpeg cannot make the show's media" >&2; exit 77; }

list=$work/instances.txt
: >"$list"
for i in $(seq 1 "$instances"); do
  address=$subnet.$i
  lab_member "$i" "$address" "$broadcast_ip" || { echo "soak: instance $i's namespace cannot be set up" >&2; exit 77; }
  name=slave$i
  [ "$i" = 1 ] && name=master
  # Spread over the screen; a window under another still draws. The output
  # windows of the first ten stand in a column of their own at the right,
  # where nothing covers them: their pictures are read from the screen.
  out_x=1750 out_y=$(((i - 1) * 100 + 10))
  [ "$i" -gt 10 ] && out_x=$(((i - 1) % 4 * 420 + 10)) out_y=$(((i - 1) / 4 % 4 * 260 + 10))
  write_folder "$name" "$address" "$([ "$i" = 1 ] && echo 1 || echo 0)" $(((i - 1) % 4 * 420)) $(((i - 1) / 4 % 4 * 260)) "$out_x" "$out_y"
  region=-
  [ "$i" -le 10 ] && region="$out_x,$out_y,160,90"
  echo "$name $address $member_holder $work/$name $region" >>"$list"
done

python3 "$here/soak-watch.py" --minutes "$minutes" --instances "$list" --program "$ZVR_SOAK_PROGRAM" \
  --lab "$lab_ip" --reply-port "$reply_port" --osc-port "$osc_port" --framerate "$framerate" \
  --media "$media" --work "$work" &
watch_pid=$!
wait "$watch_pid"
status=$?
watch_pid=
exit $status
