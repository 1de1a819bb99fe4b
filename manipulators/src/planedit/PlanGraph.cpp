// The plan editor's drawings: grid, labels, segment and kerb lines, stop
// markers, and the collector of its named overlay nodes.
#include <manipulators/PlanGraph.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

#include <osg/Geometry>
#include <osg/MatrixTransform>
#include <osg/Shape>
#include <osg/ShapeDrawable>
#include <osgDB/FileUtils>
#include <osgText/Text>

#include <kvo/paths.h>
#include <kvo/world.h>
#include <kvo/scenefiles.h>
#include <kvo01sys/TukSysClass.h>
#include <manipulators/PlanCodes.h>
#include <params/Kvo2ParmClass.h>
#include <scene/SceneSizeCodec.h>
#include <vorncar/VornSizeVisitor.h>

namespace planedit {

namespace {

// The heights stack the drawing: the grid lies at 0.05, segment and kerb lines at 1 and text
// labels at 100, so seen from above a line covers the grid and a label covers both.
constexpr float kGridHeight = 0.05f;
constexpr float kLineHeight = 1.0f;
// Picking ignores nodes with no bit above the lowest four.
constexpr unsigned kGridMask = 15;
// The fallback sizes and the fallback step are also spelled out in createGrid's message texts, so
// change both places together.
constexpr float kDefaultSizeX = 2000.0f, kDefaultSizeY = 1000.0f;
constexpr double kDefaultStep = 100.0;
constexpr int kMedianKinds = 8;  // the parameter object's median table holds kinds 0..8
const char* const kKerbName = "^t";

// GL_LINES takes the vertices in pairs, each pair a separate segment, so v must hold an even
// number of points. The count is read here, which means v has to be filled before the call. One
// colour and one upward normal serve the whole geometry.
osg::ref_ptr<osg::Geometry> lineGeometry(osg::Vec3Array* v, const osg::Vec4& colour) {
  osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
  g->setVertexArray(v);
  osg::ref_ptr<osg::Vec4Array> c = new osg::Vec4Array;
  c->push_back(colour);
  g->setColorArray(c, osg::Array::BIND_OVERALL);
  osg::ref_ptr<osg::Vec3Array> n = new osg::Vec3Array;
  n->push_back(osg::Vec3(0, 0, 1));
  g->setNormalArray(n, osg::Array::BIND_OVERALL);
  g->addPrimitiveSet(new osg::DrawArrays(GL_LINES, 0, static_cast<GLsizei>(v->size())));
  return g;
}

osg::ref_ptr<osg::Geode> lineGeode(double x1, double y1, double x2, double y2, const osg::Vec4& colour) {
  osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
  v->push_back(osg::Vec3(static_cast<float>(x1), static_cast<float>(y1), kLineHeight));
  v->push_back(osg::Vec3(static_cast<float>(x2), static_cast<float>(y2), kLineHeight));
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  geode->addDrawable(lineGeometry(v.get(), colour));
  return geode;
}

}  // namespace

// The sizes are half extents: the grid runs from -sceneSizeX to +sceneSizeX and likewise in y.
// With 2000 x 1000 and step 100 the first loop makes 20 rounds and the second 10, two lines a
// round, giving 60 grey lines. The two lines through the origin are a separate geometry because
// they have their own colour.
osg::ref_ptr<osg::Geode> createGrid(double step, float sceneSizeX, float sceneSizeY, osg::Node* scene) {
  if (scene) {
    SizeVisitor size;
    scene->accept(size);
  }
  // The sizes the scene model's reader accepts: anything else would give a
  // grid without end (infinite) or none.
  if (!kvo1make::usableSceneSize(sceneSizeX, sceneSizeY)) {
    // The size comes from the scene's files: a value out of their range.
    char text[96];
    std::snprintf(text, sizeof text, "scene size %g x %g; grid drawn for 2000 x 1000", sceneSizeX, sceneSizeY);
    TukSysClass::tukBox(7, 0, 1, text);
    sceneSizeX = kDefaultSizeX;
    sceneSizeY = kDefaultSizeY;
  }
  if (!(std::isfinite(step) && step >= 1.0)) {
    // Below one unit the truncated step never moves on: the caller's fault.
    char text[96];
    std::snprintf(text, sizeof text, "createGrid: grid step %g; 100 used", step);
    TukSysClass::tukBox(55, 0, 1, text);
    step = kDefaultStep;
  }
  const float sx = sceneSizeX, sy = sceneSizeY;
  osg::ref_ptr<osg::Vec3Array> grid = new osg::Vec3Array;
  // Starting one step out leaves the zero lines to the axes geometry below.
  const int first = static_cast<int>(step);
  // The sum is cut to a whole number every round, so a fraction in the step is lost each time:
  // step 2.5 gives 2, 4, 6, not 2.5, 5, 7.5. A line exactly on the border is still drawn.
  for (int a = first; a <= sx; a = static_cast<int>(step + a)) {
    const float f = static_cast<float>(a);
    grid->push_back(osg::Vec3(f, sy, kGridHeight));
    grid->push_back(osg::Vec3(f, -sy, kGridHeight));
    grid->push_back(osg::Vec3(-f, sy, kGridHeight));
    grid->push_back(osg::Vec3(-f, -sy, kGridHeight));
  }
  for (int a = first; a <= sy; a = static_cast<int>(step + a)) {
    const float f = static_cast<float>(a);
    grid->push_back(osg::Vec3(sx, f, kGridHeight));
    grid->push_back(osg::Vec3(-sx, f, kGridHeight));
    grid->push_back(osg::Vec3(sx, -f, kGridHeight));
    grid->push_back(osg::Vec3(-sx, -f, kGridHeight));
  }
  osg::ref_ptr<osg::Vec3Array> axes = new osg::Vec3Array;
  axes->push_back(osg::Vec3(0, sy, kGridHeight));
  axes->push_back(osg::Vec3(0, -sy, kGridHeight));
  axes->push_back(osg::Vec3(sx, 0, kGridHeight));
  axes->push_back(osg::Vec3(-sx, 0, kGridHeight));

  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  geode->setNodeMask(kGridMask);
  geode->addDrawable(lineGeometry(grid.get(), osg::Vec4(0.5f, 0.5f, 0.5f, 0)));
  geode->addDrawable(lineGeometry(axes.get(), osg::Vec4(0, 1, 1, 0)));
  return geode;
}

TukGetAllByType::TukGetAllByType(const std::string& type)
    : osg::NodeVisitor(osg::NodeVisitor::TRAVERSE_ALL_CHILDREN), type_(type) {}

// Only the first two characters count, so a longer type finds the same nodes as its first two
// letters, and a name or type shorter than two matches nothing. The walk goes on below a match, so
// nested matches are collected too, and a node shared by several parents is added once for each
// path that reaches it.
void TukGetAllByType::apply(osg::Node& node) {
  const std::string& name = node.getName();
  if (name.size() >= 2 && type_.size() >= 2 && name.compare(0, 2, type_, 0, 2) == 0) nodes_.push_back(&node);
  traverse(node);
}

// The colour parts run from 0 to 1 here, unlike plMakeTestPole, which takes 0 to 255. The text is
// centred on x, y.
void PLdrawText(osg::Group* group, float r, float g, float b, float size, float x, float y, const std::string& text) {
  if (!group) return;
  osg::ref_ptr<osgText::Text> label = new osgText::Text;
  label->setFont("fonts/academy.ttf");
  label->setColor(osg::Vec4(r, g, b, 1));
  label->setAlignment(osgText::Text::CENTER_CENTER);
  label->setCharacterSize(size);
  label->setPosition(osg::Vec3(x, y, 100));
  label->setText(text);
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  geode->addDrawable(label);
  group->addChild(geode);
}

osg::ref_ptr<osg::Geode> getMouseGeode(double x1, double y1, double x2, double y2) {
  return lineGeode(x1, y1, x2, y2, osg::Vec4(1, 0, 0, 1));
}

namespace {

// One remembered font search: its result together with the working folder and data path it was
// made under. A null font with looked set means the search was made and failed.
struct LabelFont {
  bool looked = false;
  std::string folder;
  osgDB::FilePathList dataPath;
  osg::ref_ptr<osgText::Font> font;
};
struct LabelFonts {
  std::map<std::string, LabelFont> byFile;
};

}  // namespace

// A relative font name resolves through the working folder and OSG's data path, so the search is
// repeated only when one of them has changed. A failure is kept as well, which spares a disk
// search per label, but a font file added later stays unseen until the folder or path changes. The
// result can be null.
osg::ref_ptr<osgText::Font> plLabelFont(const std::string& file) {
  LabelFont& cached = kvo::World::current().slot<LabelFonts>().byFile[file];
  std::error_code ec;
  // The error_code form does not throw; if the folder can't be read, the key is simply an empty
  // string.
  const std::string folder = std::filesystem::current_path(ec).string();
  const osgDB::FilePathList& dataPath = osgDB::getDataFilePathList();
  if (!cached.looked || cached.folder != folder || cached.dataPath != dataPath) {
    cached.looked = true;
    cached.folder = folder;
    cached.dataPath = dataPath;
    cached.font = osgText::readRefFontFile(file);
  }
  return cached.font;
}

osg::ref_ptr<osg::Geode> plMakeLineGeode(double x1, double y1, double x2, double y2, double r, double g, double b) {
  return lineGeode(x1, y1, x2, y2, osg::Vec4(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), 1));
}

// The position is built into the cylinder and the returned transform stays identity, so a matrix
// set on it later moves the pole relative to x, y. The cylinder is centred on z = 0 and reaches
// from -10 to 10. A radius of 0.5 or less, or NaN, becomes 0.5.
osg::ref_ptr<osg::MatrixTransform> plMakeTestPole(float x, float y, float r, float g, float b, double poleRadius) {
  const float radius = poleRadius > 0.5 ? static_cast<float>(poleRadius) : 0.5f;
  osg::ref_ptr<osg::ShapeDrawable> pole = new osg::ShapeDrawable(new osg::Cylinder(osg::Vec3(x, y, 0), radius, 20.0f));
  pole->setColor(osg::Vec4(r / 255.0f, g / 255.0f, b / 255.0f, 1));
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  geode->setName("tuk_test_stolbik");
  geode->addDrawable(pole);
  osg::ref_ptr<osg::MatrixTransform> t = new osg::MatrixTransform;
  t->addChild(geode);
  return t;
}

void PLaddTrotuarLine(osg::Group* group, double x1, double y1, double x2, double y2, double r, double g, double b) {
  if (!group) return;
  osg::ref_ptr<osg::Geode> geode =
      lineGeode(x1, y1, x2, y2, osg::Vec4(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), 1));
  // The two-character name lets TukGetAllByType find the kerb lines again among the group's
  // children.
  geode->setName(kKerbName);
  group->addChild(geode);
}

// Draws two lines parallel to each segment, one per side. The table is used from entry 1 up to and
// including l_st. The common distance is t1st times the lane width, plus the edge, plus any
// median: t1st 2, lane 4 and edge 1 give 9.
void drawKerbLines(const PlanTables& t, osg::Group* group, double laneWidth, double edgeWidth) {
  if (!group) return;
  Kvo2ParmClass parm;
  for (int i = 1; i <= t.l_st; ++i) {
    const double x1 = t.x1st[i], y1 = t.y1st[i], x2 = t.x2st[i], y2 = t.y2st[i];
    double h = t.t1st[i] * laneWidth + edgeWidth;
    // A median kind beyond the parameter object's table has no width to add.
    const int median = -t.t2st[i];
    if (median > 0 && median <= kMedianKinds) h += parm.KVO2widthCP(median);
    // The y difference is reversed so that (s, c) is the unit normal to the left of the direction
    // of travel. For a segment from (0,0) to (10,0) theta is 0 and the normal (0,1), so the right
    // line lies at y = -right and the left one at y = +left.
    const double theta = std::atan2(y1 - y2, x2 - x1);
    const double s = std::sin(theta), c = std::cos(theta);
    // The extra widths are asked for separately, so the two kerbs may lie at different distances
    // from the segment.
    const double right = h + znDopWidthMinus(t, i, laneWidth);
    const double left = h + znDopWidthPlus(t, i, laneWidth);
    PLaddTrotuarLine(group, x1 - right * s, y1 - right * c, x2 - right * s, y2 - right * c, 0.2, 0.2, 0.2);
    PLaddTrotuarLine(group, x1 + left * s, y1 + left * c, x2 + left * s, y2 + left * c, 0.2, 0.2, 0.2);
  }
}

// l_tas is the last used index, not a count, so 0 means one stop and a negative value none. The
// result is null both for an empty table and when a model can't be read.
osg::ref_ptr<osg::Node> znPutAllTASmarks(const PlanTables& t) {
  if (t.l_tas < 0) return nullptr;
  struct Model {
    const char* file;
    const char* missing;
    osg::ref_ptr<osg::Node> node;
  } models[] = {
      {"_kvo_data/tastop_t.ive", "tas[] mark_t ive-file not found", nullptr},
      {"_kvo_data/tastop_a.ive", "tas[] mark_a ive-file not found", nullptr},
      {"_kvo_data/tadvor.ive", "tas[] mark_v ive-file not found", nullptr},
  };
  for (Model& m : models) {
    m.node = kvo::readNodeFile(kvo::nativePath(m.file));
    // Without its markers the editor still works on the stops' table.
    if (!m.node) {
      TukSysClass::tukBox(55, 0, 1, m.missing);
      return nullptr;
    }
  }
  const auto modelOf = [&](int tip) -> osg::Node* {
    if (tip == 1 || tip == 2) return models[0].node.get();
    if (tip == 3 || tip == 4) return models[1].node.get();
    if (tip == 20) return models[2].node.get();
    return nullptr;
  };
  osg::ref_ptr<osg::Group> group = new osg::Group;
  group->setName("tastop_n");
  // The model is not copied: all stops of a kind share one node under their own transforms, so a
  // change to that node shows at each of them. A tip without a model still gets an empty
  // transform.
  const auto place = [&](osg::Node* model, float x, float y) {
    osg::ref_ptr<osg::MatrixTransform> at = new osg::MatrixTransform(osg::Matrix::translate(x, y, 0));
    if (model) at->addChild(model);
    group->addChild(at);
  };
  for (int k = 0; k <= t.l_tas && k < static_cast<int>(t.tas.size()); ++k) {
    const StopEntry& s = t.tas[k];
    if (s.tip == kDeleted) continue;
    osg::Node* model = modelOf(s.tip);
    // A double stop adds two children, the second position first, and deleted stops add none, so a
    // child's index in the group is not its index in tas.
    if (s.dbl) place(model, s.x2, s.y2);
    place(model, s.x1, s.y1);
  }
  return group;
}

}  // namespace planedit
