# Sourced by run-demo.sh in each run under Xvfb: starts the program, finds
# its window, waits for the first picture, sends keys, takes screenshots
# and ends the program with two Esc presses.

# demo_start SIM SHOT: starts SIM (output to simulator.out) and sets pid and
# win. The world is built in the first frames behind a black backdrop; with
# software GL that takes a while, so it waits until SHOT shows something.
# With several screens (a cluster) the program's window is looked for on
# screen $DEMO_SCREEN (default: any).
demo_start() {
  "$1" > simulator.out 2>&1 &
  pid=$!
  win=
  local screen=()
  [[ -n "${DEMO_SCREEN:-}" ]] && screen=(--screen "$DEMO_SCREEN")
  for _ in $(seq 1 240); do
    win=$(xdotool search "${screen[@]}" --onlyvisible --name "." 2>/dev/null | head -n 1) && [[ -n "$win" ]] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.5
  done
  demo_wait_picture "$win" "$2" "${DEMO_SCREEN:-}"
}

# demo_wait_picture WIN SHOT [SCREEN]: waits (while the program runs) until
# the window shows more than black.
demo_wait_picture() {
  for _ in $(seq 1 "${DEMO_WAIT_SHOTS:-120}"); do
    kill -0 "$pid" 2>/dev/null || break
    demo_shot_of "$1" "$2" "${3:-}" 2>/dev/null || true
    mean=$(convert "$2" -format "%[fx:mean]" info: 2>/dev/null || echo 0)
    awk -v m="$mean" "BEGIN { exit !(m > 0.02) }" && break
    sleep 2
  done
}

# demo_window SCREEN: the first visible window on that screen.
demo_window() { xdotool search --screen "$1" --onlyvisible --name "." 2>/dev/null | head -n 1; }

# demo_shot_of WIN SHOT [SCREEN]: a screenshot of a window (of another
# screen of the display when SCREEN is given).
demo_shot_of() {
  if [[ -n "${3:-}" ]]; then
    import -display "${DISPLAY%.*}.$3" -window "${1:-root}" "$2"
  else
    import -window "${1:-root}" "$2"
  fi
}

demo_key() { if [[ -n "$win" ]]; then xdotool windowfocus --sync "$win" key "$@" 2>/dev/null || true; fi; }
demo_type() { if [[ -n "$win" ]]; then xdotool windowfocus --sync "$win" type --delay 150 "$1" 2>/dev/null || true; fi; }
# demo_hold KEY SECONDS: holds a key down a while (the starter).
demo_hold() {
  if [[ -n "$win" ]]; then
    xdotool windowfocus --sync "$win" keydown "$1" 2>/dev/null || true
    sleep "$2"
    xdotool windowfocus --sync "$win" keyup "$1" 2>/dev/null || true
  fi
}
demo_down() { if [[ -n "$win" ]]; then xdotool windowfocus --sync "$win" keydown "$1" 2>/dev/null || true; fi; }
demo_up() { if [[ -n "$win" ]]; then xdotool windowfocus --sync "$win" keyup "$1" 2>/dev/null || true; fi; }
demo_shot() { demo_shot_of "$win" "$1" "${DEMO_SCREEN:-}" || true; }

# demo_end NAME: two Esc presses, then waits for the program's own end (or
# stops it); returns its exit code.
demo_end() {
  if [[ -n "$win" ]]; then
    demo_key Escape
    sleep 0.3
    demo_key Escape
  fi
  for _ in $(seq 1 240); do kill -0 "$pid" 2>/dev/null || break; sleep 0.5; done
  if kill -0 "$pid" 2>/dev/null; then
    echo "run-demo: $1 did not end after Esc Esc; stopping it" >&2
    kill "$pid"
  fi
  wait "$pid"
}
