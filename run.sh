#!/usr/bin/env bash
# Installs what is missing, builds and starts the program.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/make-resources.sh
scripts/build.sh
if [ ! -x build/bin/zorvander ]; then
  echo "Built the libraries; the program zorvander is not part of this build yet."
  exit 0
fi
if [ -z "${DISPLAY:-}" ]; then
  echo "No display: run it under a virtual one, e.g.  xvfb-run -a -s '-screen 0 1920x1080x24' build/bin/zorvander" >&2
  exit 1
fi
export GDK_BACKEND=x11
exec build/bin/zorvander "$@"
