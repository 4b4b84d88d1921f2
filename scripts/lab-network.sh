# The lab that scripts running several instances of the program share: a
# bridge in a network namespace of the script's own and one namespace per
# instance on it, each instance with a resources folder of its own. Sourced
# (bash); the functions report by their status and leave exiting to the
# caller.

# The first of the tools that is not on PATH; nothing when all are.
lab_missing_tool() {  # tool...
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || { echo "$tool"; return; }
  done
}

# Status 0 when a user and network namespace with a bridge can be made here;
# else 1, with the reason on stdout.
lab_can_bridge() {
  local why
  why=$(unshare -rnm --fork sh -c 'ip link add zvrprobe0 type bridge' 2>&1) && return 0
  echo "$why"
  return 1
}

# Inside the lab's namespace: loopback up and the bridge br0 at address/24.
lab_bridge() {  # address broadcast
  ip link set lo up &&
    ip link add br0 type bridge &&
    ip addr add "$1/24" broadcast "$2" dev br0 &&
    ip link set br0 up
}

# A member on br0: a network namespace held by a process of its own (a
# namespace lives as long as the process that holds it), whose id is added to
# the caller's array `holders` and left in `member_holder`; the veth link
# v<name> on the bridge, its peer eth0 in the member at address/24.
lab_member() {  # name address broadcast
  unshare -n sleep infinity &
  local holder=$!
  holders+=("$holder")
  # The holder must have entered its namespace before a link is moved there.
  for _ in $(seq 100); do
    [ "$(readlink /proc/$holder/ns/net)" != "$(readlink /proc/$$/ns/net)" ] && break
    sleep 0.02
  done
  ip link add "v$1" type veth peer name "p$1" || return 1
  ip link set "p$1" netns "$holder" || return 1
  ip link set "v$1" master br0 && ip link set "v$1" up || return 1
  nsenter -t "$holder" -n sh -c "ip link set lo up && ip link set p$1 name eth0 && ip link set eth0 up &&
    ip addr add $2/24 broadcast $3 dev eth0" || return 1
  member_holder=$holder
}

# An instance's folder: its home, and its resources with a link to each
# entry of the build's resources but config, and an empty config folder for
# the instance's own settings.
lab_instance_folder() {  # build_resources folder
  mkdir -p "$2/home" "$2/resources/config" || return 1
  local entry
  for entry in "$1"/*; do
    [ "$(basename "$entry")" = config ] && continue
    ln -s "$(readlink -f "$entry")" "$2/resources/$(basename "$entry")" || return 1
  done
}
