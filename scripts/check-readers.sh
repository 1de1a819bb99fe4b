#!/usr/bin/env bash
# Checks that files and streams are read and written through the bytes
# layer (kvo::ByteReader, kvo::ByteWriter, kvo::LineReader): no value
# copied to or from a buffer by address, no raw stream read into a value or
# a buffer, no bytes shifted into place by hand, no C line or formatted
# reads in the product's sources outside outside/bytes and
# outside/platform. The pattern below spells each form out. A place
# where a library call needs one is in the allow-list below, with its reason.
# Usage: check-readers.sh [source root]; exit 1 and one line per site when
# there is one.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

folders="outside params scene roadnet vorncar manipulators simulator instructor updatecheck tools"
dirs=()
for d in $folders; do [[ -d $d ]] && dirs+=("$d"); done
[[ ${#dirs[@]} -gt 0 ]] || { echo "check-readers: no source folders in $root" >&2; exit 2; }

# file:pattern  reason
allowed=(
  # Reads the password the user types at the console: no file to read whole.
  "tools/installer/trainer_password.cpp:getline("
)

# A value copied in or out of bytes by address (either argument), a raw
# read of a stream, a byte of a buffer shifted into place, a line or
# formatted read.
pattern='memcpy[[:space:]]*\([[:space:]]*&|memcpy[[:space:]]*\([^,;]*,[[:space:]]*&|\bfread[[:space:]]*\('
pattern+='|\][[:space:]]*\)*[[:space:]]*<<[[:space:]]*(8|16|24|32|40|48|56)\b'
pattern+='|fgets[[:space:]]*\(|getline[[:space:]]*\(|fscanf[[:space:]]*\('
sites=$(grep -rnE "$pattern" "${dirs[@]}" \
          --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' --include='*.c' |
        grep -vE '^outside/(bytes|platform)/' | sort || true)

bad=0
while IFS= read -r site; do
  [[ -n $site ]] || continue
  file=${site%%:*}
  ok=0
  for a in "${allowed[@]}"; do
    if [[ $file == "${a%%:*}" && $site == *"${a#*:}"* ]]; then ok=1; break; fi
  done
  if [[ $ok -eq 0 ]]; then
    echo "raw reader (use kvo/bytes.h or kvo/lines.h): $site"
    bad=1
  fi
done <<< "$sites"
exit $bad
