// What the sign editor loads from the demo installation: the sign post,
// every catalogue sign, the back of the crossing pair, the plates it
// places at all crossings, the texture of its placement poles, the marks
// of its picks, the kiosk and poster models it lines streets with, and the
// marks, markings and signs its clicks place.
#include <gtest/gtest.h>

#include <osg/ComputeBoundsVisitor>
#include <osg/Image>
#include <osg/MatrixTransform>
#include <osgDB/ReadFile>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo01sys/TukSysClass.h>
#include <manipulators/PlanTables.h>
#include <manipulators/SignCatalogue.h>
#include <manipulators/SignFunctionKeys.h>
#include <manipulators/SignKiosks.h>
#include <manipulators/SignPicks.h>
#include <manipulators/SignRac.h>
#include <manipulators/SignReturnKey.h>
#include <manipulators/SignWork.h>
#include "demo_install.h"
#include "test_util.h"

namespace {

osg::BoundingBox boundsOf(const std::string& path) {
  osg::ref_ptr<osg::Node> node = osgDB::readRefNodeFile(path);
  if (!node) return {};
  osg::ComputeBoundsVisitor bounds;
  node->accept(bounds);
  return bounds.getBoundingBox();
}

TEST(SignEditorDemo, EveryModelTheEditorLoadsIsThere) {
  const std::string demo = kvotest::demoInstallation();
  ASSERT_FALSE(demo.empty());
  std::vector<std::string> names{"zn_stolb",        "zn_5_192",       "tsmark17",       "tsmark25",
                                 "markbld_nonauto", "markbld_auto_L", "markbld_auto_W", "markbld_auto_0",
                                 "mark20bbi",       "mark30bbi",      "mark40bbi"};
  for (int g = 1; g <= signedit::kCatalogueGroups; ++g)
    for (int i = 1; i <= signedit::znCatalogueCount(g); ++i) names.push_back(signedit::znCatalogueEntry(g, i)->name);
  ASSERT_EQ(names.size(), 11u + 48u);
  for (const std::string& name : names) {
    const osg::BoundingBox box = boundsOf(demo + "/_kvo_data/" + name + ".ive");
    EXPECT_TRUE(box.valid() && box.radius() > 0.1f) << name << " is missing or empty";
  }
  // The wide plate is the wider one, both standing on the ground.
  const osg::BoundingBox narrow = boundsOf(demo + "/_kvo_data/tsmark17.ive");
  const osg::BoundingBox wide = boundsOf(demo + "/_kvo_data/tsmark25.ive");
  EXPECT_GT(wide.xMax() - wide.xMin(), narrow.xMax() - narrow.xMin() + 0.5f);
  EXPECT_NEAR(narrow.zMin(), 0, 1e-4);
  EXPECT_NEAR(wide.zMin(), 0, 1e-4);
}

// What the editor's clicks load: the marks of picks, placed signs and
// reference points, the bumps and their sign, the sign group's sign, the
// temporary pole, the origin marker, the eight lane markings and the five
// suspended signs, each named as the editor names it.
TEST(SignEditorDemo, EveryModelTheClicksLoadIsThere) {
  const std::string demo = kvotest::demoInstallation();
  ASSERT_FALSE(demo.empty());
  const std::vector<std::string> marks{"_kvo_data/edtmetka.ive", "_kvo_data/zn1mark1.ive", "_kvo_data/zn1metka.ive"};
  std::vector<std::string> racs;
  for (int t = 1; t <= 8; ++t) racs.push_back(signedit::znRacModelFile(t));
  std::vector<std::string> files = marks;
  files.insert(files.end(), racs.begin(), racs.end());
  for (const char* f : {"_kvo_data/idn_tip1.ive", "_kvo_data/idn_tip2.ive", "_kvo_data/idn_znak.ive",
                        "_kvo_data/cms_znak.ive", "_kvo_data/X-zero.ive", "_kvo_data/tmpstolb.ive"})
    files.push_back(f);
  for (int t = 1; t <= 5; ++t) files.push_back(signedit::znSuspendedModelFile(t));
  for (const std::string& f : files) {
    ASSERT_FALSE(f.empty());
    const osg::BoundingBox box = boundsOf(demo + "/" + f);
    EXPECT_TRUE(box.valid() && box.radius() > 0.1f) << f << " is missing or empty";
  }
  // The marks stand on the point they mark and show from above at the
  // plan's zoom; no two alike.
  std::set<std::string> kinds;
  for (const std::string& f : marks) {
    const osg::BoundingBox box = boundsOf(demo + "/" + f);
    EXPECT_NEAR(box.zMin(), 0, 0.01) << f;
    EXPECT_GE(box.xMax() - box.xMin(), 2.5f) << f;
    EXPECT_GE(box.yMax() - box.yMin(), 2.5f) << f;
    std::string bytes;
    EXPECT_TRUE(kvo::readFile(demo + "/" + f, bytes)) << f;
    kinds.insert(bytes);
  }
  EXPECT_EQ(kinds.size(), marks.size()) << "two marks alike";
  // Lane markings are paint: flat on the road, longer along the lane (+x,
  // the way the editor turns them) than across it; every type its own.
  kinds.clear();
  for (const std::string& f : racs) {
    const osg::BoundingBox box = boundsOf(demo + "/" + f);
    EXPECT_LT(box.zMax() - box.zMin(), 0.1f) << f;
    EXPECT_LT(box.zMax(), 0.1f) << f;
    EXPECT_GT(box.xMax() - box.xMin(), box.yMax() - box.yMin()) << f;
    std::string bytes;
    EXPECT_TRUE(kvo::readFile(demo + "/" + f, bytes)) << f;
    kinds.insert(bytes);
  }
  EXPECT_EQ(kinds.size(), racs.size()) << "two lane markings alike";
  // The bump of two lanes a side is the longer one.
  const osg::BoundingBox one = boundsOf(demo + "/_kvo_data/idn_tip1.ive");
  const osg::BoundingBox two = boundsOf(demo + "/_kvo_data/idn_tip2.ive");
  EXPECT_GT(two.xMax() - two.xMin(), one.xMax() - one.xMin() + 2.0f);
}

TEST(SignEditorDemo, PoleTextureIsBandedAlongThePole) {
  const std::string demo = kvotest::demoInstallation();
  ASSERT_FALSE(demo.empty());
  osg::ref_ptr<osg::Image> img = osgDB::readRefImageFile(demo + "/_kvo_texu/znakmarker.bmp");
  ASSERT_TRUE(img.valid());
  // Each row one colour, and the colour changes up the pole more than once.
  std::set<int> colours;
  int changes = 0;
  for (int y = 0; y < img->t(); ++y) {
    const osg::Vec4 c = img->getColor(0, y);
    for (int x = 1; x < img->s(); ++x) EXPECT_EQ(img->getColor(x, y), c) << x << "," << y;
    colours.insert(static_cast<int>(c.r() * 255) * 65536 + static_cast<int>(c.g() * 255) * 256 +
                   static_cast<int>(c.b() * 255));
    if (y > 0 && img->getColor(0, y - 1) != c) ++changes;
  }
  EXPECT_EQ(colours.size(), 2u);
  EXPECT_GE(changes, 3);
}

// The demo installation copied and entered, the path roots following it.
class SignEditorDemoCopy : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kvotest::copyDemoInstallation(dir.path()));
    ASSERT_TRUE(dir.enter());
    kvo::resetPathRoots();
  }
  void TearDown() override {
    dir.leave();
    kvo::resetPathRoots();
  }
  kvotest::WorkFolder dir;
};

// The roadside groups' marks as the editor shows them: each as long as its
// group, centred on the group's midpoint; the building marks one for each
// way a building was placed, told apart.
TEST_F(SignEditorDemoCopy, PickMarksFitWhatTheyMark) {
  auto t = std::make_unique<planedit::PlanTables>();
  const int lengths[3] = {20, 30, 40};
  for (int k = 0; k < 3; ++k) {
    planedit::PlanTables::BbiEntry& e = t->abbi[k];
    e.g = static_cast<std::int8_t>(lengths[k]);
    e.x = 100.0f * k;
    e.y = 50;
    e.s = 1;
  }
  t->l_bbi = 2;
  osg::ref_ptr<osg::Group> marks = signedit::znShowBbi(*t);
  ASSERT_TRUE(marks);
  int k = 0;
  for (unsigned i = 0; i < marks->getNumChildren(); ++i) {
    auto* at = dynamic_cast<osg::MatrixTransform*>(marks->getChild(i));
    if (!at || at->getNumChildren() == 0 || at->getName() == "bbimark") continue;
    ASSERT_LT(k, 3);
    osg::ComputeBoundsVisitor bounds;
    at->accept(bounds);
    const osg::BoundingBox& b = bounds.getBoundingBox();
    EXPECT_NEAR(b.xMax() - b.xMin(), lengths[k], 0.05) << lengths[k];
    EXPECT_NEAR((b.xMax() + b.xMin()) / 2, 100.0f * k, 0.05) << lengths[k];
    EXPECT_LT(b.yMax() - b.yMin(), 5) << lengths[k];
    ++k;
  }
  EXPECT_EQ(k, 3);

  t->bld[0] = planedit::BuildingEntry{1, 0, 'l', 1, 0, 0, 10, 0};
  t->l_bld = 0;
  signedit::PickState pick;
  pick.bldSelected = 0;
  std::set<std::string> files;
  for (const auto& [bstn, bpov] : std::vector<std::pair<int, char>>{{0, 'l'}, {3, 'l'}, {3, 'w'}, {3, 'x'}}) {
    t->bld[0].bstn = static_cast<std::uint16_t>(bstn);
    t->bld[0].bpov = bpov;
    EXPECT_TRUE(signedit::znPutBldMark(*t, pick, 0)) << bstn << bpov;
  }
  for (const char* n : {"markbld_nonauto", "markbld_auto_L", "markbld_auto_W", "markbld_auto_0"})
    files.insert(dir.read(std::string("_kvo_data/") + n + ".ive"));
  EXPECT_EQ(files.size(), 4u) << "two building marks alike";
}

// The kiosk and poster folders the sign editor reaches through
// "_p_nob01.txt" and "_p_nob02.txt" hold the demo's three kiosks and four
// poster stands, measured as they lie.
TEST_F(SignEditorDemoCopy, KioskAndPosterModelsAreFound) {
  signedit::KioskState k;
  ASSERT_EQ(signedit::prepKioAfs(k), 0);
  EXPECT_EQ(k.l_kio, 2);
  EXPECT_EQ(k.l_afs, 3);
  std::vector<float> lengths = k.kioLen;
  std::sort(lengths.begin(), lengths.end());
  ASSERT_EQ(lengths.size(), 3u);
  EXPECT_NEAR(lengths[0], 2.4f, 0.01f);
  EXPECT_NEAR(lengths[2], 3.6f, 0.01f);
  EXPECT_NEAR(k.afsLen, 2.5f, 0.01f);
  EXPECT_NEAR(k.afsWid, 0.4f, 0.01f);
  signedit::znFreeKioAfsBuffers(k);
}

// Every object library of the installation as the object dialog reaches
// it: its folder file names the drive, each model's name starts with its
// own five-digit number, and F8 shows each model at the mark and Return
// stores it with its library and number.
TEST_F(SignEditorDemoCopy, EveryObjectLibraryPlacesAndStoresEachOfItsModels) {
  std::map<int, std::vector<std::string>> libraries;
  for (const auto& folder : std::filesystem::directory_iterator("drive_d/dat_qvkvo/kvo_ive")) {
    const std::string name = folder.path().filename().string();
    ASSERT_EQ(name.rfind("kvo_nob", 0), 0u) << name;
    std::vector<std::string>& models = libraries[std::stoi(name.substr(7))];
    std::set<int> numbers;
    for (const auto& file : std::filesystem::directory_iterator(folder.path())) {
      const std::string model = file.path().filename().string();
      ASSERT_TRUE(model.size() > 5 && std::all_of(model.begin(), model.begin() + 5, ::isdigit)) << model;
      EXPECT_TRUE(numbers.insert(std::stoi(model.substr(0, 5))).second) << "two models numbered as " << model;
      models.push_back(model);
    }
    EXPECT_FALSE(models.empty()) << name;
  }
  EXPECT_EQ(libraries.size(), 3u) << "kiosks, poster stands, objects";

  std::vector<int> boxes;
  TukSysClass::setPresenter([&](const TukSysClass::Box& b) {
    boxes.push_back(b.number);
    return 0;
  });
  ASSERT_TRUE(dir.write("answers/keep", ""));
  ::setenv("KVO_DIALOG_SCRIPT", (dir / "answers").c_str(), 1);
  auto t = std::make_unique<planedit::PlanTables>();
  signedit::SignEditorState s;
  signedit::znResetState(s, 1);
  signedit::SignWork w;
  osg::ref_ptr<osg::Group> root = new osg::Group, models = new osg::Group;
  signedit::SignMarkContext m{s, *t, models.get(), root.get()};
  signedit::SignClickContext c{m, w};
  s.znFreePlacement = 1;
  int placed = 0;
  for (const auto& [library, files] : libraries) {
    char index[32];
    std::snprintf(index, sizeof index, "_p_nob%02d.txt", library);
    EXPECT_EQ(dir.read(index).substr(0, 1), "D") << index;
    for (const std::string& file : files) {
      SCOPED_TRACE(std::to_string(library) + " " + file);
      ASSERT_TRUE(dir.write("answers/kwb08par.out",
                            std::to_string(library) + "\n" + file + "\n0\n1\n0\n0\n0\n\n0\n0\n0\n"));
      ASSERT_TRUE(dir.write("answers/kwb08res.out", "1\n"));
      s.znSignX = 10.0 * placed;
      s.znSignY = 5;
      s.znMode = 5;
      ASSERT_TRUE(signedit::znFunctionKey(c, signedit::kKeyF8));
      ASSERT_EQ(s.znMode, 6) << "not shown";
      ASSERT_TRUE(signedit::znReturnKey(c));
      EXPECT_EQ(s.znMode, 3);
      ASSERT_EQ(t->l_nob, placed);
      const planedit::ObjectEntry& e = t->nob[placed];
      EXPECT_EQ(e.d, library);
      EXPECT_EQ(e.nameInd, std::stoi(file.substr(0, 5)));
      EXPECT_EQ(e.x, 10.0f * placed);
      EXPECT_EQ(e.y, 5.0f);
      ++placed;
    }
  }
  EXPECT_EQ(placed, 10);
  EXPECT_TRUE(boxes.empty());
  ::unsetenv("KVO_DIALOG_SCRIPT");
  TukSysClass::setPresenter(nullptr);
}

}  // namespace
