/*
 * Catches the messages and cluster actions of the plan editor so that a test can check them. SetUp
 * installs a presenter that logs messages and answers questions, and a handler that logs actions;
 * the take functions hand over a log and empty it. Actions reach theirs only when takeActions runs
 * the cluster's queue. TearDown removes both hooks, as the presenter points into the fixture. The
 * other functions build input: segments, mark models, zone files and a scene with entries in many
 * tables.
 */
#include "planedit_fixture.h"

#include <osgDB/WriteFile>

#include <cluster/VornCluster.h>
#include <kvo/bytes.h>
#include <kvo01sys/TukSysClass.h>
#include <manipulators/PlanCodes.h>
#include <manipulators/PlanGraph.h>
#include <manipulators/PlanNetwork.h>
#include <manipulators/PlanSceneFiles.h>

#include "plan_segment.h"

namespace plantest {

namespace {
class Recorder : public ClusterActionHandler {
 public:
  // The list is shared with the fixture, so it lives as long as either holds it.
  explicit Recorder(std::shared_ptr<std::vector<Queued>> out) : out_(std::move(out)) {}
  void handleAction(osgViewer::CompositeViewer*, ClusterAction* a) override {
    // Copied by length, so zero bytes inside the payload are kept; null data of size 0 gives an
    // empty payload.
    out_->push_back({a->id, std::string(a->data ? a->data : "", static_cast<std::size_t>(a->size))});
  }

 private:
  std::shared_ptr<std::vector<Queued>> out_;
};
}  // namespace

void PlanTest::SetUp() {
  ASSERT_TRUE(folder.enter());
  TukSysClass::setPresenter([this](const TukSysClass::Box& b) {
    boxes.push_back(b.number);
    boxTexts.push_back(b.text);
    // Kind 3 is a question and gets the test's answer; the others get 0.
    return b.kind == 3 ? answer : 0;
  });
  VornCluster::instance()->setActionHandler(new Recorder(queued));
}

void PlanTest::TearDown() {
  TukSysClass::setPresenter(nullptr);
  VornCluster::instance()->setActionHandler(nullptr);
}

std::vector<int> PlanTest::takeBoxes() {
  std::vector<int> out;
  out.swap(boxes);
  return out;
}

std::vector<Queued> PlanTest::takeActions() {
  // Actions wait in the cluster until they are run; without this call the list would miss those
  // queued since the last one.
  VornCluster::instance()->runActions(nullptr);
  std::vector<Queued> out;
  out.swap(*queued);
  return out;
}

std::vector<int> PlanTest::takeActionIds() {
  std::vector<int> ids;
  for (const Queued& q : takeActions()) ids.push_back(q.id);
  return ids;
}

int PlanTest::addSegment(double x1, double y1, double x2, double y2, int lanes) {
  const int i = kvotest::addSegment(t, static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                                    static_cast<float>(y2));
  t.t1st[i] = static_cast<std::uint8_t>(lanes);
  t.t2st[i] = 0;
  t.t3st[i] = 1;
  t.t4st[i] = -1;
  // Both ends start free, even where they touch another segment; plMakeUref joins them afterwards.
  t.c1st[i] = t.c2st[i] = 0;
  return i;
}

void writeMarkModel(const std::string& stem) {
  osg::ref_ptr<osg::Geode> model = planedit::getMouseGeode(0, 0, 1, 1);
  model->setName(stem);
  ASSERT_TRUE(osgDB::writeNodeFile(*model, "_kvo_data/" + stem + ".ive")) << stem;
}

std::string zoneFile(double xmin, double ymin, double xmax, double ymax) {
  std::string out;
  kvo::ByteWriter w(out);
  for (double v : {xmin, ymin, xmax, ymax}) w.f64(v);
  return out;
}

void generatedScene(planedit::PlanTables& t) {
  using namespace planedit;
  t = PlanTables();
  // Three streets each way, 120 m apart; cutting makes the junctions.
  for (int k = 0; k < 3; ++k) {
    const float c = 120.0f * k;
    // For k = 1 this gives the streets y = 120 and x = 120, which cross at (120, 120); each street
    // meets the others at 0, 120 and 240.
    const float ends[2][4] = {{0, c, 240, c}, {c, 0, c, 240}};
    for (const float* e : ends) {
      const int i = kvotest::addSegment(t, e[0], e[1], e[2], e[3]);
      t.t1st[i] = static_cast<std::uint8_t>(1 + k % 2);
      t.t2st[i] = static_cast<std::int8_t>(k == 1 ? -2 : 0);
      t.t3st[i] = 1;
    }
  }
  // The cut comes first, since it makes new segments and the references and codes below go by
  // segment number.
  plSplitST(t);
  plMakeUref(t);
  znAddStreetCode(t, 1, 951);
  znAddStreetCode(t, 2, -921);
  znAddStreetCode(t, 1, 2001);
  znAddStreetCode(t, 3, 950);
  // Taking 951 out again leaves 2001 on segment 1 and a code pool that has seen a removal.
  znRemoveStreetCode(t, 1, 951);

  t.l_car = 2;
  t.carX[1] = 30;
  t.carY[1] = -5.6f;
  t.carX[2] = 60;
  t.carY[2] = 5.6f;
  t.carHeading[2] = 3.14159265358979;

  t.sta_len = 25;
  t.sta_wid = 8;
  for (int k = 0; k < 4; ++k) {
    BuildingEntry& b = t.bld[k];
    b = BuildingEntry{static_cast<std::uint16_t>(1 + k), static_cast<std::uint16_t>(k), k % 2 ? 'w' : 'l',
                      static_cast<std::uint8_t>(k == 2 ? kDeleted : 1), 20.0f + 40 * k, 20, 50.0f + 40 * k, 20};
  }
  // This is the last index, 3 for four entries, and the deleted entry 2 still counts. The cars
  // above are numbered from 1 instead.
  t.l_bld = 3;

  for (int k = 0; k < 5; ++k) {
    SignEntry& s = t.znak1[k];
    s.x = 10.0f + 20 * k;
    s.y = -8;
    s.z = 0.5f;
    s.a = 90.0f * k;
    s.s = 1 + k % 3;
    s.k = static_cast<std::uint8_t>(1 + k % 3);
    s.g1 = 3;
    s.n1 = static_cast<std::uint8_t>(14 + k);
    s.g2 = 8;
    s.n2 = 1;
    s.g3 = 5;
    s.n3 = 19;
    s.b = k == 1 ? kDeleted : static_cast<std::uint8_t>(1 + k % 2);
    s.r = 254;
    s.nom = static_cast<std::int16_t>(100 + k);
  }
  t.l_znak1 = 4;
  t.tabs1_g[0] = 3;
  t.tabs1_n[0] = 18;
  t.l_tabs1 = 0;
  t.zpodv[0] = BeamEntry{7, 0, 20, 0, -20};
  t.zpodv[1] = BeamEntry{kDeletedBeam, 1, 1, 1, 1};
  t.l_zpodv = 1;
  // Comes after the signs and beams are filled in, as it works on the tables as they stand.
  plFillZref(t);
  for (int k = 0; k < 3; ++k) {
    t.rac[k] = ArrowEntry{static_cast<std::int16_t>(1 + k), static_cast<std::uint8_t>(1 + k % 2),
                          static_cast<std::int16_t>(k), 50.0f + k, -3, 3.14f, static_cast<std::uint8_t>(1 + k),
                          static_cast<std::uint8_t>(k == 2 ? kDeleted : 1 + k)};
  }
  t.l_rac = 2;
  CmsEntry& c = t.cms[0];
  c.s = 2;
  c.n = 1;
  c.k = 4;
  c.x1 = 118;
  c.y1 = 60;
  c.x2 = 122;
  c.y2 = 60;
  for (int k = 0; k < 4; ++k) {
    c.px[k] = 110.0f + 5 * k;
    c.py[k] = 55;
    c.pa[k] = 1.5708f * k;
  }
  c.b = 14;
  t.l_cms = 0;
  t.idn[0] = BumpEntry{3, 1, 60, 240, 0, 60, 236, 0, 0};
  t.idn[1] = BumpEntry{4, 2, 120, 30, 1.57f, 124, 30, 1.57f, 1};
  t.l_idn = 1;
  for (int k = 0; k < 3; ++k)
    t.svt[k] = LightEntry{118.0f + k, 118, 2, 45.0f * k, 0, 2 + k, static_cast<std::uint8_t>(k == 1 ? kDeleted : 0),
                          1, 2, 3};
  t.l_svt = 2;
  const std::string names = "Lesnaya" "Sadovaya";
  t.stnm.replace(0, names.size(), names);
  // The names lie end to end without a separator, 15 letters in all, so the last index is 14. stn2
  // holds the index of each name's last letter, 6 and 14.
  t.max_stnm = static_cast<int>(names.size()) - 1;
  t.stn2[0] = 6;
  t.stn2[1] = static_cast<std::int16_t>(t.max_stnm);
  t.stn1[0] = 0;
  t.stn1[1] = 1;
  t.l_stn = 1;
  for (int j = 1; j <= t.l_st; ++j) {
    // Gives 0, 1, -1 for j = 1, 2, 3, and so on in turn.
    t.stid[j] = static_cast<std::int16_t>(j % 3 - 1);
    t.mn[j] = LabelPlace{1, 90, 10.0f * j, 4};
    if (j % 2) t.mw[j] = LabelPlace{0, 270, 10.0f * j, -4};
  }
  PlateEntry p;
  p.mod = 2;
  p.ist = 1;
  p.x = 5;
  p.y = 5;
  p.a = 45;
  p.b = 1;
  p.fl = 1;
  p.br = 1;
  p.nom = 3;
  p.nt1 = 0;
  p.nt2 = 1;
  p.nt3 = -1;
  t.nts[0] = p;
  t.nts[1] = p;
  t.nts[1].b = kDeleted;
  t.l_nts = 1;
  // nts holds copies by now, so these changes to p reach only pts.
  p.brev = 1;
  p.nt3 = 1;
  t.pts[0] = p;
  t.l_pts = 0;
  for (int k = 0; k < 4; ++k) {
    ObjectEntry& o = t.nob[k];
    o.b = k == 1 ? kDeleted : 1;
    o.d = static_cast<std::uint8_t>(k);
    o.x = 10.0f * k;
    o.y = 130;
    o.a = 30;
    o.s = 1.5f;
    o.l = 300;
    o.nom = static_cast<std::int16_t>(k);
    o.nameInd = static_cast<std::int16_t>(k + 1);
  }
  t.l_nob = 3;
  t.tas[0] = StopEntry{1, 1, 1, 40, -8, 40, 8};
  t.tas[1] = StopEntry{3, 0, 2, 240, 40, 0, 0};
  t.tas[2] = StopEntry{20, 0, 4, 125, 200, 0, 0};
  t.l_tas = 2;
}

}  // namespace plantest
