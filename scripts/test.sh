#!/usr/bin/env bash
# Builds everything and runs all tests. Tests that need a display (label
# "gl") run under Xvfb with Mesa's software renderer when there is none.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Absolute: the scripts change folders.
build=$(realpath -m "${KVO_BUILD_DIR:-$root/build}")
jobs=${KVO_JOBS:-$(nproc)}

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs"

export LIBGL_ALWAYS_SOFTWARE=1
# Xvfb is provided below: a GL suite without a context is a failure here.
export KVO_REQUIRE_GL=1
# The tests share the processors with each other and with whatever else
# runs: every wait of the programs on each other (a cluster's join, its
# frames, a terrain file) and every limit of the tests' waits on them
# allows this many times as long (kvo::timeScale()). A setting of the
# caller's own is kept.
export KVO_TIME_SCALE=${KVO_TIME_SCALE:-3}
timeout=$(awk -v s="$KVO_TIME_SCALE" 'BEGIN { t = 600; if (s + 0 > 0) t = int(600 * s + 0.999); print t }')
cd "$build"
if [[ -n "${DISPLAY:-}" ]]; then
  exec ctest --output-on-failure --no-label-summary -j "$jobs" --timeout "$timeout"
else
  # -noreset: Xvfb otherwise resets when its last client leaves, and a
  # test that opens the display during the reset is refused.
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
    ctest --output-on-failure --no-label-summary -j "$jobs" --timeout "$timeout"
fi
