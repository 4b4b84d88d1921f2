#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless under one Xvfb.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/make-resources.sh
scripts/build.sh

export LC_ALL=C.UTF-8 TZ=UTC GDK_BACKEND=x11 NO_AT_BRIDGE=1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home" TMPDIR="$scratch/tmp" MESA_SHADER_CACHE_DIR="$scratch/mesa"
mkdir -p "$HOME" "$TMPDIR"
unset ZVR_RESOURCES  # each test process makes its own scratch resources folder

# Tests named Real... drive the X server's one pointer and keyboard: they run
# one at a time after the others.
real='(^Real|\.Real)'
xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
  status=0
  ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 300 -E "$0" "${@}" || status=1
  ctest --test-dir build --output-on-failure --timeout 300 -R "$0" "${@}" || status=1
  exit $status' "$real" "$@"
