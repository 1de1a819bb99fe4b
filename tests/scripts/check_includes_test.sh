#!/usr/bin/env bash
# The include check passes the real tree, and fails a small tree with one
# planted upward include (params including a scene header) or a dialog
# program reaching into a library of the system.
source "$(dirname "$0")/expect.sh" "$@"
plant() {
  rm -rf "$tmp"/*
  mkdir -p "$tmp"/outside/platform/include/kvo "$tmp"/params/src "$tmp"/scene/include "$tmp"/scene/src \
           "$tmp"/instructor/src
  touch "$tmp"/outside/platform/include/kvo/files.h "$tmp"/params/src/Kvo2ParmClass.h \
        "$tmp"/scene/include/Kvo1MakeClass.h
  printf '#include <kvo/files.h>\n#include "Kvo2ParmClass.h"\n' > "$tmp"/scene/src/a.cpp
  printf '#include <kvo/files.h>\n' > "$tmp"/instructor/src/b.cpp
}

expect 0 "the source tree" "$tree"
plant
expect 0 "downward includes only" "$tmp"
plant
printf '#include "Kvo1MakeClass.h"\n' > "$tmp"/params/src/up.cpp
expect 1 "params includes a scene header" "$tmp"
plant
printf '  #  include <Kvo1MakeClass.h>\n' > "$tmp"/outside/platform/include/kvo/up.h
expect 1 "an outside layer includes a scene header" "$tmp"
plant
printf '#include "Kvo2ParmClass.h"\n' > "$tmp"/instructor/src/up.cpp
expect 1 "the set-up program includes a library of the system" "$tmp"
exit $(( fails > 0 ))
