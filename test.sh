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

xvfb-run -a -s "-screen 0 1920x1080x24" \
  ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 300 "$@"
