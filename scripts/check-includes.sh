#!/usr/bin/env bash
# Checks the include convention and the order of the libraries.
#
# Public headers stand in <library>/include/<prefix>/ and are included as
# <prefix/X.h>; internal headers stand under <library>/src/ and are
# included by their path below src/ ("part/X.h"), by their own library
# only (tests, tools, benchmarks and fuzz targets may reach any library's).
# No library includes a header of, or links, a library above it: the
# layers below, lowest first; an outside layer ranks above the layers it
# links. The set-up program (instructor) and the pre-check (updatecheck)
# use the outside layers only, and nothing uses them.
#
# Fails on: a public header outside its prefix folder, a public header
# included by its bare name (or in quotes), an internal header included
# without its part path (or in angle brackets), an internal header of
# another library, a relative include, an upward include, a header named
# as one of a lower layer, and an upward target_link_libraries.
# Usage: check-includes.sh [source root]; exit 1 and one line per fault.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

# folder, rank, prefix. An outside layer ranks above the layers it links
# (an upward link fails); a library may use only lower ranks, and no
# library may use the two dialog programs.
layers="
outside/platform     1 kvo
outside/bytes        1 kvo
outside/kvo01sys     2 kvo01sys
outside/osgaudio     2 osgAudio
outside/vornhud      2 hud
outside/yxe1         2 yxe1
outside/kvo1parm     3 kvo1parm
outside/vorncluster  3 cluster
outside/vornsound    3 sound
outside/devices      4 devices
params               5 params
scene                6 scene
roadnet              7 roadnet
vorncar              8 vorncar
manipulators         9 manipulators
simulator           10 simulator
instructor           5 instructor
updatecheck          5 updatecheck
"
programs="instructor updatecheck"
# Folders that may include any library's headers.
consumers="tests tools bench fuzz"

dirs=()
for d in outside params scene roadnet vorncar manipulators simulator instructor updatecheck; do
  [[ -d $d ]] && dirs+=("$d")
done
[[ ${#dirs[@]} -gt 0 ]] || { echo "check-includes: no source folders in $root" >&2; exit 2; }
users=()
for d in $consumers; do [[ -d $d ]] && users+=("$d"); done

srcs=(--include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' --include='*.c')
{
  echo "$layers" | awk 'NF == 3 { print "L", $1, $2, $3 }'
  for d in outside/*/; do
    if [[ -f $d/CMakeLists.txt ]]; then echo "O ${d%/}"; fi
  done
  find "${dirs[@]}" -type f \( -name '*.h' -o -name '*.hpp' \) | sort | sed 's/^/H /'
  [[ ${#users[@]} -eq 0 ]] || find "${users[@]}" -type f \( -name '*.h' -o -name '*.hpp' \) | sort | sed 's/^/F /'
  grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "${dirs[@]}" "${users[@]}" "${srcs[@]}" |
    sort | sed 's/^/I /' || true
  find "${dirs[@]}" -name CMakeLists.txt | sort | while read -r f; do
    awk -v f="$f" '{ print "C " f ":" FNR ":" $0 }' "$f"
  done
} | awk -v programs="$programs" '
  function fail(msg) { print msg; bad = 1 }
  function base(p) { sub(/^.*\//, "", p); return p }
  function dir(p) { if (p !~ /\//) return ""; sub(/\/[^\/]*$/, "", p); return p }
  # The layer of a path: the longest layer folder it lies in, or "".
  function layerOf(p,   l, best) {
    best = ""
    for (l in rank) if (index(p, l "/") == 1 && length(l) > length(best)) best = l
    return best
  }
  function allowed(from, to) {
    if (from == to) return 1
    if ((" " programs " ") ~ (" " to " ")) return 0
    return rank[to] < rank[from]
  }
  BEGIN { bad = 0 }
  $1 == "L" { rank[$2] = $3 + 0; prefix[$2] = $4; next }
  $1 == "O" { if (!($2 in rank)) fail("layer without a rank: " $2 " (add it to check-includes.sh)"); next }
  $1 == "H" {
    p = $2; l = layerOf(p); if (l == "") next
    rest = substr(p, length(l) + 2)
    if (match(rest, /(^|\/)include\//)) {
      name = substr(rest, RSTART + RLENGTH)
      if (name !~ /\// || substr(name, 1, index(name, "/") - 1) != prefix[l]) {
        fail("public header outside its prefix folder: " p " (put it in " l "/" substr(rest, 1, RSTART + RLENGTH - 1) prefix[l] "/)")
        next
      }
      pub[name] = l; pubPath[name] = p; header[p] = "<" name ">"
      b = base(name); v = (b in pubBase) ? pubBase[b] " <" name ">" : "<" name ">"; pubBase[b] = v
    } else if (match(rest, /(^|\/)src\//)) {
      name = substr(rest, RSTART + RLENGTH)
      internal[l SUBSEP name] = 1
      v = (name in intOwner) ? intOwner[name] " " l : l; intOwner[name] = v
      header[p] = "\"" name "\""
      b = base(name); intBase[l SUBSEP b] = "\"" name "\""; anyIntBase[b] = "\"" name "\""
    } else {
      fail("header outside include/<prefix>/ and src/: " p)
      next
    }
    # A header named as one of a lower (or the same) layer.
    b = base(p)
    if (b in named) {
      n = split(named[b], others, " ")
      for (k = 1; k <= n; k++) {
        o = others[k]; ol = layerOf(o)
        if (ol != l && rank[ol] <= rank[l]) fail("same-named header in a lower layer: " p " (as " o ")")
        else if (ol != l) fail("same-named header in a lower layer: " o " (as " p ")")
      }
      named[b] = named[b] " " p
    } else named[b] = p
    next
  }
  $1 == "F" { helper[$2] = 1; next }
  $1 == "I" {
    line = substr($0, 3)
    file = line; sub(/:.*/, "", file)
    at = line; sub(/^[^:]*:/, "", at); sub(/:.*/, "", at); site = file ":" at
    inc = line; sub(/^[^#]*#[[:space:]]*include[[:space:]]*/, "", inc)
    quote = substr(inc, 1, 1); name = substr(inc, 2); sub(/[>"].*$/, "", name)
    l = layerOf(file)
    if (name ~ /(^|\/)\.\.\//) { fail("relative include: " site ": " name); next }
    sub(/^\.\//, "", name)
    # A quoted name is first looked for beside the file.
    if (quote == "\"") {
      beside = (dir(file) == "") ? name : dir(file) "/" name
      if (beside in header) {
        if (header[beside] == "\"" name "\"") next
        if (substr(header[beside], 1, 1) == "<") fail("public header included by its bare name: " site ": \"" name "\" (use " header[beside] ")")
        else fail("internal header included without its part path: " site ": \"" name "\" (use " header[beside] ")")
        next
      }
      if (beside in helper) next
    }
    if (name in pub) {
      if (quote == "\"") fail("public header included in quotes: " site ": \"" name "\" (use <" name ">)")
      if (l != "" && !allowed(l, pub[name])) fail("upward include: " site ": <" name "> of " pub[name] "/")
      next
    }
    if (name in intOwner) {
      if (l == "" || (l SUBSEP name) in internal) {
        if (quote == "<") fail("internal header included in angle brackets: " site ": <" name "> (use \"" name "\")")
        next
      }
      fail("internal header of another library: " site ": \"" name "\" of " intOwner[name] "/")
      next
    }
    b = base(name)
    if (b in pubBase) { fail("public header included by its bare name: " site ": " name " (use " pubBase[b] ")"); next }
    if (l != "" && (l SUBSEP b) in intBase) { fail("internal header included without its part path: " site ": " name " (use " intBase[l SUBSEP b] ")"); next }
    if (l == "" && b in anyIntBase) { fail("internal header included without its part path: " site ": " name " (use " anyIntBase[b] ")"); next }
    if (b in anyIntBase) { fail("internal header of another library: " site ": " name); next }
    next
  }
  $1 == "C" {
    line = substr($0, 3)
    file = line; sub(/:.*/, "", file)
    text = line; sub(/^[^:]*:[^:]*:/, "", text); sub(/#.*/, "", text)
    # Whole commands, however many lines they take.
    if (cmd == "" && text !~ /^[[:space:]]*(add_library|add_executable|target_link_libraries)[[:space:]]*\(/) next
    cmd = cmd " " text
    opens = gsub(/\(/, "(", cmd); closes = gsub(/\)/, ")", cmd)
    if (opens > closes) next
    sub(/^[[:space:]]*/, "", cmd)
    verb = cmd; sub(/[[:space:]]*\(.*/, "", verb)
    args = cmd; sub(/^[^(]*\(/, "", args); sub(/\)[^)]*$/, "", args)
    n = split(args, a, /[[:space:]]+/)
    first = (a[1] == "") ? a[2] : a[1]
    if (verb == "target_link_libraries") links[++nlinks] = file SUBSEP first SUBSEP args
    else owner[first] = layerOf(file)
    cmd = ""
    next
  }
  END {
    for (i = 1; i <= nlinks; i++) {
      split(links[i], e, SUBSEP)
      from = layerOf(e[1]); n = split(e[3], a, /[[:space:]]+/)
      for (k = 1; k <= n; k++)
        if (a[k] in owner && a[k] != e[2] && !allowed(from, owner[a[k]]))
          fail("upward link: " e[1] ": " e[2] " links " a[k] " of " owner[a[k]] "/")
    }
    exit bad
  }
' || exit 1
echo "check-includes: one include convention, and no library uses one above it"
