#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless under one Xvfb.
#   ./test.sh              the suite (build/)
#   ./test.sh --sanitize   the suite with AddressSanitizer, UndefinedBehaviorSanitizer
#                          and leak checking (build-asan/)
#   ./test.sh --tsan       the tests of threaded code with ThreadSanitizer (build-tsan/)
# Further arguments go to ctest (e.g. -R Name).
set -euo pipefail
cd "$(dirname "$0")"

mode=plain
case "${1:-}" in
  --sanitize) mode=address; shift ;;
  --tsan) mode=thread; shift ;;
esac

scripts/install-deps.sh
# No library may include or link one above it in the written order.
python3 scripts/check-layers.py --self-test && python3 scripts/check-layers.py
scripts/make-resources.sh

supp=$PWD/tests/sanitizers
case "$mode" in
  plain) export ZVR_BUILD_DIR=${ZVR_BUILD_DIR:-build} ;;
  address)
    # clang: GCC's optimiser drops some float-to-integer overflow checks.
    export ZVR_BUILD_DIR=build-asan ZVR_SANITIZE=address CC=clang CXX=clang++
    # allocator_may_return_null: some tests ask for impossible sizes on purpose
    # and expect the failure the program handles, not the sanitizer's abort.
    # intercept_tls_get_addr=0: this clang's leak checker, following the
    # dynamic TLS of GL clients sharing one X server, crashed in its own
    # tracer at exit ("Tracer caught signal 11") in about one run of 15.
    export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1:abort_on_error=0:detect_stack_use_after_return=0:strict_string_checks=0:intercept_tls_get_addr=0"
    export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    ;;
  thread)
    export ZVR_BUILD_DIR=build-tsan ZVR_SANITIZE=thread
    export TSAN_OPTIONS="suppressions=$supp/tsan.supp:halt_on_error=1:second_deadlock_stack=1"
    ;;
esac
scripts/build.sh

export LC_ALL=C.UTF-8 TZ=UTC GDK_BACKEND=x11 NO_AT_BRIDGE=1
# One rasteriser thread per GL process: many run side by side.
export LP_NUM_THREADS=${LP_NUM_THREADS:-1}
if [ "$mode" != plain ]; then export LP_NUM_THREADS=0; fi  # no rasteriser threads: less for the sanitizers to stop and watch
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home" TMPDIR="$scratch/tmp" MESA_SHADER_CACHE_DIR="$scratch/mesa"
mkdir -p "$HOME" "$TMPDIR"
unset ZVR_RESOURCES  # each test process makes its own scratch resources folder

# Tests named Real... drive the X server's one pointer and keyboard: they run
# one at a time after the others. Under ThreadSanitizer only the tests of
# threaded code run (their names are listed in tests/sanitizers/tsan-tests).
real='(^|[./])Real'
only=''
if [ "$mode" = thread ]; then
  only=$(grep -v '^#' tests/sanitizers/tsan-tests | grep . | paste -sd'|')
fi
timeout=300
# A test that fails in the plain suite runs once more: a GL suite of two
# thousand window-drawing processes on one X server meets a starved moment
# now and then. Each test that needed the second run is listed at the end,
# so none goes unseen; ZVR_NO_RETRY=1 gives it no second run.
repeat=(--repeat until-pass:2)
if [ -n "${ZVR_NO_RETRY:-}" ]; then repeat=(); fi
if [ "$mode" != plain ]; then
  timeout=900
  # LeakSanitizer's thread-stopping tracer of this toolchain crashes now and
  # then at exit ("Tracer caught signal 11") after a test passed, more often
  # on a loaded machine (twice in a row has been seen, at the same place): a
  # failed test runs up to four more times.
  repeat=(--repeat until-pass:5)
fi
log="$scratch/ctest.log"
status=0
xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
  set -o pipefail
  real=$1 only=$2 timeout=$3 repeat=$4 log=$5; shift 5
  status=0
  # While tests run side by side, every window is drawn off-screen of its
  # own: a test that reads its window back gets its picture even under
  # another test'"'"'s window. The one-at-a-time tests run without it, as a
  # desktop without a compositor does.
  "$ZVR_BUILD_DIR/bin/zvr_composite_redirect" > "$log.redirect" &
  redirect=$!
  trap "kill $redirect 2>/dev/null" EXIT
  for _ in $(seq 50); do grep -q redirected "$log.redirect" 2>/dev/null && break; sleep 0.1; done
  grep -q redirected "$log.redirect" || { echo "test.sh: the windows could not be redirected" >&2; exit 1; }
  if [ -n "$only" ]; then
    ctest --test-dir "$ZVR_BUILD_DIR" --output-on-failure --parallel "$(nproc)" --timeout "$timeout" $repeat \
      -R "$only" -E "$real" "$@" | tee -a "$log" || status=1
  else
    ctest --test-dir "$ZVR_BUILD_DIR" --output-on-failure --parallel "$(nproc)" --timeout "$timeout" $repeat \
      -E "$real" "$@" | tee -a "$log" || status=1
    kill $redirect 2>/dev/null; wait $redirect 2>/dev/null
    ctest --test-dir "$ZVR_BUILD_DIR" --output-on-failure --timeout "$timeout" $repeat -R "$real" "$@" | tee -a "$log" || status=1
  fi
  exit $status' _ "$real" "$only" "$timeout" "${repeat[*]}" "$log" "$@" || status=1
# Tests that failed a run, whether or not a second one passed.
failed_once=$(grep -E '^ *[0-9]+/[0-9]+ Test +#[0-9]+: ' "$log" | grep -vE ' Passed +[0-9.]+ sec|\*\*\*(Skipped|Not Run)' |
  sed -E 's/.*Test +#[0-9]+: ([^ ]+) .*/\1/' | sort -u || true)
if [ -n "$failed_once" ]; then
  echo "Tests that failed a run (a second run decides):"
  printf '  %s\n' $failed_once
fi
exit $status
