#!/usr/bin/env bash
# Builds the libFuzzer targets (build-fuzz/, clang with AddressSanitizer,
# UndefinedBehaviorSanitizer and leak checking) and runs them.
#   scripts/fuzz.sh [seconds]      every target for that long (default 60), in
#                                  parallel over the cores: first each stored
#                                  input once, then fuzzing from a working copy
#                                  of its corpus (build-fuzz/corpus/<target>/)
#   scripts/fuzz.sh --regression   each target over its stored corpus only,
#                                  every input once (what CI runs)
# Target names after either form run only those (e.g. scripts/fuzz.sh 30 config).
# Targets are the files fuzz/<reader>.cpp; their seeds and the reproducers of
# known faults are in fuzz/corpus/<reader>/. Crashes, leaks and timeouts go to
# build-fuzz/findings/<target>/ (emptied at each start); the exit status is
# non-zero when any target found something.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

mode=fuzz
seconds=60
case "${1:-}" in
  --regression) mode=regression ;;
  '') ;;
  *[!0-9]*)
    echo "usage: $0 [seconds | --regression] [target...]" >&2
    exit 2
    ;;
  *) seconds=$1 ;;
esac
if [ $# -gt 0 ]; then shift; fi

scripts/install-deps.sh

build_dir=build-fuzz
export CCACHE_NOHASHDIR=1
export CCACHE_BASEDIR=$root
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZVR_SANITIZE=fuzzer
fi
cmake --build "$build_dir" --parallel "$(nproc)" --target zvr_fuzz_targets

# Every target, or the ones named after the mode.
targets=()
for source in fuzz/*.cpp; do
  targets+=("$(basename "$source" .cpp)")
done
if [ $# -gt 0 ]; then
  for name in "$@"; do
    if [ ! -f "fuzz/$name.cpp" ]; then
      echo "no fuzz target $name (fuzz/$name.cpp)" >&2
      exit 2
    fi
  done
  targets=("$@")
fi

findings=$root/$build_dir/findings
logs=$root/$build_dir/fuzz-logs
rm -rf "$findings" "$logs"
mkdir -p "$findings" "$logs"

export LC_ALL=C.UTF-8 TZ=UTC GDK_BACKEND=x11 NO_AT_BRIDGE=1
# One rasteriser thread per GL process: the targets run side by side.
export LP_NUM_THREADS=1
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0"
export LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
unset ZVR_RESOURCES  # each target makes its own scratch resources folder
# Common to every run: a finding inside 25 s, at most 1.5 GB per process.
fuzz_options=(-timeout=25 -rss_limit_mb=1536 -print_final_stats=1)

# Whether the target starts the toolkit's GUI (it declares so in its source).
needs_display() { grep -q 't_toolkit::display' "fuzz/$1.cpp"; }

# Runs the command under an X server of its own when the target needs one.
# Each target looks for a free display from its own number up, so that the
# servers starting side by side do not race for the same one. A target that
# could not start its toolkit on the display (status 3) gets a new server,
# up to three times: under load a fresh server has been refused now and then.
with_display() {
  local target=$1
  shift
  if ! needs_display "$target"; then
    "$@"
    return
  fi
  local attempt status
  for attempt in 1 2 3; do
    status=0
    xvfb-run -a -n "$display_base" -s "-screen 0 1280x1024x24" "$@" || status=$?
    if [ "$status" -ne 3 ]; then return "$status"; fi
    sleep 1
  done
  return 3
}

# Each stored input of the target once. All at once first; when that fails,
# one by one, so that every failing input is named and kept as a finding.
replay_stored() {
  local target=$1 binary=$root/$build_dir/bin/fuzz_$1 log=$logs/$1.regression.log
  local inputs=()
  mapfile -t inputs < <(find "fuzz/corpus/$target" -type f | sort)
  if [ ${#inputs[@]} -eq 0 ]; then return 0; fi
  if with_display "$target" "$binary" "${fuzz_options[@]}" "${inputs[@]}" >"$log" 2>&1; then
    echo "$target: ${#inputs[@]} stored inputs pass"
    return 0
  fi
  local failed=0 input
  mkdir -p "$findings/$target"
  for input in "${inputs[@]}"; do
    if ! with_display "$target" "$binary" "${fuzz_options[@]}" "$input" >>"$log.one" 2>&1; then
      cp "$input" "$findings/$target/stored-$(basename "$input")"
      echo "$target: FAILS on stored input $input"
      failed=$((failed + 1))
    fi
  done
  if [ "$failed" -eq 0 ]; then
    # Together they failed, one by one they pass: an input leaves state behind.
    echo "$target: FAILS on its stored inputs run together (see $log)"
    failed=1
  fi
  return 1
}

# libFuzzer over a working copy of the corpus for the given time. A finding
# ends a libFuzzer run (the input is kept); the next run goes on with the
# time left, so a known fault does not hide new ones. Stored inputs that fail
# stay out of the working copy, and so does an input of it that fails later.
fuzz_target() {
  local target=$1 binary=$root/$build_dir/bin/fuzz_$1 log=$logs/$1.log
  local corpus=$root/$build_dir/corpus/$target scratch=$root/$build_dir/fuzz-tmp/$target
  mkdir -p "$corpus" "$findings/$target" "$scratch"
  local input
  for input in "fuzz/corpus/$target"/*; do
    if [ ! -e "$findings/$target/stored-$(basename "$input")" ]; then cp -n "$input" "$corpus"/; fi
  done
  local deadline=$((SECONDS + seconds)) runs=0 left status=0 units=0 started=$SECONDS
  : >"$log"
  while left=$((deadline - SECONDS)) && [ "$left" -gt 0 ] && [ "$runs" -lt 25 ]; do
    runs=$((runs + 1))
    status=0
    TMPDIR=$scratch with_display "$target" "$binary" "${fuzz_options[@]}" -max_total_time="$left" \
      -artifact_prefix="$findings/$target/" "$corpus" >"$log.run" 2>&1 || status=$?
    cat "$log.run" >>"$log"
    local executed unit
    executed=$(grep -E '^stat::number_of_executed_units:' "$log.run" | tail -n 1 | awk '{print $2}')
    units=$((units + ${executed:-0}))
    if [ "$status" -eq 0 ]; then break; fi
    # No finding: it could not start, and would not the next time either.
    if ! grep -qE 'Test unit written to' "$log.run"; then break; fi
    # The unit just written is named by its SHA-1, as the corpus files are.
    unit=$(grep -oE 'Test unit written to .*' "$log.run" | tail -n 1 | grep -oE '[0-9a-f]{40}$' || true)
    if [ -n "$unit" ]; then rm -f "$corpus/$unit"; fi
  done
  rm -f "$log.run"
  rm -rf "$scratch"
  local elapsed=$((SECONDS - started)) found
  found=$(find "$findings/$target" -type f ! -name 'stored-*' | wc -l)
  if [ "$units" -gt 0 ] && [ "$elapsed" -gt 0 ]; then
    echo "$target: $units inputs in ${elapsed}s ($((units / elapsed)) exec/s), $found new findings"
  else
    echo "$target: no fuzzing (exit $status, see $log)"
    found=$((found + 1))
  fi
  [ "$found" -eq 0 ]
}

# One target's whole run; its outcome goes to a status file.
run_one() {
  local target=$1 status=0
  replay_stored "$target" || status=1
  if [ "$mode" = fuzz ]; then fuzz_target "$target" || status=1; fi
  echo "$status" >"$logs/$target.status"
}

# At most one target per core at a time.
index=0
for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do wait -n || true; done
  display_base=$((100 + 20 * index)) run_one "$target" &
  index=$((index + 1))
done
wait
status=0
for target in "${targets[@]}"; do
  if [ "$(cat "$logs/$target.status" 2>/dev/null || echo 1)" != 0 ]; then status=1; fi
done

find "$findings" -mindepth 1 -type d -empty -delete
if [ "$status" -ne 0 ]; then
  echo "Findings (inputs that crash, leak or time out) are in $findings/"
  echo "Logs are in $logs/"
  exit 1
fi
echo "No findings. Logs are in $logs/"
