#!/usr/bin/env bash
# The include check passes the real tree and fails where one fault is
# planted, saying what and where: first in a small tree (upward includes
# between the libraries, a dialog program reaching into a library of the
# system), then in a scratch copy of the real tree, one case per fault.
source "$(dirname "$0")/expect.sh" "$@"
small=$tmp/small
plant() {
  rm -rf "$small"
  mkdir -p "$small"/outside/platform/include/kvo "$small"/params/include/params "$small"/params/src \
           "$small"/scene/include/scene "$small"/scene/src "$small"/instructor/src
  touch "$small"/outside/platform/include/kvo/files.h "$small"/params/include/params/Kvo2ParmClass.h \
        "$small"/params/src/SharedState.h "$small"/scene/include/scene/Kvo1MakeClass.h
  printf '#include <kvo/files.h>\n#include <params/Kvo2ParmClass.h>\n' > "$small"/scene/src/a.cpp
  printf '#include "SharedState.h"\n' > "$small"/params/src/b.cpp
  printf '#include <kvo/files.h>\n' > "$small"/instructor/src/b.cpp
}

expect 0 "the source tree" "$tree"
plant
expect 0 "downward includes only" "$small"
plant
printf '#include <scene/Kvo1MakeClass.h>\n' > "$small"/params/src/up.cpp
expect 1 "params includes a scene header" "$small" "upward include: params/src/up.cpp:1: <scene/Kvo1MakeClass.h> of scene/"
plant
printf '  #  include <scene/Kvo1MakeClass.h>\n' > "$small"/outside/platform/include/kvo/up.h
expect 1 "an outside layer includes a scene header" "$small" "upward include: outside/platform/include/kvo/up.h:1:"
plant
printf '#include <params/Kvo2ParmClass.h>\n' > "$small"/instructor/src/up.cpp
expect 1 "the set-up program includes a library of the system" "$small" "upward include: instructor/src/up.cpp:1:"

# A scratch copy of what the check reads: the libraries and their users.
pristine=$tmp/pristine
mkdir -p "$pristine"
(cd "$tree" && find outside params scene roadnet vorncar manipulators simulator instructor updatecheck \
                    tests tools bench fuzz -type f \
                    \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' -o -name '*.c' \
                       -o -name CMakeLists.txt \) -print0 2>/dev/null | tar --null -T - -cf -) |
  tar -xf - -C "$pristine"
expect 0 "a scratch copy of the source tree" "$pristine"

# file | line planted into it (appended; \n for more lines) | what the check says
cases=(
  'scene/include/Stray.h|#pragma once|public header outside its prefix folder'
  'scene/src/model/planted.cpp|#include "Kvo1MakeClass.h"|public header included by its bare name'
  'tests/scene/planted_test.cpp|#include <VornCluster.h>|public header included by its bare name'
  'vorncar/src/rules/planted.cpp|#include "scene/TaggedFile.h"|public header included in quotes'
  'scene/src/roadbuild/planted.cpp|#include "RoadBuildState.h"|internal header included without its part path'
  'scene/src/model/planted.cpp|#include "RoadBuildState.h"|internal header included without its part path'
  'tests/scene/planted_test.cpp|#include "GridEnv.h"|internal header included without its part path'
  'scene/src/model/planted.cpp|#include <roadbuild/RoadBuildState.h>|internal header included in angle brackets'
  'roadnet/src/streets/planted.cpp|#include "grid/GridEnv.h"|internal header of another library'
  'scene/src/model/planted.cpp|#include "../roadbuild/RoadBuildState.h"|relative include'
  'tests/scene/planted_test.cpp|#include "../../scene/include/scene/SceneGrid.h"|relative include'
  'params/src/planted.cpp|#include <scene/Kvo1MakeClass.h>|upward include'
  'outside/kvo01sys/src/planted.cpp|#include <cluster/VornCluster.h>|upward include'
  'outside/vornhud/src/planted.cpp|#include <kvo01sys/TukSysClass.h>|upward include'
  'outside/vornsound/include/sound/Planted.h|#include <devices/ClusterDevices.h>|upward include'
  'roadnet/include/roadnet/TaggedFile.h|#pragma once|same-named header in a lower layer'
  'outside/devices/include/devices/files.h|#pragma once|same-named header in a lower layer'
  'params/CMakeLists.txt|target_link_libraries(_kvo2parm PRIVATE vornMake)|upward link'
  'outside/vornhud/CMakeLists.txt|target_link_libraries(vornHUD\n  PRIVATE _kvo01sys)|upward link'
  'instructor/CMakeLists.txt|target_link_libraries(tkr05lib PRIVATE _kvo2parm)|upward link'
  'outside/newlayer/CMakeLists.txt|add_library(newLayer STATIC a.cpp)|layer without a rank'
)
for c in "${cases[@]}"; do
  IFS='|' read -r file line says <<< "$c"
  rm -rf "$tmp/copy"
  cp -r "$pristine" "$tmp/copy"
  mkdir -p "$(dirname "$tmp/copy/$file")"
  printf '%b\n' "$line" >> "$tmp/copy/$file"
  where=$file
  [[ $file == */CMakeLists.txt && $says != "layer without a rank" ]] || where=${file%/CMakeLists.txt}
  expect 1 "$says ($file)" "$tmp/copy" "$says: $where"
done
exit $(( fails > 0 ))
