#!/usr/bin/env bash
# Builds everything and runs all tests. Tests that need a display (label
# "gl") run under Xvfb with Mesa's software renderer when there is none.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KVO_BUILD_DIR:-$root/build}
jobs=${KVO_JOBS:-$(nproc)}

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs"

export LIBGL_ALWAYS_SOFTWARE=1
# Xvfb is provided below: a GL suite without a context is a failure here.
export KVO_REQUIRE_GL=1
cd "$build"
if [[ -n "${DISPLAY:-}" ]]; then
  exec ctest --output-on-failure --no-label-summary -j "$jobs" --timeout 600
else
  exec xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --output-on-failure --no-label-summary -j "$jobs" --timeout 600
fi
