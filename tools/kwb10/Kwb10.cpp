/*
 * Builds the profile list for the choice dialog and describes that dialog as a program. The median
 * texts come from the parameter library, and the same list both fills the dialog and decides which
 * codes are accepted.
 */
#include "Kwb10.h"

#include <cstdio>

#include <params/Kvo2ParmClass.h>

namespace kwb10 {
namespace {

// The median's border as the road builder draws it.
const char* borderText(char bord) {
  switch (bord) {
    case 's': return "разметка";
    case 'b': return "бордюр";
    default: return "без края";
  }
}

// The median's fill as the road builder draws it.
const char* fillText(int type) {
  switch (type) {
    case 2: return "штриховка";
    case 3: return "газон";
    case 4: return "трамвайная остановка";
    default: return "без заливки";
  }
}

}  // namespace

std::vector<choice::Line> profileCodes() {
  Kvo2ParmClass parm;
  std::vector<choice::Line> out;
  char line[160];
  // Kinds run downwards so that the negated codes rise: kind 8 gives -8, kind 1 gives -1, then 0
  // to 3 follow.
  for (int kind = 8; kind >= 1; --kind) {
    std::snprintf(line, sizeof line, "%d: разделитель %.1f м, %s, %s", -kind, parm.KVO2widthCP(kind),
                  borderText(parm.KVO2bordCP(kind)), fillText(parm.KVO2typeCP(kind)));
    out.push_back({-kind, line});
  }
  out.push_back({0, "0: без разделителя, значение левой панели 0"});
  for (int v = 1; v <= 3; ++v) {
    std::snprintf(line, sizeof line, "%d: без разделителя, значение левой панели %d", v, v);
    out.push_back({v, line});
  }
  return out;
}

choice::Program program() {
  choice::Program p;
  p.name = "kwb10";
  p.answerFile = kAnswerFile;
  p.title = "Профиль новых участков";
  p.label = "Особый профиль для новых участков улиц:";
  p.listWidth = 460;
  p.initial = 0;
  p.lines = profileCodes;
  // Looking the code up in the list keeps both in step: -8 passes, 4 does not.
  p.accepts = [](int code) {
    for (const choice::Line& l : profileCodes())
      if (l.value == code) return true;
    return false;
  };
  // The range is typed by hand and must follow the loops in profileCodes().
  p.refusal = "is not a profile code (-8 .. 3)";
  return p;
}

}  // namespace kwb10
