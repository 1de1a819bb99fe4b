#!/usr/bin/env bash
# Compares, file by file, what two builds write in the demo run: the demo
# installation that kvo_make_demo (with the manual and password tools) makes,
# and every file the instructor's set-up program, the three simulator
# editions and the update pre-check write in it during one scripted session
# under Xvfb:
#
#   - tkr05 opens the panel, each settings dialog is opened and confirmed
#     (traffic, time of day, weather, car, exercise, general settings),
#     then START asks for a city run (code 101 in tkr_out.txt);
#   - _kvo01con runs the demo town for a fixed number of frames and ends
#     itself with two Esc presses (KVO_TEST_ESC_AFTER_FRAMES);
#   - tkr05 opens again, files the run into the trainee journal, and is
#     left with its exit button (code 0);
#   - the same for the exam ground with its five exercises (code 102,
#     perak_1); a run this short holds no exercise event, which the panel
#     leaves out of the journal;
#   - pelgan01, the island edition, runs as long;
#   - kazrt checks the demo's update package and runs its updater.
#
#   scripts/compare-output.sh BASE_BUILD NEW_BUILD [OUT]
#
# Both sessions run in the same folder (OUT/run), so paths written into
# files are the same. The files are collected into OUT/<base|new>/made (the
# installation as generated) and OUT/<base|new>/steps/<n-program> (every
# file each step of the session wrote, whether or not it changed;
# "steps/removed.txt" lists the files the session deleted), masked, then
# compared with cmp. Exits 1 when any file differs, is missing on one side,
# or a step of a session did not do what it should (each step's exit code
# is kept in OUT/<side>/codes.txt and compared too).
#
# Fixed inputs instead of masks: TZ=UTC, and QT_HASH_SEED=0 (Qt's PDF writer
# lays out the manual's fonts in the order of a hash that is otherwise
# seeded anew in every process).
#
# Masks (the fields that differ between two sessions of the same build;
# run the script with the same build twice to see that they are all):
#  - copies of the build's own programs (kwbNN.exe, the updater stand-ins)
#    are compiled code: each is replaced by "copy of bin/<name>";
#  - PDF files: the writer's creation date (and a document id or XMP
#    dates where a writer puts them): their digits become 'X';
#  - SGI images (*.rgb): the header's pixel range (bytes 12-23) and its
#    reserved bytes (108-511), which the scene-graph library's image writer
#    leaves as whatever its memory held;
#  - tkrdat01.bin: the random 16-byte salt and the 32-byte hash made with
#    it; the file is first checked to hold the PBKDF2 of the demo's
#    password with its own salt and iteration count;
#  - logs (*.log): the "YYYY-MM-DD HH:MM:SS [pid]" at the head of a line;
#  - the run's clock: the time and delta of each record of db3a.out and
#    db3c.out (bytes 12-23 of each 24-byte record) and the digits of
#    db4.out (the run's minutes and seconds) become 'X' in the copies; in
#    the run folder they are set to a fixed time, 0 and 00:00 before the
#    second tkr05 files them, so the journal holds no clock time either.
set -euo pipefail

if [[ ${1:-} == --session ]]; then
  session_mode=1
  shift
else
  session_mode=0
fi

# Fixed inputs of the session.
frames=${KVO_COMPARE_FRAMES:-60}
fixedTime=1767225600  # 2026-01-01 00:00:00 UTC
export TZ=UTC LANG=C.UTF-8 LC_ALL=C.UTF-8 QT_HASH_SEED=0 LP_NUM_THREADS=2

die() {
  echo "compare-output: $*" >&2
  exit 2
}

# ---------------------------------------------------------------------------
# The session, run under its own X server: session BIN RUN
# ---------------------------------------------------------------------------

# Visible windows now (named NAME, a pattern, when given), one id a line.
windows() { xdotool search --onlyvisible --name "${1:-.}" 2>/dev/null | sort || true; }

# wait_window PID BEFORE [NAME]: waits (while PID runs) for a visible window
# not in BEFORE (named NAME) and prints it.
wait_window() {
  local pid=$1 before=$2 w
  for _ in $(seq 1 600); do
    w=$(comm -13 <(printf '%s\n' "$before") <(windows "${3:-.}") | head -n 1)
    if [[ -n $w ]]; then
      echo "$w"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}

# wait_gone WIN PID: waits until the window is no longer visible.
wait_gone() {
  for _ in $(seq 1 600); do
    windows | grep -qx "$1" || return 0
    kill -0 "$2" 2>/dev/null || return 0
    sleep 0.2
  done
  return 1
}

key() {
  local w=$1
  shift
  xdotool windowfocus --sync "$w" key --delay 100 "$@"
}

# wait_exit PID SECONDS: its exit status, or stops it after SECONDS.
wait_exit() {
  local pid=$1 limit=$2 status=0
  for _ in $(seq 1 $((limit * 5))); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "compare-output: pid $pid still runs after ${limit}s; stopping it" >&2
    kill "$pid"
  fi
  wait "$pid" || status=$?
  return $status
}

expect_file() {
  [[ "$(cat "$1" 2>/dev/null)" == "$2" ]] || {
    echo "compare-output: $3: $(basename "$1") holds '$(cat "$1" 2>/dev/null)', not '$2'" >&2
    return 1
  }
}

# The run's clock fields: every 24-byte record's time (bytes 12-19) and delta
# (bytes 20-23) of the exercise logs; the run's duration.
fix_clock() {
  local f
  for f in db3a.out db3c.out; do
    [[ -f $f ]] || continue
    python3 - "$f" "$fixedTime" <<'PY'
import struct, sys
path, t = sys.argv[1], int(sys.argv[2])
data = bytearray(open(path, 'rb').read())
for off in range(0, len(data) - len(data) % 24, 24):
    data[off + 12:off + 24] = struct.pack('<qi', t, 0)
open(path, 'wb').write(data)
PY
  done
  [[ -f db4.out ]] && printf '00:00\n' > db4.out
  return 0
}

# step NAME: the files the step before wrote (changed since the last mark)
# go to RUN/steps/NAME; then a new mark.
step() {
  local f
  while IFS= read -r f; do
    mkdir -p "$(dirname "$steps/$1/$f")"
    cp -a "$demo/$f" "$steps/$1/$f"
  done < <(cd "$demo" && find . -type f -newer "$mark" | sort)
  touch "$mark"
}

# panel LABEL CODE [dialogs]: tkr05 opens its panel (filing the last run);
# with "dialogs" each settings dialog is opened and confirmed. Then START
# (the default button), or for code 0 the exit button (after START in the
# tab order). The code it leaves must be CODE.
panel() {
  local label=$1 code=$2 before pid w dialog status=0
  rm -f tkr_out.txt
  before=$(windows)
  "$bin/tkr05" > "$run/$label.out" 2>&1 &
  pid=$!
  w=$(wait_window "$pid" "$before" '^tkr05$') || die "$label: tkr05 showed no panel"
  sleep 1
  if [[ ${3:-} == dialogs ]]; then
    # Back from START through the panel's buttons: traffic, time of day,
    # weather, car, exercise, general settings.
    for name in traffic daytime weather car exercise settings; do
      before=$(windows)
      key "$w" shift+Tab space
      dialog=$(wait_window "$pid" "$before") || die "$label: the $name dialog did not open"
      sleep 0.5
      key "$dialog" Return
      wait_gone "$dialog" "$pid" || die "$label: the $name dialog did not close on Return"
      echo "$label: $name dialog confirmed" >> "$codes"
    done
  fi
  if [[ $code == 0 ]]; then key "$w" Tab space; else key "$w" Return; fi
  wait_exit "$pid" 60 || status=$?
  echo "$label: exit $status" >> "$codes"
  expect_file tkr_out.txt "$code" "$label" || fail=1
  step "$label"
}

# simulate LABEL PROGRAM: a run of PROGRAM in the installation, ended by its
# own Esc schedule after the fixed number of frames.
simulate() {
  local status=0
  KVO_TEST_ESC_AFTER_FRAMES=$frames "$bin/$2" > "$run/$1.out" 2>&1 &
  wait_exit $! 900 || status=$?
  echo "$1: exit $status" >> "$codes"
  [[ $status == 0 ]] || fail=1
  step "$1"
}

session() {
  bin=$1 run=$2 demo=$2/demo steps=$2/steps mark=$2/.mark codes=$2/codes.txt fail=0
  mkdir -p "$steps"
  : > "$codes"
  touch "$mark"
  cd "$demo"
  export KVO_HOME=$demo KVO_NO_AUDIO=1 LIBGL_ALWAYS_SOFTWARE=1
  unset KVO_LOG KVO_DRIVE_C KVO_DRIVE_D KVO_TEST_KEYS KVO_TEST_VIEW_LOG
  # Scripted: no box waits on screen; questions take their safe answers.
  export KVO_ANSWERS=$steps/no-answers.txt

  # The instructor's exercise choice, as the exercise dialog leaves it for a
  # city run in the demo town; the dialog then writes it back.
  printf '3\n00000\n' > tkrmode1.out
  printf 'D:\\dat_qvkvo\\kvo_scene\\town.sid\n' > tkr_name.out
  step 00-choice
  panel 01-tkr05 101 dialogs
  simulate 02-kvo01con _kvo01con
  fix_clock
  touch "$mark"
  panel 03-tkr05 0
  [[ -f drive_d/dat_qvkvo/kvo_dbase/trener/01/dbtrener.sqlite ]] || {
    echo "compare-output: the city run was not filed into the journal" >&2
    fail=1
  }

  # The exam ground with all five exercises; the run has no event to file.
  printf '1\n11111\n' > tkrmode1.out
  step 04-choice
  panel 05-tkr05 102
  simulate 06-perak_1 perak_1
  fix_clock
  touch "$mark"
  panel 07-tkr05 0

  # The island edition, started directly.
  simulate 08-pelgan01 pelgan01

  # The update pre-check: its notice confirmed, then its OK, which runs the
  # check and the package's updater.
  cd "$demo/update_package"
  local before pid notice dialog status=0
  before=$(windows)
  KVO_HOME=.. "$bin/kazrt" > "$run/09-kazrt.out" 2>&1 &
  pid=$!
  notice=$(wait_window "$pid" "$before" 'Предупреждение') || die "kazrt showed no notice"
  # The dialog under it, whose window may carry no name of its own.
  dialog=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -vx "$notice" | head -n 1 || true)
  [[ -n $dialog ]] || die "kazrt shows no dialog"
  sleep 0.5
  key "$notice" Return
  wait_gone "$notice" "$pid" || die "kazrt: the notice did not close on Return"
  key "$dialog" Return
  wait_exit "$pid" 60 || status=$?
  echo "09-kazrt: exit $status" >> "$codes"
  [[ -f updater_ran.txt ]] || {
    echo "compare-output: kazrt did not run the updater" >&2
    fail=1
  }
  cd "$demo"
  step 09-kazrt
  return $fail
}

if [[ $session_mode == 1 ]]; then
  session "$@"
  exit $?
fi

# ---------------------------------------------------------------------------
# Collecting, masking, comparing
# ---------------------------------------------------------------------------

[[ $# -ge 2 && $# -le 3 ]] || {
  echo "usage: $0 BASE_BUILD NEW_BUILD [OUT]" >&2
  exit 2
}
for tool in xvfb-run xdotool python3 cmp comm; do
  command -v "$tool" > /dev/null || die "$tool is needed"
done
baseBuild=$(cd "$1" && pwd)
newBuild=$(cd "$2" && pwd)
out=${3:-$(mktemp -d "${TMPDIR:-/tmp}/kvo-compare.XXXXXX")}
mkdir -p "$out"
out=$(cd "$out" && pwd)
self=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")
for b in "$baseBuild" "$newBuild"; do
  for p in kvo_make_demo tkr05 _kvo01con kazrt kvo_standin kvo_updater_standin; do
    [[ -x $b/bin/$p ]] || die "$b/bin/$p is missing"
  done
done

# mask_tree DIR BIN: the masks above, on the collected copies.
mask_tree() {
  local dir=$1 bin=$2
  python3 - "$dir" "$bin" <<'PY'
import hashlib, os, re, struct, sys
root, bindir = sys.argv[1], sys.argv[2]
programs = {}
for name in os.listdir(bindir):
    p = os.path.join(bindir, name)
    if os.path.isfile(p) and os.access(p, os.X_OK):
        programs.setdefault(os.path.getsize(p), []).append(p)

def same(a, b):
    with open(a, 'rb') as fa, open(b, 'rb') as fb:
        while True:
            x, y = fa.read(1 << 20), fb.read(1 << 20)
            if x != y:
                return False
            if not x:
                return True

def xs(m):
    return re.sub(rb'[0-9A-Fa-f]', b'X', m.group(0))

bad = 0
for dirpath, dirs, files in os.walk(root):
    for name in files:
        path = os.path.join(dirpath, name)
        if os.path.islink(path):
            continue
        size = os.path.getsize(path)
        hit = next((p for p in programs.get(size, []) if same(path, p)), None)
        if hit:
            open(path, 'wb').write(b'copy of bin/' + os.path.basename(hit).encode() + b'\n')
            continue
        low = name.lower()
        if low.endswith('.pdf'):
            data = open(path, 'rb').read()
            data = re.sub(rb'\(D:[0-9+\-Z\']+\)', xs, data)
            data = re.sub(rb'/ID\s*\[\s*<[0-9A-Fa-f]+>\s*<[0-9A-Fa-f]+>\s*\]', xs, data)
            data = re.sub(rb'(CreateDate|ModifyDate|MetadataDate)>[^<]*<', xs, data)
            data = re.sub(rb'(DocumentID|InstanceID)>[^<]*<', xs, data)
            data = re.sub(rb'(CreateDate|ModifyDate|MetadataDate|DocumentID|InstanceID)="[^"]*"', xs, data)
            open(path, 'wb').write(data)
        elif low == 'tkrdat01.bin':
            data = open(path, 'rb').read()
            if len(data) == 56:
                tag, iterations = struct.unpack('<ii', data[:8])
                salt, digest = data[8:24], data[24:56]
                if hashlib.pbkdf2_hmac('sha256', b'1234', salt, iterations) != digest:
                    print('compare-output: %s does not hold the password 1234' % path, file=sys.stderr)
                    bad = 1
                open(path, 'wb').write(data[:8] + b'X' * 48)
        elif low.endswith('.rgb'):
            data = bytearray(open(path, 'rb').read())
            if len(data) >= 512 and data[:2] == b'\x01\xda':
                data[12:24] = b'X' * 12
                data[108:512] = b'X' * 404
                open(path, 'wb').write(data)
        elif low in ('db3a.out', 'db3c.out'):
            data = bytearray(open(path, 'rb').read())
            for off in range(0, len(data) - len(data) % 24, 24):
                data[off + 12:off + 24] = b'X' * 12
            open(path, 'wb').write(data)
        elif low == 'db4.out':
            open(path, 'wb').write(re.sub(rb'\d', b'X', open(path, 'rb').read()))
        elif low.endswith('.log'):
            data = open(path, 'rb').read()
            data = re.sub(rb'(?m)^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \[\d+\]', b'YYYY-MM-DD HH:MM:SS [pid]', data)
            open(path, 'wb').write(data)
sys.exit(bad)
PY
}

# collect LABEL BUILD
collect() {
  local label=$1 build=$2 run=$out/run dest=$out/$1
  rm -rf "$run" "$dest"
  mkdir -p "$run" "$dest"
  echo "compare-output: $label: making the demo installation with $build/bin/kvo_make_demo"
  "$build/bin/kvo_make_demo" "$run/demo" > "$dest/kvo_make_demo.out" 2>&1 || die "$label: kvo_make_demo failed"
  cp -a "$run/demo" "$dest/made"
  echo "compare-output: $label: the session (panels, $frames-frame runs of the three editions, update check)"
  local status=0
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$self" --session "$build/bin" "$run" || status=$?
  cp "$run/codes.txt" "$dest/codes.txt" 2>/dev/null || true
  mkdir -p "$dest/output"
  cp "$run"/*.out "$dest/output/" 2>/dev/null || true
  # What each step wrote, and what the session removed.
  cp -a "$run/steps" "$dest/steps" 2>/dev/null || mkdir -p "$dest/steps"
  comm -23 <(cd "$dest/made" && find . -type f -o -type l | sort) \
           <(cd "$run/demo" && find . -type f -o -type l | sort) > "$dest/steps/removed.txt"
  mask_tree "$dest/made" "$build/bin" || status=1
  mask_tree "$dest/steps" "$build/bin" || status=1
  [[ $status == 0 ]] || echo "compare-output: $label: the session did not do all it should (see $dest)" >&2
  return $status
}

status=0
collect base "$baseBuild" || status=1
collect new "$newBuild" || status=1
rm -rf "$out/run"

# Every file of both sides, compared.
differ=0
(cd "$out/base" && find made steps -type f -o -type l) | sort > "$out/base.files"
(cd "$out/new" && find made steps -type f -o -type l) | sort > "$out/new.files"
while IFS= read -r f; do
  echo "only in base: $f"
  differ=$((differ + 1))
done < <(comm -23 "$out/base.files" "$out/new.files")
while IFS= read -r f; do
  echo "only in new:  $f"
  differ=$((differ + 1))
done < <(comm -13 "$out/base.files" "$out/new.files")
same=0
while IFS= read -r f; do
  if [[ -L $out/base/$f || -L $out/new/$f ]]; then
    [[ "$(readlink "$out/base/$f")" == "$(readlink "$out/new/$f")" ]] && { same=$((same + 1)); continue; }
  elif cmp -s "$out/base/$f" "$out/new/$f"; then
    same=$((same + 1))
    continue
  fi
  echo "differs:      $f"
  differ=$((differ + 1))
done < <(comm -12 "$out/base.files" "$out/new.files")
if ! cmp -s "$out/base/codes.txt" "$out/new/codes.txt"; then
  echo "differs:      codes.txt (the session's steps and exit codes)"
  differ=$((differ + 1))
fi
echo "compare-output: $same files equal, $differ differ; the collected files are in $out"
[[ $differ == 0 && $status == 0 ]]
