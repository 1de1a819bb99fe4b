# Shared by the tests of the project's check scripts: source it with the
# check's path in $check. expect <exit code> <what> <root> runs the check
# on root and counts a wrong exit in $fails; $tmp is a scratch folder that
# goes when the test ends.
fails=0
expect() {
  out=$("$check" "$3" 2>&1); rc=$?
  if [[ $rc -ne $1 ]]; then
    echo "FAIL: $2: exit $rc, expected $1"; echo "$out"; fails=$((fails + 1))
  else
    echo "ok: $2"
  fi
}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
