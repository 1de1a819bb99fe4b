# Sourced by run-demo.sh in each run under Xvfb: starts the program, finds
# its window, waits for the first picture, sends keys, takes screenshots
# and ends the program with two Esc presses.

# Nobody answers a box on this screen: the run is scripted. Its questions
# take their answers from this file, the safe answer (no, or cancel) where it
# gives none, and no box waits on screen.
export KVO_ANSWERS=${KVO_ANSWERS:-$PWD/demo-answers.txt}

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

# demo_editor_window SHOT: in an editing run the editor view has a window
# of its own beside the main one, the newest: sets win to it, raises it
# and waits until it shows a picture.
demo_editor_window() {
  for _ in $(seq 1 120); do
    [[ $(xdotool search --onlyvisible --name "." 2>/dev/null | wc -l) -ge 2 ]] && break
    sleep 0.5
  done
  win=$(xdotool search --onlyvisible --name "." 2>/dev/null | sort -n | tail -n 1)
  if [[ -n "$win" ]]; then
    xdotool windowraise "$win" 2>/dev/null || true
    demo_wait_picture "$win" "$1"
  fi
}

# demo_start_editor SIM LOG SHOT: starts an editing run of SIM (its run
# mode from the parameter file, switched on the command line) with its
# frame log in LOG, where the editors' keys are waited on by frames drawn;
# finds the editor's window (win) and its geometry (WIDTH, HEIGHT, X, Y).
demo_start_editor() {
  export KVO_TEST_VIEW_LOG=$PWD/$2
  demo_editor_sim=$1
  demo_run_editor() { exec "$demo_editor_sim" 1; }
  # The editor's window covers the main one, whose picture stays black:
  # the wait for a picture is the editor's.
  DEMO_WAIT_SHOTS=1 demo_start demo_run_editor "$3"
  demo_editor_window "$3"
  if [[ -n "$win" ]]; then eval "$(xdotool getwindowgeometry --shell "$win")"; fi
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
# demo_frame: the number of the last frame the program drew, from its
# frame log ("<log>.frame" of $KVO_TEST_VIEW_LOG, exported before
# demo_start); 0 while there is none.
demo_frame() {
  local f=
  [[ -n "${KVO_TEST_VIEW_LOG:-}" ]] && f=$(cat "$KVO_TEST_VIEW_LOG.frame" 2>/dev/null)
  if [[ $f =~ ^[0-9]+$ ]]; then echo "$f"; else echo 0; fi
}
# demo_frames N: waits (while the program runs, four minutes at most) until
# it has drawn N frames more than when called. Without a frame log it
# returns at once.
demo_frames() {
  [[ -n "${KVO_TEST_VIEW_LOG:-}" ]] || return 0
  local from
  from=$(demo_frame)
  for _ in $(seq 1 2400); do
    kill -0 "$pid" 2>/dev/null || return 0
    (( $(demo_frame) >= from + $1 )) && return 0
    sleep 0.1
  done
}
# demo_hold_frames KEY SECONDS: holds a key down for SECONDS and for two
# frames at least, then lets go and waits for two frames more. Views that
# move while a key is held move by the time between their frames, and only
# in a frame: the time sets how far, the frames that the move was made and
# that the next picture shows where it came to rest.
demo_hold_frames() {
  [[ -n "$win" ]] || return 0
  local from
  from=$(demo_frame)
  demo_down "$1"
  sleep "$2"
  for _ in $(seq 1 2400); do
    kill -0 "$pid" 2>/dev/null || break
    [[ -z "${KVO_TEST_VIEW_LOG:-}" ]] || (( $(demo_frame) >= from + 2 )) && break
    sleep 0.1
  done
  demo_up "$1"
  demo_frames 2
}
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
