# Shared by the tests of the project's check scripts, sourced with the
# test's arguments: the check's path ($check) and the source tree ($tree).
# expect <exit code> <what> <root> [text] runs the check on root and counts
# in $fails a wrong exit, or output without the text when one is given;
# $tmp is a scratch folder that goes when the test ends.
set -uo pipefail
check=$1
tree=$2
fails=0
expect() {
  out=$("$check" "$3" 2>&1); rc=$?
  if [[ $rc -ne $1 ]]; then
    echo "FAIL: $2: exit $rc, expected $1"; echo "$out"; fails=$((fails + 1))
  elif [[ $# -ge 4 && $out != *"$4"* ]]; then
    echo "FAIL: $2: the output does not say \"$4\""; echo "$out"; fails=$((fails + 1))
  else
    echo "ok: $2"
  fi
}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
