# Sourced by run-demo.sh in each run under Xvfb: starts the program, finds
# its window, waits for the first picture, sends keys, takes screenshots
# and ends the program with two Esc presses.

# demo_start SIM SHOT: starts SIM (output to simulator.out) and sets pid and
# win. The world is built in the first frames behind a black backdrop; with
# software GL that takes a while, so it waits until SHOT shows something.
demo_start() {
  "$1" > simulator.out 2>&1 &
  pid=$!
  win=
  for _ in $(seq 1 240); do
    win=$(xdotool search --onlyvisible --name "." 2>/dev/null | head -n 1) && [[ -n "$win" ]] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.5
  done
  for _ in $(seq 1 120); do
    kill -0 "$pid" 2>/dev/null || break
    import -window "${win:-root}" "$2" 2>/dev/null || true
    mean=$(convert "$2" -format "%[fx:mean]" info: 2>/dev/null || echo 0)
    awk -v m="$mean" "BEGIN { exit !(m > 0.02) }" && break
    sleep 2
  done
}

demo_key() { if [[ -n "$win" ]]; then xdotool windowfocus --sync "$win" key "$@" 2>/dev/null || true; fi; }
demo_type() { if [[ -n "$win" ]]; then xdotool windowfocus --sync "$win" type --delay 150 "$1" 2>/dev/null || true; fi; }
demo_shot() { import -window "${win:-root}" "$1" || true; }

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
