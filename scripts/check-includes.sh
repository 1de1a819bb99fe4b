#!/usr/bin/env bash
# Checks that no library includes a header of a library above it. The
# order, lowest first: outside, params, scene, roadnet, vorncar,
# manipulators, simulator. The set-up program (instructor) and the
# pre-check (updatecheck) may include the outside layers only.
# Usage: check-includes.sh [source root]; exit 1 and one line per
# offending include when there is one.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

order="outside params scene roadnet vorncar manipulators simulator instructor updatecheck"
dirs=()
for d in $order; do [[ -d $d ]] && dirs+=("$d"); done
[[ ${#dirs[@]} -gt 0 ]] || { echo "check-includes: no source folders in $root" >&2; exit 2; }

# Every header of a deliverable, then every include line of its sources.
{
  find "${dirs[@]}" -type f \( -name '*.h' -o -name '*.hpp' \) | sort | sed 's/^/H /'
  grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "${dirs[@]}" \
    --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' | sort | sed 's/^/I /'
} | awk -v order="$order" '
  BEGIN {
    n = split(order, o, " ")
    for (i = 1; i <= n; i++) level[o[i]] = i
    # The two dialog programs stand beside the outside layers.
    level["instructor"] = 1; level["updatecheck"] = 1
  }
  # A name may belong to several folders; an include is upward only when
  # no folder at or below the includer owns that name.
  function own(name, dir) { if (index(" " owner[name] " ", " " dir " ") == 0) owner[name] = owner[name] " " dir }
  $1 == "H" {
    path = $2; dir = path; sub(/\/.*/, "", dir)
    rel = path; sub(/^[^\/]*\//, "", rel)
    # A header is found by its path below include/ or src/, or by its name.
    a = rel; if (sub(/^.*include\//, "", a)) own(a, dir)
    b = rel; if (sub(/^.*src\//, "", b)) own(b, dir)
    c = path; sub(/^.*\//, "", c); own(c, dir)
    next
  }
  $1 == "I" {
    line = substr($0, 3)
    file = line; sub(/:.*/, "", file)
    dir = file; sub(/\/.*/, "", dir)
    inc = line; sub(/^[^#]*#[[:space:]]*include[[:space:]]*[<"]/, "", inc); sub(/[>"].*$/, "", inc)
    if (!(inc in owner)) next
    m = split(owner[inc], owners, " ")
    ok = 0; up = ""
    for (k = 1; k <= m; k++) {
      w = owners[k]
      if (w == dir) ok = 1
      else if (w != "instructor" && w != "updatecheck" && level[w] <= level[dir]) ok = 1
      else up = w
    }
    if (!ok) {
      printf "upward include: %s includes \"%s\" of %s/\n", file, inc, up
      bad = 1
    }
  }
  END { exit bad }
' || exit 1
echo "check-includes: no library includes a header of a library above it"
