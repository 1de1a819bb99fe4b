#!/usr/bin/env bash
# Installs what is missing, builds, generates the demo installation into
# build/demo/ and runs the simulator (city edition) on it: in a window where
# there is a display, otherwise under Xvfb, where the run is ended with two
# Esc presses after its screenshots: the free view beside the user car that
# the run starts in, the cabin view the key 2 switches to (and again half a
# minute later, with the traffic at the crossing ahead), the chase view
# the key x switches to, and the trackball view that the code "qbzt" and
# the key 3 switch to (it starts where the chase view stood).
#
#   scripts/run-demo.sh [exam|island|cluster|edit|signs] [rain] [cabin] [stops] [--night]
#
# exam runs the exam-ground edition perak_1 on the demo's exam ground
# instead (screenshot: the exam ground beside the training car).
# island runs the island edition pelgan01 with the helicopter flown by the
# user: 2 puts the user in the cockpit, / starts the engine, and once the
# rotors are up to speed 35 presses of a raise the collective past the
# hover; screenshots: the cockpit and the outside view behind the tail
# (Tab four times) with the helicopter above its pad.
# rain runs it in summer rain on a wet road: the cabin screenshot shows the
# drops on the windscreen.
# cabin drives the user car from the USB trainer cabin: the calibration
# program's marker selects its driver, and the device stand-in, installed
# under the device program's name, starts the engine and drives off; the
# first screenshot then waits until the car is away from its start.
# stops runs the town twice from the cabin of a car parked on the avenue:
# once at the kerb just past the bus stop, turned to face it (where it
# stands in no bus's way to the stop), once past the middle crossing by the
# tram stop,
# each time keeping the cabin view in which a bus (a tram) stands longest
# in sight (screenshot-bus-stop.png, screenshot-tram-stop.png).
# cluster runs the town on a cluster on this computer's loopback: the
# primary master on the front screen starts a left and a right slave
# (screen angles -45 and 45) and the instrument panel, each in its own
# folder under D:\PEMO; under Xvfb each has a screen of its own. The master
# is put in the cabin, starts the engine and drives off; screenshots of
# every screen (screenshot-cluster-master.png, -left, -right, -panel), then
# of the three views in the chase view (screenshot-cluster-chase-*.png).
# edit opens the town in the plan editor (run mode 3, preset in the
# parameter file of a copy of the installation, build/demo-edit, and
# started as `_kvo01con 1`), draws a street north of the town joined to it
# at both ends, puts the car's start beside it, prepares it with F12, lines
# it with houses (F10 inside a zone dragged round it) and plants their
# trees and roadside objects (F8), saves with F11 and F9
# (screenshot-edit.png the plan, screenshot-edit-town.png the town rebuilt),
# switches to the sign editor with '2', moves its view east and north with
# the arrow keys and zooms it with Page Up and Page Down
# (screenshot-sign-editor.png) and ends it with Esc Esc; then it presets run mode 1 in that copy and
# drives there, from the new street (screenshot-edit-drive.png). The
# installation itself stays as generated.
# signs places a sign in another copy (build/demo-signs): in the editor
# view '2' (the sign editor), 'g' (300 m each way about the town's
# middle), F3, F3, a click at the sign's place on the avenue's kerb ahead
# of the user car's start and one across the avenue, F5 (the sign-choice
# dialog, answered from a script folder: a stop sign), Return (stored on
# its post; screenshot-sign-editor-placed.png), then '1' (the plan
# editor) with F12, F11 and F9 to save; a driving run from the start then
# shows the sign ahead (screenshot-sign-placed.png).
# --night runs the town (or the exam ground) at night with its street lamps lit.
set -euo pipefail
night=0
exam=0
island=0
rain=0
cabin=0
stops=0
cluster=0
edit=0
signs=0
for arg in "$@"; do
  case $arg in
    --night) night=1 ;;
    exam) exam=1 ;;
    island) island=1 ;;
    rain) rain=1 ;;
    cabin) cabin=1 ;;
    stops) stops=1 ;;
    cluster) cluster=1 ;;
    edit) edit=1 ;;
    signs) signs=1 ;;
    *) echo "usage: $0 [exam|island|cluster|edit|signs] [rain] [cabin] [stops] [--night]" >&2; exit 2 ;;
  esac
done
root=$(cd "$(dirname "$0")/.." && pwd)
# Absolute: the scripts change folders.
build=$(realpath -m "${KVO_BUILD_DIR:-$root/build}")
demo=$build/demo

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "${KVO_JOBS:-$(nproc)}"

rm -rf "$demo"
"$build/bin/kvo_make_demo" "$demo"
if [[ $night == 1 ]]; then
  # What the instructor's time-of-day and lamp choices leave for a night run.
  printf '1\n' > "$demo/tkrmode4.out"
  printf '1\n' > "$demo/_fonari.txt"
fi
if [[ $rain == 1 ]]; then
  # What the instructor's weather choice leaves for summer rain: rain, wet road.
  printf '1\n1\n' > "$demo/tkrmode3.out"
fi

if [[ $cabin == 1 ]]; then
  : > "$demo/CalibUSB.exe"
  cp "$build/bin/kvo_cabinstandin" "$demo/vuvezaVazezo2.exe"
  # Records counted from the driver's first frame: ignition, starter,
  # clutch down, first gear; then by the clock, as a software-drawn run's
  # frame rate varies: away with the clutch let up and gas, the wheel a
  # touch right to hold the kerb lane, and a stop in the lane.
  cat > "$demo/cabinstandin.txt" <<'SCRIPT'
frame 2 ignition=1 belt=1
frame 5 starter=1
frame 8 starter=0
frame 10 clutch=644
frame 12 gear=1
clock 14
at 0 clutch=450 gas=300 wheel=500
at 0.5 clutch=250 gas=200
at 1 clutch=33 gas=220
at 4.5 gas=0 clutch=644 brake=400
SCRIPT
fi

sim=$build/bin/_kvo01con
if [[ $exam == 1 ]]; then
  sim=$build/bin/perak_1
  # The instructor's choice: the exam ground with all five exercises.
  printf '1\n11111\n' > "$demo/tkrmode1.out"
fi
if [[ $island == 1 ]]; then
  sim=$build/bin/pelgan01
fi
if [[ ! -x "$sim" ]]; then
  echo "run-demo: the demo installation is ready in $demo"
  echo "run-demo: the simulator program is not part of this build yet; nothing to run"
  exit 0
fi

# edit_copy DIR: a copy of the installation to edit, made the working
# folder: large files are hard links (the programs replace files whole),
# the rest copies that a run may change in place.
edit_copy() {
  rm -rf "$1"
  cp -al "$demo" "$1"
  find "$1" -type f -size -1024k -exec sh -c 'for f; do cp -p "$f" "$f.copy" && mv "$f.copy" "$f"; done' sh {} +
  export KVO_HOME=$1
  cd "$1"
}

# edit_drive SHOT: run mode 1 in the edited copy, the cabin view from the
# car's start, a screenshot; answers the run's exit code.
edit_drive() {
  "$build/bin/kvo_run_mode" 1
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash -c '
    source "$1"
    sim=$2 shot=$3
    drive_sim() { exec "$sim" 1; }
    demo_start drive_sim "$shot"
    demo_key comma; sleep 1; demo_key 2
    sleep 4
    demo_shot "$shot"
    demo_end "the simulator"
  ' bash "$root/scripts/demo-session.sh" "$sim" "$1"
}

if [[ $edit == 1 ]]; then
  editDir=$build/demo-edit
  edit_copy "$editDir"
  "$build/bin/kvo_run_mode" 3
  if [[ -n "${DISPLAY:-}" ]]; then
    "$sim" 1 || true
    "$build/bin/kvo_run_mode" 1
    exec "$sim" 1
  fi
  # The plan editor's questions: at the first F10 (houses in a zone only?)
  # yes, at F11 (keep the town's dead end?) yes.
  printf '108 1\n0 1\n' > demo-answers.txt
  shotEdit=$demo/screenshot-edit.png
  shotDrive=$demo/screenshot-edit-drive.png
  shotTown=$demo/screenshot-edit-town.png
  shotSign=$demo/screenshot-sign-editor.png
  export LIBGL_ALWAYS_SOFTWARE=1
  status=0
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash -c '
    source "$1"
    sim=$2 shotEdit=$3 shotTown=$4 shotSign=$5
    demo_start_editor "$sim" edit-views.txt "$shotEdit"
    if [[ -n "$win" ]]; then
      # A plan point to window pixels: first guessed from the scene size
      # (700 x 500 each way; the home view spans 525 x the aspect across half
      # the width), then taken from the drawing log of the first street.
      r=$(awk -v w="$WIDTH" -v h="$HEIGHT" "BEGIN { print 525 * w / h }")
      sx=$(awk -v r="$r" -v w="$WIDTH" "BEGIN { print 2 * r / w }"); ox=$(awk -v r="$r" "BEGIN { print -r }")
      sy=$(awk -v r="$r" -v h="$HEIGHT" "BEGIN { print -1.5 * r / h }"); oy=$(awk -v r="$r" "BEGIN { print 0.75 * r }")
      px() { awk -v x="$1" -v s="$sx" -v o="$ox" "BEGIN { printf \"%d\", (x - o) / s + 0.5 }"; }
      py() { awk -v y="$1" -v s="$sy" -v o="$oy" "BEGIN { printf \"%d\", (y - o) / s + 0.5 }"; }
      click() { xdotool mousemove --window "$win" "$1" "$2" click "${3:-1}" 2>/dev/null || true; sleep 0.4; }
      # F5: street drawing. A street along the north rim (the tool bars
      # stand at the sides and the bottom), ended by a right click. A key
      # sent while the window is still new may not reach the editor: one that
      # does nothing goes first, and without a logged street the drawing mode
      # is switched again.
      demo_key comma
      sleep 1
      ax=$(px -300); ay=$(py 460); bx=$(px 300); by=$(py 460)
      for _ in 1 2 3 4; do
        demo_key F5
        click "$ax" "$ay"; click "$bx" "$by"; click "$bx" "$by" 3
        for _ in $(seq 1 30); do grep -q "new segment -1 -1" mousecoords.txt 2>/dev/null && break; sleep 0.5; done
        grep -q "new segment -1 -1" mousecoords.txt 2>/dev/null && break
      done
      read -r x1 y1 x2 y2 < <(grep -m1 "new segment -1 -1" mousecoords.txt | awk "{ print \$7, \$10, \$13, \$16 }")
      sx=$(awk -v a="$x1" -v b="$x2" -v p="$ax" -v q="$bx" "BEGIN { print (b - a) / (q - p) }")
      ox=$(awk -v a="$x1" -v s="$sx" -v p="$ax" "BEGIN { print a - s * p }")
      sy=$(awk -v s="$sx" "BEGIN { print -s }")
      oy=$(awk -v a="$y1" -v s="$sy" -v p="$ay" "BEGIN { print a - s * p }")
      # Joined to the town at both ends.
      click "$(px -300)" "$(py 400)"; click "$(px "$x1")" "$(py "$y1")"; click "$(px "$x1")" "$(py "$y1")" 3
      click "$(px 300)" "$(py 400)"; click "$(px "$x2")" "$(py "$y2")"; click "$(px "$x2")" "$(py "$y2")" 3
      demo_key F5
      # F7: start positions; Delete removes the old ones, a click beside the
      # new street puts the car there.
      demo_key F7
      demo_key Delete
      click "$(px "$(awk -v a="$x1" -v b="$x2" "BEGIN { print a + 0.3 * (b - a) }")")" "$(py "$(awk -v a="$y1" "BEGIN { print a + 4 }")")"
      demo_key F7
      sleep 1
      # F12 prepares the network. F10 asks whether to keep to a zone (the
      # answer: yes), a zone is dragged round the new street, and the next
      # F10 lines it with houses; F8 plants lawns and trees round every
      # building and sets roadside objects between neighbours.
      demo_key F12; sleep 0.5
      demo_key F10; sleep 0.5
      xdotool mousemove --window "$win" "$(px "$(awk -v a="$x1" "BEGIN { print a - 20 }")")" "$(py "$(awk -v a="$y1" "BEGIN { print a - 25 }")")" \
        mousedown 1 sleep 0.3 mousemove --window "$win" "$(px 0)" "$(py "$y1")" sleep 0.3 \
        mousemove --window "$win" "$(px "$(awk -v a="$x2" "BEGIN { print a + 20 }")")" "$(py "$(awk -v a="$y2" "BEGIN { print a + 25 }")")" \
        sleep 0.3 mouseup 1 2>/dev/null || true
      sleep 0.5
      lawns=$(md5sum < Scene000.g01)
      demo_key F10; sleep 0.5; demo_key F8
      for _ in $(seq 1 120); do [[ $(md5sum < Scene000.g01) != "$lawns" ]] && break; sleep 0.5; done
      sleep 1
      demo_shot "$shotEdit"
      # F11 writes the network, F9 saves the scene and has the town rebuilt;
      # the primary master writes the start position.
      before=$(md5sum < Scene000.kvo0)
      demo_key F11; sleep 0.5; demo_key F9
      for _ in $(seq 1 240); do [[ $(md5sum < Scene000.kvo0) != "$before" ]] && break; sleep 0.5; done
      sleep 3
      demo_shot "$shotEdit"
      # Both windows stand at the screen'"'"'s corner: the town'"'"'s is raised.
      town=$(xdotool search --onlyvisible --name "." 2>/dev/null | sort -n | head -n 1)
      xdotool windowraise "$town" 2>/dev/null || true
      demo_wait_picture "$town" "$shotTown"
      # Key 2: the sign editor, over the saved town at the plan'"'"'s zoom. Keys
      # go to the view under the pointer, and the focus goes back to the
      # editor'"'"'s window with a key that does nothing.
      xdotool windowraise "$win" 2>/dev/null || true
      xdotool mousemove --window "$win" 300 200 2>/dev/null || true
      demo_key comma; sleep 1
      demo_key 2
      demo_frames 5
      # Its view keys, each held a moment: east and north (arrows), nearer
      # (Page Up) and back out a little (Page Down).
      demo_hold_frames Right 0.6
      demo_hold_frames Up 0.4
      demo_hold_frames Page_Up 1.5
      demo_hold_frames Page_Down 0.4
      demo_shot "$shotSign"
    fi
    demo_end "the plan editor"
  ' bash "$root/scripts/demo-session.sh" "$sim" "$shotEdit" "$shotTown" "$shotSign" || status=$?
  echo "run-demo: the plan editor ended with exit code $status; its output is in $editDir/simulator.out"
  # From the cabin, down the new street between its houses and trees.
  edit_drive "$shotDrive" || status=$?
  echo "run-demo: the drive in $editDir ended with exit code $status; its output is in $editDir/simulator.out"
  echo "run-demo: screenshots: $shotEdit (the plan editor), $shotTown (the town rebuilt), $shotSign (the sign editor over it), $shotDrive (driving in the edited copy)"
  exit $status
fi

if [[ $signs == 1 ]]; then
  signsDir=$build/demo-signs
  edit_copy "$signsDir"
  "$build/bin/kvo_run_mode" 3
  # The sign-choice dialog's answers: one sign, group 2 entry 7 (stop).
  mkdir -p dialog-answers
  printf '1\n' > dialog-answers/zntemp00.txt
  printf '2-7;\n' > dialog-answers/zntemp01.txt
  export KVO_DIALOG_SCRIPT=$signsDir/dialog-answers
  # The plan editor's question at F11 (keep the town's dead end?): yes.
  printf '0 1\n' > demo-answers.txt
  if [[ -n "${DISPLAY:-}" ]]; then
    unset KVO_DIALOG_SCRIPT
    "$sim" 1 || true
    "$build/bin/kvo_run_mode" 1
    exec "$sim" 1
  fi
  shotSigns=$demo/screenshot-sign-editor-placed.png
  shotPlaced=$demo/screenshot-sign-placed.png
  export LIBGL_ALWAYS_SOFTWARE=1
  status=0
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash -c '
    source "$1"
    sim=$2 shotSigns=$3
    demo_start_editor "$sim" signs-views.txt "$shotSigns"
    if [[ -n "$win" ]]; then
      # Keys go to the view under the pointer; one that does nothing first.
      xdotool mousemove --window "$win" 300 200 2>/dev/null || true
      demo_key comma; sleep 1
      demo_key 2
      demo_frames 5
      # g: 300 m each way across, about the view'"'"'s centre, the town'"'"'s
      # middle; a plan point to window pixels.
      demo_key g; demo_frames 2
      px() { awk -v x="$1" -v w="$WIDTH" "BEGIN { printf \"%d\", (x / 300 + 1) * w / 2 + 0.5 }"; }
      py() { awk -v y="$1" -v w="$WIDTH" -v h="$HEIGHT" "BEGIN { printf \"%d\", (1 - y / (300 * h / w)) * h / 2 + 0.5 }"; }
      click() { xdotool mousemove --window "$win" "$1" "$2" click 1 2>/dev/null || true; demo_frames 3; }
      # F3, F3: an ordinary sign. Its place on the south kerb 30 m ahead of
      # the car, then a point across the avenue; F5 chooses it, Return
      # stores it on its post.
      demo_key F3; demo_frames 2
      demo_key F3; demo_frames 2
      click "$(px -121)" "$(py -14)"
      click "$(px -121)" "$(py 17)"
      demo_key F5; demo_frames 5
      demo_key Return; demo_frames 5
      demo_shot "$shotSigns"
      # The plan editor saves: F12 prepares the network, F11 writes it, F9
      # the scene (the signs into Scene000.kvo4).
      before=$(md5sum < Scene000.kvo4)
      demo_key 1; demo_frames 5
      demo_key F12; demo_frames 3
      demo_key F11; demo_frames 3
      demo_key F9
      for _ in $(seq 1 240); do [[ $(md5sum < Scene000.kvo4) != "$before" ]] && break; sleep 0.5; done
      demo_frames 5
    fi
    demo_end "the editor"
  ' bash "$root/scripts/demo-session.sh" "$sim" "$shotSigns" || status=$?
  echo "run-demo: the editing run ended with exit code $status; its output is in $signsDir/simulator.out"
  unset KVO_DIALOG_SCRIPT
  # The cabin: the new sign on the kerb ahead.
  edit_drive "$shotPlaced" || status=$?
  echo "run-demo: the drive in $signsDir ended with exit code $status; its output is in $signsDir/simulator.out"
  echo "run-demo: screenshots: $shotSigns (the sign placed in the sign editor), $shotPlaced (driving past it)"
  exit $status
fi

export KVO_HOME=$demo
cd "$demo"

if [[ $cluster == 1 ]]; then
  # A free port on the loopback for the cluster.
  port=5560
  while (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do port=$((port + 1)); done
  # pcluster.txt: role, mode, master address, port, id, screen angle, screen
  # table flag, slaves, allowed peers (or the address to connect from), panel.
  cluster_file() { printf '%s\nS\n127.0.0.1\n%s\n%s\n%s\n1\n2\n127.0.0.1\n1\n' "$1" "$port" "$2" "$3"; }
  # _iconfig.txt: with a display every process opens a window of the
  # monitor's size; under Xvfb each fills a screen of its own.
  iconfig() { if [[ -n "${DISPLAY:-}" ]]; then printf '1\n0\n-1\n-1\n2\n0\n'; else printf '2\n%s\n-1\n-1\n2\n0\n' "$1"; fi; }
  cluster_file primary 0 0 > pcluster.txt
  iconfig 0 > _iconfig.txt
  rm -f _____bat.txt
  # The folder-per-role layout: each role runs the program under its plain
  # name in D:\PEMO\<role>, with the master's scene, conditions and data.
  for entry in slave_l:slave:1:-45:1 slave_r:slave:2:45:2 panel:panel:3:0:3; do
    IFS=: read -r folder role id angle screen <<< "$entry"
    dir=$demo/drive_d/PEMO/$folder
    mkdir -p "$dir"
    ln -sf "$sim" "$dir/_kvo01con.exe"
    cluster_file "$role" "$id" "$angle" > "$dir/pcluster.txt"
    iconfig "$screen" > "$dir/_iconfig.txt"
    printf '# the screen turned by its angle (pcluster.txt line 6)\n' > "$dir/_camconfig.txt"
    for f in "$demo"/*; do
      name=$(basename "$f")
      case $name in
        drive_c|drive_d|update_package|pcluster.txt|_iconfig.txt|_camconfig.txt|*.exe|simulator.out|*.log|*.png) ;;
        # Folders and models are only read; the rest each process may rewrite.
        *.ive) ln -sfn "$f" "$dir/$name" ;;
        *) if [[ -d $f ]]; then ln -sfn "$f" "$dir/$name"; else cp "$f" "$dir/"; fi ;;
      esac
    done
  done
fi

if [[ -n "${DISPLAY:-}" ]]; then
  exec "$sim"
fi

session=$root/scripts/demo-session.sh
shot=$demo/screenshot.png
if [[ $exam == 1 ]]; then
  shot=$demo/screenshot-exam.png
  export LIBGL_ALWAYS_SOFTWARE=1
  status=0
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash -c '
    source "$1"
    sim=$2 shot=$3
    demo_start "$sim" "$shot"
    sleep 4
    demo_shot "$shot"
    demo_end perak_1
  ' bash "$session" "$sim" "$shot" || status=$?
  echo "run-demo: perak_1 ended with exit code $status; its output is in $demo/simulator.out"
  echo "run-demo: screenshot: $shot (the exam ground)"
  exit $status
fi
if [[ $cluster == 1 ]]; then
  export LIBGL_ALWAYS_SOFTWARE=1
  # No key repeat: a held key is one press and one release, as on a cabin.
  screens="-r -noreset -screen 0 800x600x24 -screen 1 800x600x24 -screen 2 800x600x24 -screen 3 800x600x24"
  status=0
  xvfb-run -a -s "$screens" bash -c '
    source "$1"
    sim=$2 demo=$3
    shots=$demo/screenshot-cluster
    DEMO_SCREEN=0 demo_start "$sim" "$shots-master.png"
    # The slaves and the panel draw the master'"'"'s frames in turn.
    for screen in 1 2 3; do demo_wait_picture "$(demo_window $screen)" "$shots-screen$screen.png" $screen; done
    rm -f "$shots"-screen?.png
    if [[ -n "$win" ]]; then
      # The cabin; ignition, the starter held, first gear, the accelerator.
      demo_key 2
      sleep 4
      demo_key grave
      sleep 2
      demo_hold grave 2
      sleep 2
      demo_key greater
      sleep 1
      # Every screen at once, again and again while the car gathers speed,
      # until the speedometer'"'"'s needle has left the zero: the last set shows
      # the four screens of one moment with the car under way.
      # (Waits for the shots only: the simulator is a child too.)
      screens() {
        local shooters=()
        demo_shot_of "$(demo_window 3)" "$shots-panel.png" 3 & shooters+=($!)
        DEMO_SCREEN=0 demo_shot "$shots-master.png" & shooters+=($!)
        demo_shot_of "$(demo_window 1)" "$shots-left.png" 1 & shooters+=($!)
        demo_shot_of "$(demo_window 2)" "$shots-right.png" 2 & shooters+=($!)
        wait "${shooters[@]}"
      }
      speedometer() { convert "$shots-panel.png" -crop 260x270+280+230 +repage "$1"; }
      demo_shot_of "$(demo_window 3)" "$shots-panel.png" 3
      speedometer "$shots-rest.png"
      demo_down Up
      for _ in $(seq 1 120); do
        screens
        speedometer "$shots-now.png"
        moved=$(compare -metric AE -fuzz 10% "$shots-rest.png" "$shots-now.png" null: 2>&1 || true)
        awk -v n="${moved%% *}" "BEGIN { exit !(n > 400) }" && break
        sleep 0.3
      done
      rm -f "$shots-rest.png" "$shots-now.png"
      demo_up Up
      demo_hold Down 2
      demo_key x
      sleep 8
      shooters=()
      DEMO_SCREEN=0 demo_shot "$shots-chase-master.png" & shooters+=($!)
      demo_shot_of "$(demo_window 1)" "$shots-chase-left.png" 1 & shooters+=($!)
      demo_shot_of "$(demo_window 2)" "$shots-chase-right.png" 2 & shooters+=($!)
      wait "${shooters[@]}"
    fi
    demo_end "the master"
    # The slaves and the panel end with the run; they still draw it.
    for _ in $(seq 1 240); do pgrep -f -- "$demo/drive_d/PEMO/" > /dev/null || break; sleep 0.5; done
  ' bash "$session" "$sim" "$demo" || status=$?
  echo "run-demo: the master ended with exit code $status; its output is in $demo/simulator.out"
  echo "run-demo: screenshots: $demo/screenshot-cluster-master.png, -left.png, -right.png, -panel.png (under way in the cabin view), screenshot-cluster-chase-master.png, -left.png, -right.png (the chase view)"
  exit $status
fi
if [[ $stops == 1 ]]; then
  export LIBGL_ALWAYS_SOFTWARE=1
  # One run: the user car parked at (x, y) heading h (radians, 0 east), the
  # cabin view, a shot every 3 s for a minute.
  stops_run() {
    local x=$1 y=$2 h=$3 trams=$4 out=$5
    perl -e 'print pack("ffd", $ARGV[0], $ARGV[1], $ARGV[2])' -- "$x" "$y" "$h" > "$demo/Scene000.kvo0"
    printf '1.0 %s\n' "$trams" > "$demo/Scene000.ist"
    rm -rf "$out" && mkdir -p "$out"
    xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash -c '
      source "$1"
      sim=$2 out=$3
      demo_start "$sim" "$out/first.png"
      demo_key 2
      for i in $(seq -w 1 20); do sleep 3; demo_shot "$out/shot$i.png"; done
      demo_end "the simulator"
    ' bash "$session" "$sim" "$out"
  }
  # The shot whose share of the colour in the region stays (within a tenth
  # into the next shot) and is largest: the vehicle that stands nearest.
  stops_pick() {
    local out=$1 crop=$2 fx=$3 target=$4 best= bestShare=0 prev= prevShare=0 f share
    for f in "$out"/shot*.png; do
      share=$(convert "$f" -crop "$crop" +repage -fx "$fx" -format "%[fx:mean]" info: 2>/dev/null || echo 0)
      if [[ -n $prev ]] && awk -v a="$prevShare" -v b="$share" -v m="$bestShare" \
          "BEGIN { d = a - b; if (d < 0) d = -d; exit !(a > 0.01 && d < a / 10 && a > m) }"; then
        best=$prev bestShare=$prevShare
      fi
      prev=$f prevShare=$share
    done
    [[ -z $best ]] && best=$prev
    [[ -n $best ]] && cp "$best" "$target"
  }
  cp "$demo/Scene000.kvo0" "$demo/Scene000.kvo0.orig"
  cp "$demo/Scene000.ist" "$demo/Scene000.ist.orig"
  status=0
  # At the kerb just past the avenue's bus stop, turned back towards it:
  # the buses come up to their stop facing the car and stand beside the
  # shelter; a car parked before the stop would hold them up behind it.
  stops_run -325 -8.5 3.14159265 2 "$demo/stops-bus" || status=$?
  stops_pick "$demo/stops-bus" 600x230+0+250 "(r>0.55 && g>0.3 && g<0.7 && b<0.25 && r-g>0.15)" \
    "$demo/screenshot-bus-stop.png"
  # Past the middle crossing, the tram shelters ahead; six trams on the line.
  stops_run 12 -8.5 0 6 "$demo/stops-tram" || status=$?
  stops_pick "$demo/stops-tram" 700x180+0+280 "(r>0.45 && g<0.2 && b<0.2)" "$demo/screenshot-tram-stop.png"
  mv "$demo/Scene000.kvo0.orig" "$demo/Scene000.kvo0"
  mv "$demo/Scene000.ist.orig" "$demo/Scene000.ist"
  echo "run-demo: the simulator ended with exit code $status; its output is in $demo/simulator.out"
  echo "run-demo: screenshots: $demo/screenshot-bus-stop.png (a bus at its stop), $demo/screenshot-tram-stop.png (a tram at its stop)"
  exit $status
fi
if [[ $island == 1 ]]; then
  shotCockpit=$demo/screenshot-island-cockpit.png
  shotOutside=$demo/screenshot-island-outside.png
  export LIBGL_ALWAYS_SOFTWARE=1
  status=0
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash -c '
    source "$1"
    sim=$2 shotCockpit=$3 shotOutside=$4
    demo_start "$sim" "$shotCockpit"
    sleep 2
    if [[ -n "$win" ]]; then
      demo_key 2
      sleep 2
      demo_key slash
      # 100 frames of start, then the rotors speed up by 0.05 degrees per
      # frame to 30: some 700 frames in all, which software GL draws slowly.
      sleep "${KVO_SPINUP_SECONDS:-120}"
      for _ in $(seq 1 35); do demo_key a; sleep 0.15; done
      sleep 8
      demo_shot "$shotCockpit"
      # Tab: the view ahead of the nose, then 2, 3 and 4 (behind and above
      # the tail, the helicopter in the picture).
      for _ in 1 2 3 4; do demo_key Tab; sleep 1; done
      sleep 4
      demo_shot "$shotOutside"
    fi
    demo_end pelgan01
  ' bash "$session" "$sim" "$shotCockpit" "$shotOutside" || status=$?
  echo "run-demo: pelgan01 ended with exit code $status; its output is in $demo/simulator.out"
  echo "run-demo: screenshots: $shotCockpit (cockpit), $shotOutside (outside view)"
  exit $status
fi
shot2=$demo/screenshot-trackball.png
shotCabin=$demo/screenshot-cabin.png
shotChase=$demo/screenshot-chase.png
shotTraffic=$demo/screenshot-traffic.png
export LIBGL_ALWAYS_SOFTWARE=1
status=0
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash -c '
  source "$1"
  sim=$2 shot=$3 shot2=$4 shotCabin=$5 shotChase=$6 shotTraffic=$7 firstWait=$8
  demo_start "$sim" "$shot"
  sleep "$firstWait"
  demo_shot "$shot"
  if [[ -n "$win" ]]; then
    demo_key 2
    sleep 6
    demo_shot "$shotCabin"
    # Half a minute on: the light ahead has changed, the traffic has
    # stopped and gone, trams and buses have reached their stops.
    sleep 30
    demo_shot "$shotTraffic"
    demo_key x
    sleep 6
    demo_shot "$shotChase"
    demo_type qbzt
    demo_key 3
    sleep 6
    demo_shot "$shot2"
  fi
  demo_end "the simulator"
' bash "$session" "$sim" "$shot" "$shot2" "$shotCabin" "$shotChase" "$shotTraffic" "$([[ $cabin == 1 ]] && echo 60 || echo 4)" || status=$?
echo "run-demo: the simulator ended with exit code $status; its output is in $demo/simulator.out"
if [[ $rain == 1 ]]; then
  echo "run-demo: it rains ($demo/tkrmode3.out); the cabin screenshot shows the drops"
fi
echo "run-demo: screenshots: $shot (free view), $shotCabin (cabin), $shotTraffic (cabin, half a minute on), $shotChase (chase), $shot2 (trackball)"
exit $status
