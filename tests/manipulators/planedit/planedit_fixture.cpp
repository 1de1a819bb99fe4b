#include "planedit_fixture.h"

#include <cluster/VornCluster.h>
#include <kvo01sys/TukSysClass.h>

namespace plantest {

namespace {
class Recorder : public ClusterActionHandler {
 public:
  explicit Recorder(std::shared_ptr<std::vector<Queued>> out) : out_(std::move(out)) {}
  void handleAction(osgViewer::CompositeViewer*, ClusterAction* a) override {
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
  const int i = ++t.l_st;
  t.x1st[i] = static_cast<float>(x1);
  t.y1st[i] = static_cast<float>(y1);
  t.x2st[i] = static_cast<float>(x2);
  t.y2st[i] = static_cast<float>(y2);
  t.t1st[i] = static_cast<std::uint8_t>(lanes);
  t.t2st[i] = 0;
  t.t3st[i] = 1;
  t.t4st[i] = -1;
  t.c1st[i] = t.c2st[i] = 0;
  return i;
}

}  // namespace plantest
