// A single master in one process, and a primary with a receiver in the same
// process for the read side.

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include <cluster/CompositeClusterViewer.h>
#include "cluster_viewer.h"
#include "test_util.h"

namespace {

// A primary's settings on a port the system chooses; the settings tell it
// once configured.
vorn::ClusterSettings primarySettings() {
  // Callers configure the primary with port 0 first, then copy its settings().port into the same
  // struct before configuring the peers, which so find the port the system gave.
  vorn::ClusterSettings s;
  s.role = vorn::Role::Primary;
  s.port = 0;
  return s;
}

struct Log {
  std::vector<std::string> lines;
};

// Holds plain pointers, so the cluster and the log must outlive it; the tests declare both before
// the viewer that gets the handler, and locals are destroyed in reverse order.
class Handler : public ClusterActionHandler {
 public:
  Handler(VornCluster* c, Log* log) : c_(c), log_(log) {}
  void handleAction(osgViewer::CompositeViewer* viewer, ClusterAction* a) override {
    // The payload is a pointer and a length with no promise of a closing zero, so the string is
    // built from both. A null payload logs as an empty string, which leaves the trailing space in
    // "frame 0 action 4 ".
    log_->lines.push_back("frame " + std::to_string(c_->frameNumber()) + " action " +
                          std::to_string(a->id) + " " + std::string(a->data ? a->data : "", a->size));
    if (a->id == 1) c_->addAction(new ClusterAction(2, "queued in 1", 11));
  }

 private:
  VornCluster* c_;
  Log* log_;
};

class Obj : public ISerializable {
 public:
  Obj(int k, Log* log) : k_(k), log_(log) {}
  void write(DataConverter* c) override {
    log_->lines.push_back("write " + std::to_string(k_));
    // The value names its writer and its turn: object 1 writes 101, then 102, and object 2 writes
    // 201, then 202. A read by the wrong object or in the wrong frame therefore shows in the log.
    c->write4(std::int32_t(k_ * 100 + ++n_));
  }
  void read(DataConverter* c) override {
    log_->lines.push_back("read " + std::to_string(k_) + " " + std::to_string(c->read4()));
  }

 private:
  int k_;
  int n_ = 0;
  Log* log_;
};

TEST(SingleMaster, ActionsRunInQueueOrderInTheNextFrameOnTheSender) {
  VornCluster c;
  ASSERT_TRUE(c.configure(vorn::ClusterSettings()));
  EXPECT_TRUE(c.isSingleMaster());
  EXPECT_TRUE(c.isMaster());
  EXPECT_FALSE(c.isPrimaryMaster() || c.isSecondaryMaster() || c.isSlave() || c.isPanel());
  Log log;
  auto viewer = kvotest::makeClusterViewer(&c);
  viewer->setClusterHandler(new Handler(&c, &log));
  c.addAction(new ClusterAction(1, "one", 3));
  c.addAction(ClusterAction(3, "three", 5));
  c.addAction(new ClusterAction(4, nullptr, 0));
  EXPECT_TRUE(log.lines.empty()) << "queued actions wait for the frame";
  viewer->frame();
  viewer->frame();
  viewer->frame();
  // The first frame runs the three actions while frameNumber() is still 0. Action 2, queued during
  // that frame, waits for frame 1. The third frame has nothing to run but still counts, so the
  // number ends at 3.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"frame 0 action 1 one", "frame 0 action 3 three",
                                                  "frame 0 action 4 ", "frame 1 action 2 queued in 1"}));
  EXPECT_EQ(c.frameNumber(), 3u);
}

TEST(SingleMaster, ActionsKeepTheirOwnCopyOfThePayload) {
  char payload[] = "abcd";
  osg::ref_ptr<ClusterAction> a = new ClusterAction(7, payload, 4);
  payload[0] = 'X';
  EXPECT_EQ(std::string(a->data, 4), "abcd");
  osg::ref_ptr<ClusterAction> none = new ClusterAction(8, nullptr, 5);
  EXPECT_EQ(none->data, nullptr);
  EXPECT_EQ(none->size, 0);
  osg::ref_ptr<ClusterAction> negative = new ClusterAction(9, payload, -3);
  EXPECT_EQ(negative->size, 0);
  // Moved through a stream and back.
  DataConverter d;
  a->write(&d);
  osg::ref_ptr<ClusterAction> b = new ClusterAction;
  d.load(d.bytes());
  ASSERT_TRUE(b->read(&d));
  EXPECT_EQ(b->id, 7);
  EXPECT_EQ(std::string(b->data, b->size), "abcd");
  DataConverter shortStream;
  // The length is given because the zeros inside would end a plain C string. Read as little-endian
  // 32-bit values, the bytes hold id 7 and size 16, but only the two bytes "ab" follow, so read()
  // must refuse them.
  shortStream.load(std::string("\7\0\0\0\x10\0\0\0ab", 10));
  EXPECT_FALSE(b->read(&shortStream));
  EXPECT_EQ(b->id, 7);
}

TEST(SingleMaster, ActiveObjectsWriteInRegistrationOrderEveryFrame) {
  VornCluster c;
  Log log;
  Obj a(1, &log), b(2, &log), d(3, &log);
  c.addActiveObject(&b);
  // Registered second, so it writes second although it is object 1; the flag passed here does not
  // change its place.
  c.addActiveObject(&a, true);
  c.addActiveObject(&d);
  auto viewer = kvotest::makeClusterViewer(&c);
  viewer->frame();
  viewer->frame();
  EXPECT_EQ(log.lines, (std::vector<std::string>{"write 2", "write 1", "write 3", "write 2",
                                                  "write 1", "write 3"}));
  EXPECT_EQ(c.getNumPanels(), 0);
}

TEST(ClusterInProcess, AReceiverReadsInRegistrationOrderAfterTheFramesActions) {
  VornCluster master, slave;
  vorn::ClusterSettings s = primarySettings();
  s.slaves = 1;
  s.panels = 1;
  s.peers = {"127.0.0.1"};
  ASSERT_TRUE(master.configure(s));
  s.port = master.settings().port;
  ASSERT_GT(s.port, 0);
  s.role = vorn::Role::Slave;
  s.id = 1;
  s.screenAngle = -45;
  ASSERT_TRUE(slave.configure(s));
  EXPECT_TRUE(slave.isSlave());
  EXPECT_FLOAT_EQ(slave.screenAngle, -45.0f);
  master.joinTimeoutMs = 300;  // the panel never comes

  Log mlog, slog;
  Obj m1(1, &mlog), m2(2, &mlog), s1(1, &slog), s2(2, &slog);
  master.addActiveObject(&m1);
  master.addActiveObject(&m2);
  slave.addActiveObject(&s1);
  slave.addActiveObject(&s2);
  auto mv = kvotest::makeClusterViewer(&master);
  mv->setClusterHandler(new Handler(&master, &mlog));
  auto sv = kvotest::makeClusterViewer(&slave);
  sv->setClusterHandler(new Handler(&slave, &slog));

  // The receiver's own queueing is dropped: the master's copy comes.
  slave.addAction(new ClusterAction(99, nullptr, 0));
  master.addAction(new ClusterAction(1, "x", 1));
  // Both ends run in this thread, so the master sends two complete frames before the slave reads
  // one. The slave then takes one frame per receiveFrame() call.
  mv->frame();
  // Written between the two frames, so the values belong to the second: the slave's converter is
  // empty after its first receive and yields both after the next.
  master.dataConverter.write8(72.5);
  master.dataConverter.write8(3000.0);
  mv->frame();
  ASSERT_EQ(slave.receiveFrame(sv.get(), 5000), VornCluster::Receive::Frame);
  EXPECT_EQ(slave.dataConverter.size(), 0u);
  ASSERT_EQ(slave.receiveFrame(sv.get(), 5000), VornCluster::Receive::Frame);
  EXPECT_EQ(slave.dataConverter.read8(), 72.5);
  EXPECT_EQ(slave.dataConverter.read8(), 3000.0);
  EXPECT_EQ(master.dataConverter.size(), 0u) << "the panel stream starts empty each frame";
  // Each frame's action comes before its reads. Action 99 is absent, and action 2 comes once: the
  // slave's handler queues one too when it runs action 1, but that is dropped like 99 and the
  // master's copy arrives. The first frame is number 1 here, where a single master's handler saw
  // 0.
  EXPECT_EQ(slog.lines, (std::vector<std::string>{"frame 1 action 1 x", "read 1 101", "read 2 201",
                                                   "frame 2 action 2 queued in 1", "read 1 102",
                                                   "read 2 202"}));
  master.endRun();
  EXPECT_EQ(slave.receiveFrame(sv.get(), 5000), VornCluster::Receive::End);
  // The end is lasting: a further call reports it again, even with no time to wait.
  EXPECT_EQ(slave.receiveFrame(sv.get(), 0), VornCluster::Receive::End);
}

TEST(ClusterInProcess, SettingsFileMissingMeansASingleMaster) {
  kvotest::WorkFolder dir;
  VornCluster c;
  c.readSettings(dir / "pcluster.txt");
  EXPECT_TRUE(c.isSingleMaster());
  kvotest::writeText(dir / "pcluster.txt", "single\nS\n127.0.0.1\n5560\n3\n0\n1\n0\n0\n1\n");
  c.readSettings(dir / "pcluster.txt");
  EXPECT_EQ(c.getId(), 3);
  EXPECT_EQ(c.getIP(), "127.0.0.1");
  EXPECT_EQ(c.getNumPanels(), 1);
  EXPECT_TRUE(FileCopy::copy(c.getIP(), c.copyPort));
}

TEST(ClusterInProcessDeathTest, AMalformedSettingsFileIsFatal) {
  kvotest::WorkFolder dir;
  kvotest::writeText(dir / "pcluster.txt", "single\nS\nlocalhost\n5560\n0\n0\n1\n0\n0\n0\n");
  EXPECT_EXIT(
      {
        VornCluster c;
        c.readSettings(dir / "pcluster.txt");
      },
      testing::ExitedWithCode(2), "pcluster.txt \\(line 3");
}

}  // namespace

namespace {

TEST(ClusterInProcess, ASecondaryMasterAndThePanelFollowThePrimary) {
  VornCluster primary, secondary, panel;
  vorn::ClusterSettings s = primarySettings();
  s.panels = 1;
  s.secondaries = 1;  // no peer list: the master's own address may join
  ASSERT_TRUE(primary.configure(s));
  s.port = primary.settings().port;
  ASSERT_GT(s.port, 0);
  s.role = vorn::Role::Secondary;
  ASSERT_TRUE(secondary.configure(s));
  s.role = vorn::Role::Panel;
  s.id = 4;
  ASSERT_TRUE(panel.configure(s));
  EXPECT_TRUE(secondary.isMaster() && secondary.isSecondaryMaster() && !secondary.isPrimaryMaster());
  EXPECT_TRUE(panel.isPanel() && !panel.isMaster());
  primary.joinTimeoutMs = 5000;

  Log plog, slog;
  auto pv = kvotest::makeClusterViewer(&primary);
  pv->setClusterHandler(new Handler(&primary, &plog));
  auto sv = kvotest::makeClusterViewer(&secondary);
  sv->setClusterHandler(new Handler(&secondary, &slog));
  auto panelViewer = kvotest::makeClusterViewer(&panel);

  primary.addAction(new ClusterAction(5, "go", 2));
  for (int i = 0; i < 5; ++i) {
    primary.dataConverter.write8(10.0 * i);
    primary.dataConverter.write8(1000.0 * i);
    pv->frame();
  }
  EXPECT_EQ(primary.joinedPeers(), 2);
  // The secondary runs its own loop and takes what has come.
  for (int i = 0; i < 400 && secondary.frameNumber() < 5; ++i) {
    sv->frame();
    // Up to 400 turns with 5 ms pauses give the frames about two seconds to arrive; the turn limit
    // makes the test fail instead of hang if they do not.
    if (secondary.frameNumber() < 5) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(secondary.frameNumber(), 5u);
  EXPECT_EQ(slog.lines, (std::vector<std::string>{"frame 1 action 5 go"}));
  // The panel reads its two values in each frame.
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(panel.receiveFrame(panelViewer.get(), 5000), VornCluster::Receive::Frame);
    // Each frame carries just its own pair: at i = 3 the panel reads 30 and 3000, not values left
    // from earlier frames.
    EXPECT_EQ(panel.dataConverter.read8(), 10.0 * i);
    EXPECT_EQ(panel.dataConverter.read8(), 1000.0 * i);
  }
  pv->setDone(true);
  pv->frame();  // a done viewer does nothing more
  primary.endRun();
  // The secondary learns of the end through its own frames, which then mark its viewer as done, so
  // the loop has to keep calling frame().
  for (int i = 0; i < 400 && !sv->done(); ++i) {
    sv->frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(sv->done());
  // End straight after the five frames also shows that the done viewer's frame sent nothing.
  EXPECT_EQ(panel.receiveFrame(panelViewer.get(), 5000), VornCluster::Receive::End);
}

}  // namespace

namespace {

TEST(ClusterInProcess, TheMastersTimeAndViewReachTheSlave) {
  VornCluster master, slave;
  vorn::ClusterSettings s = primarySettings();
  s.slaves = 1;
  ASSERT_TRUE(master.configure(s));
  s.port = master.settings().port;
  ASSERT_GT(s.port, 0);
  s.role = vorn::Role::Slave;
  ASSERT_TRUE(slave.configure(s));
  master.joinTimeoutMs = 5000;
  const osg::Matrixd view = osg::Matrixd::lookAt(osg::Vec3d(1, 2, 3), osg::Vec3d(), osg::Vec3d(0, 0, 1));
  master.runActions(nullptr);
  master.publishFrame(2.5, &view);
  double t = 0;
  osg::Matrixd got;
  ASSERT_EQ(slave.receiveFrame(nullptr, 5000, &t, &got), VornCluster::Receive::Frame);
  EXPECT_EQ(t, 2.5);
  // The comparison is exact: a view from (1, 2, 3) has elements that a float would round, so the
  // matrix must travel in full double precision.
  EXPECT_EQ(got, view);
  // Nothing more has come: the wait ends empty-handed.
  EXPECT_EQ(slave.receiveFrame(nullptr, 50, &t, &got), VornCluster::Receive::Nothing);
}

}  // namespace
