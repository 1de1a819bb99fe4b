#pragma once
// What the plan editor draws besides its tables' own markers: the grid with
// the axes under the plan, text labels, segment and kerb lines, the stop
// markers, and the visitor that finds its overlay nodes again by the first
// two characters of their names.
#include <string>
#include <vector>

#include <osg/Geode>
#include <osg/Group>
#include <osg/MatrixTransform>
#include <osg/NodeVisitor>
#include <osg/ref_ptr>
#include <osgText/Font>

#include <manipulators/PlanTables.h>

namespace planedit {

// The grid geode (node mask 15, so picking never hits it): lines every
// step (truncated to whole units) out to the scene size on both sides of
// both axes, and the two axes, all at height 0.05. The size visitor is
// applied to scene first (its result unused) when scene is not null. A
// scene size the scene model would refuse (not finite, not positive or
// beyond its range) shows message 7 and the grid is drawn for 2000 x 1000;
// a step that is not finite or below 1 shows message 55 and 100 is used.
osg::ref_ptr<osg::Geode> createGrid(double step, float sceneSizeX, float sceneSizeY, osg::Node* scene);

// Collects the nodes whose names begin with the type's two characters, in
// visiting order, below and including the node it is applied to.
class TukGetAllByType : public osg::NodeVisitor {
 public:
  explicit TukGetAllByType(const std::string& type);

  void apply(osg::Node& node) override;

  const std::vector<osg::ref_ptr<osg::Node>>& getNodes() const { return nodes_; }

 private:
  std::string type_;
  std::vector<osg::ref_ptr<osg::Node>> nodes_;
};

// A text label centred at (x, y, 100) in colour (r, g, b, 1), added to
// group (font "fonts/academy.ttf").
void PLdrawText(osg::Group* group, float r, float g, float b, float size, float x, float y, const std::string& text);

// A segment's red line, (x1, y1, 1)-(x2, y2, 1).
osg::ref_ptr<osg::Geode> getMouseGeode(double x1, double y1, double x2, double y2);

// A plan line (x1, y1, 1)-(x2, y2, 1) in colour (r, g, b, 1).
osg::ref_ptr<osg::Geode> plMakeLineGeode(double x1, double y1, double x2, double y2, double r, double g, double b);

// The editors' label font of file, looked up and read once rather than for
// every label (a town has thousands; the lookup alone asks the system's
// font configuration). The name resolves against the working folder and
// the data path, so a change of either looks it up again; a file that
// appears in the same folder later is not seen. Null: not found (the
// text's default font).
osg::ref_ptr<osgText::Font> plLabelFont(const std::string& file);

// A test pole: an identity transform holding the geode "tuk_test_stolbik",
// a cylinder centred at (x, y, 0), 20 high, of radius poleRadius when that
// is above 0.5 (else 0.5), colour (r/255, g/255, b/255, 1).
osg::ref_ptr<osg::MatrixTransform> plMakeTestPole(float x, float y, float r, float g, float b, double poleRadius = 0);

// A kerb line (x1, y1, 1)-(x2, y2, 1) in colour (r, g, b, 1), a geode
// named "^t" added to group.
void PLaddTrotuarLine(osg::Group* group, double x1, double y1, double x2, double y2, double r, double g, double b);

// Both kerb lines of every segment 1..l_st in grey 0.2: at lanes times
// laneWidth plus edgeWidth (plus the median's width when it has one) plus
// the side's extra lanes from the axis, first on the right of the segment
// seen from its start, then on its left.
void drawKerbLines(const PlanTables& t, osg::Group* group, double laneWidth, double edgeWidth);

// The marker group "tastop_n" of the live stops: each stop's model placed
// at its position (a pair's second one first). Null when the table is
// empty, or after message 55 when a marker model is missing.
osg::ref_ptr<osg::Node> znPutAllTASmarks(const PlanTables& t);

}  // namespace planedit
