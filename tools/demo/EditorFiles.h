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

}  // namespace demo
