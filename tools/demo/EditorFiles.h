#pragma once
// The town's scene files as the plan editor saves them: the generator's
// records go into the editor's tables and the editor's writers make the
// bytes, so the demo scene is one the editor could have saved.
#include <string>
#include <vector>

#include "SceneGen.h"

namespace demo {

struct StartPosition {
  float x, y;
  double heading;
};
std::string editorCarFile(const std::vector<StartPosition>& positions);
std::string editorStreetFile(const scenegen::Network& net);
std::string editorBldFile(double staLen, double staWid, const std::vector<scenegen::Building>& buildings);
std::string editorSignFile(int segments, const scenegen::SignSet& set);
std::string editorCmsFile(const std::vector<scenegen::CmsLine>& lines);
std::string editorTasFile(const std::vector<scenegen::TasRecord>& stops);
std::string editorRacFile(const std::vector<scenegen::RacRecord>& arrows);
std::string editorIdnFile(const std::vector<scenegen::IdnRecord>& bumps);
std::string editorSnameFile(const scenegen::StreetNames& names, int segments);
std::string editorObjectFile(const std::vector<scenegen::SceneObject>& objects);

// The network's segments as the editor holds them once it has read the
// file: cut wherever another segment meets their interior, so that the
// numbers a building file gives its buildings (segment i is [i - 1]) are
// the editor's.
std::vector<scenegen::Segment> editorCutSegments(const scenegen::Network& net);

// What F8 does to the scene in the working folder: reads "Scene000.kvo1"
// and "Scene000.kvo2" as the editor opens them, lays the trees along the
// buildings ("Scene000.g01", "Scene000.t01") with the roadside objects
// between them, and writes those as F9 does ("Scene000.bbi", ".g02",
// ".t02"). The objects are drawn from a seed taken from the clock: it is
// fixed for the call, so that every run lays the same town. The editor's
// messages go to messages; false when a file did not read or write.
bool editorTreesAndObjects(std::vector<std::string>& messages);

// What the sign editor's bulk placement makes of the town in the working
// folder: opens "Scene000.kvo1" and "Scene000.kvo5" as the editor does,
// places the direction and street-name plates at every crossing the road
// builder left in "aux_file.x01" and answers the ".kvo5" bytes the plan
// editor saves, names and labels as they were read. Empty when a file did
// not read or the placement refused or placed nothing; the editor's
// messages go to messages either way.
std::string editorStreetPlates(std::vector<std::string>& messages);

// Appends each line to "Scene000.ld2" (second) or "Scene000.ld1" in the
// working folder as the sign editor appends a drawn polyline of one piece.
// The editor's messages go to messages; false when an append was refused.
bool editorAppendDrawnLines(const std::vector<scenegen::DrawnLine>& lines, bool second,
                            std::vector<std::string>& messages);

}  // namespace demo
