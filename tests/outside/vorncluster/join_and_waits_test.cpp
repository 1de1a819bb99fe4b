// Who the primary master counts as joined, and the waits that the time
// scale stretches.
#include <sys/stat.h>
#include <unistd.h>
#include <zmq.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <cluster/ClusterFrame.h>
#include <cluster/VornCluster.h>
#include <kvo/bytes.h>
#include <kvo/clock.h>
#include <kvo/devicelink.h>
#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo01sys/TukSysClass.h>
#include "test_util.h"

namespace {

vorn::ClusterSettings primarySettings(int slaves) {
  vorn::ClusterSettings s;
  s.role = vorn::Role::Primary;
  s.port = 0;  // the system chooses
  s.slaves = slaves;
  s.peers = {"127.0.0.1"};
  return s;
}

vorn::ClusterSettings peerSettings(vorn::Role role, int port, int id) {
  vorn::ClusterSettings s;
  s.role = role;
  s.port = port;
  s.id = id;
  return s;
}

// A subscriber on loopback that takes every frame but never says who it is.
struct PlainSubscriber {
  void* ctx = zmq_ctx_new();
  void* sock = zmq_socket(ctx, ZMQ_SUB);
  explicit PlainSubscriber(int port) {
    zmq_setsockopt(sock, ZMQ_SUBSCRIBE, "", 0);
    const std::string ep = "tcp://127.0.0.1:" + std::to_string(port);
    zmq_connect(sock, ep.c_str());
  }
  ~PlainSubscriber() {
    int linger = 0;
    zmq_setsockopt(sock, ZMQ_LINGER, &linger, sizeof linger);
    zmq_close(sock);
    zmq_ctx_term(ctx);
  }
  // Whether a message arrives within ms.
  bool receives(int ms) {
    zmq_pollitem_t item{sock, 0, ZMQ_POLLIN, 0};
    return zmq_poll(&item, 1, ms) == 1;
  }
  // The next message's bytes once receives() said one is there.
  std::string take() {
    zmq_msg_t m;
    zmq_msg_init(&m);
    std::string out;
    if (zmq_msg_recv(&m, sock, 0) >= 0)
      out.assign(static_cast<const char*>(zmq_msg_data(&m)), zmq_msg_size(&m));
    zmq_msg_close(&m);
    return out;
  }
};

// The master's first frame waits for its slave, not for rogue: rogue gets
// nothing (else rogueCounted is said), then a slave of the master's joins
// within the wait and gets frame 1. The first frame goes out on a thread
// joined before any assertion can leave.
void firstFrameWaitsForTheSlave(VornCluster& master, PlainSubscriber& rogue, const char* rogueCounted) {
  master.joinTimeoutMs = 60000;
  std::thread first([&] { master.publishFrame(0.0, nullptr); });
  EXPECT_FALSE(rogue.receives(1500)) << rogueCounted;
  VornCluster slave;
  const bool configured = slave.configure(peerSettings(vorn::Role::Slave, master.settings().port, 1));
  first.join();
  ASSERT_TRUE(configured) << slave.lastReport();
  EXPECT_EQ(slave.lastReport(), "") << "the slave found the key";
  EXPECT_EQ(master.joinedPeers(), 1);
  EXPECT_EQ(master.lastReport(), "") << "the slave joined within the wait";
  EXPECT_EQ(slave.receiveFrame(nullptr, 30000), VornCluster::Receive::Frame) << slave.lastReport();
  EXPECT_EQ(slave.frameNumber(), 1u) << "the slave did not join late";
  slave.close();
}

// A subscriber that does not name itself, and a panel that this run does
// not have, do not end the primary's wait for its slave: the slave it waits
// for gets the first frame.
TEST(ClusterJoin, OnlyAPeerThatNamesAnExpectedRoleIsCounted) {
  VornCluster master;
  ASSERT_TRUE(master.configure(primarySettings(1))) << master.lastReport();
  const int port = master.settings().port;
  PlainSubscriber rogue(port);
  VornCluster panel;
  ASSERT_TRUE(panel.configure(peerSettings(vorn::Role::Panel, port, 2))) << panel.lastReport();

  // Were either counted, the first frame would go out to them now.
  firstFrameWaitsForTheSlave(master, rogue, "the primary stopped waiting for its slave");
  panel.close();
  master.close();
}

// A program on the master's computer that names itself as a slave, as the
// join spells it, subscribing and every.
struct NamingSubscriber : PlainSubscriber {
  NamingSubscriber(int port, const std::string& key) : PlainSubscriber(port) {
    std::string topic;
    kvo::ByteWriter w(topic);
    w.bytes("KVCJ", 4);
    w.u8(2);  // the join's version
    w.u8(static_cast<std::uint8_t>(vorn::Role::Slave));
    w.u8(1);
    w.u64(0x1234);
    w.bytes(key.data(), key.size());
    zmq_setsockopt(sock, ZMQ_SUBSCRIBE, topic.data(), topic.size());
  }
};

// The primary leaves a key of the run in the user's private run folder; a
// peer on its computer counts as joined only when it names itself with
// it, so another user's program over the loopback cannot stand in for a
// slave. The key goes with the run.
TEST(ClusterJoin, ALocalPeerCountsOnlyWithTheRunsKey) {
  VornCluster master;
  ASSERT_TRUE(master.configure(primarySettings(1))) << master.lastReport();
  const int port = master.settings().port;
  const std::string keyPath = kvo::runFolder() + "/cluster-" + std::to_string(port) + ".key";
  std::string key;
  ASSERT_TRUE(kvo::readFile(keyPath, key)) << "the primary leaves its key";
  ASSERT_EQ(key.size(), 16u);
  master.joinTimeoutMs = 1500;
  NamingSubscriber rogue(port, std::string(16, '\0'));
  master.publishFrame(0.0, nullptr);
  EXPECT_EQ(master.joinedPeers(), 0) << "a slave's name without the key";
  EXPECT_EQ(master.lastReport(), "0 of 1 processes joined; the run goes on without the others");
  NamingSubscriber named(port, key);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (master.joinedPeers() == 0 && std::chrono::steady_clock::now() < until) master.publishFrame(0.0, nullptr);
  EXPECT_EQ(master.joinedPeers(), 1) << "the same name with the key";
  master.close();
  EXPECT_FALSE(kvo::fileExists(keyPath));
}

// An installation home of the test's own ($KVO_HOME) and a runtime folder
// of the account ($XDG_RUNTIME_DIR), both put back at the end; the boxes
// the processes show.
class KeyFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    for (Saved& v : saved_) {
      const char* value = std::getenv(v.name);
      v.had = value != nullptr;
      if (value) v.value = value;
    }
    useHome(home);
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    TukSysClass::setPresenter([this](const TukSysClass::Box& b) {
      boxes.push_back(b);
      return 0;
    });
  }
  void TearDown() override {
    TukSysClass::setPresenter({});
    for (const Saved& v : saved_) {
      if (v.had)
        ::setenv(v.name, v.value.c_str(), 1);
      else
        ::unsetenv(v.name);
    }
    kvo::resetPathRoots();
  }
  static void useHome(const kvotest::WorkFolder& dir) {
    ::setenv("KVO_HOME", dir.path().c_str(), 1);
    kvo::resetPathRoots();
  }
  // The key files under the runtime folder.
  std::vector<std::string> keysInRuntime() const {
    std::vector<std::string> keys;
    for (const std::string& d : kvo::listDirectory(runtime.path(), "*", kvo::ListKind::Dirs))
      for (const std::string& f : kvo::listDirectory(runtime / d, "*.key", kvo::ListKind::Files))
        keys.push_back(d + "/" + f);
    return keys;
  }

  kvotest::WorkFolder home, runtime;
  std::vector<TukSysClass::Box> boxes;

 private:
  struct Saved {
    const char* name;
    bool had = false;
    std::string value;
  } saved_[2] = {{"KVO_HOME", false, {}}, {"XDG_RUNTIME_DIR", false, {}}};
};

// An installation whose run folder cannot hold the key: the master says so
// and keeps the key in a private folder of its own, where its slave of the
// same installation finds it. A program on the loopback that names itself
// a slave with an all-zero key is still not counted: the first frame waits
// for the real slave, which gets it.
TEST_F(KeyFolders, AnUnusableRunFolderIsSaidAndTheKeyStillGuardsTheJoin) {
  const std::string run = home / "run";
  const struct {
    const char* name;
    std::function<bool()> spoil;  // false: cannot be made here
    const char* why;
  } cases[] = {
      {"not a folder", [&] { return home.write("run", "x"); }, "not a folder"},
      {"a link to a folder", [&] { return ::symlink(runtime.path().c_str(), run.c_str()) == 0; }, "not a folder"},
      {"another account's",
       [&] { return ::mkdir(run.c_str(), 0700) == 0 && ::chown(run.c_str(), 65534, 65534) == 0; },
       "belongs to another account"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    home.clear();
    boxes.clear();
    if (!c.spoil()) {
      std::printf("skipped here: a run folder %s cannot be made\n", c.name);
      continue;
    }
    VornCluster master;
    ASSERT_TRUE(master.configure(primarySettings(1))) << master.lastReport();
    const int port = master.settings().port;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].number, 340);
    EXPECT_NE(boxes[0].text.find(run + ": " + c.why), std::string::npos) << boxes[0].text;
    ASSERT_EQ(keysInRuntime().size(), 1u) << "the key in the account's own folder";
    EXPECT_NE(boxes[0].text.find(keysInRuntime()[0]), std::string::npos) << boxes[0].text;

    NamingSubscriber rogue(port, std::string(16, '\0'));
    firstFrameWaitsForTheSlave(master, rogue, "the all-zero key was counted");
    master.close();
    EXPECT_TRUE(keysInRuntime().empty()) << "the key goes with the run";
  }
}

// With no private folder for the key either, the master does not start
// the cluster: it could not tell its slaves from another account's program.
TEST_F(KeyFolders, WithoutAnyFolderForTheKeyTheMasterRefusesTheCluster) {
  ASSERT_TRUE(home.write("run", "x"));
  std::string own;
  {
    VornCluster master;
    ASSERT_TRUE(master.configure(primarySettings(1))) << master.lastReport();
    ASSERT_EQ(keysInRuntime().size(), 1u);
    own = runtime / keysInRuntime()[0].substr(0, keysInRuntime()[0].find('/'));
  }
  if (::chown(own.c_str(), 65534, 65534) != 0) GTEST_SKIP() << "a folder of another account cannot be made here";
  VornCluster master;
  EXPECT_FALSE(master.configure(primarySettings(1)));
  EXPECT_EQ(master.lastReport().rfind("no run key: " + (home / "run") + ": not a folder; " + own, 0), 0u)
      << master.lastReport();
  EXPECT_NE(master.lastReport().find("belongs to another account"), std::string::npos) << master.lastReport();
}

// A process on the master's computer that finds no key is told why: it was
// started before its master, or from another installation, whose run
// folder holds no key of this run.
TEST_F(KeyFolders, AProcessWithoutTheKeyIsToldWhy) {
  kvotest::WorkFolder other;
  const std::string told = ": the primary master has not started yet, or it runs from another installation";
  {
    VornCluster early;
    ASSERT_TRUE(early.configure(peerSettings(vorn::Role::Slave, 5999, 1)));
    EXPECT_EQ(early.lastReport(), "no run key at " + (home / "run/cluster-5999.key") + told +
                                      "; the primary master does not count this process");
  }
  VornCluster master;
  ASSERT_TRUE(master.configure(primarySettings(1))) << master.lastReport();
  const int port = master.settings().port;
  useHome(other);
  VornCluster stranger;
  ASSERT_TRUE(stranger.configure(peerSettings(vorn::Role::Panel, port, 2)));
  EXPECT_EQ(stranger.lastReport(), "no run key at " + (other / "run/cluster-") + std::to_string(port) + ".key" +
                                       told + "; the primary master does not count this process");
  useHome(home);
  VornCluster own;
  ASSERT_TRUE(own.configure(peerSettings(vorn::Role::Slave, port, 1)));
  EXPECT_EQ(own.lastReport(), "");
  own.close();
  stranger.close();
  master.close();
}

// Each process counts once, however often it subscribes; two slaves count
// twice even with one cluster id.
TEST(ClusterJoin, EachProcessCountsOnce) {
  VornCluster master;
  ASSERT_TRUE(master.configure(primarySettings(2))) << master.lastReport();
  const int port = master.settings().port;
  master.joinTimeoutMs = 1500;
  VornCluster a;
  ASSERT_TRUE(a.configure(peerSettings(vorn::Role::Slave, port, 1)));
  // The same process again: a new connection of the one that joined.
  ASSERT_TRUE(a.configure(peerSettings(vorn::Role::Slave, port, 1)));
  master.publishFrame(0.0, nullptr);
  EXPECT_EQ(master.joinedPeers(), 1);
  EXPECT_EQ(master.lastReport(), "1 of 2 processes joined; the run goes on without the others");
  master.close();
  a.close();

  VornCluster again;
  ASSERT_TRUE(again.configure(primarySettings(2))) << again.lastReport();
  again.joinTimeoutMs = 60000;
  VornCluster b, c;
  ASSERT_TRUE(b.configure(peerSettings(vorn::Role::Slave, again.settings().port, 1)));
  ASSERT_TRUE(c.configure(peerSettings(vorn::Role::Slave, again.settings().port, 1)));
  again.publishFrame(0.0, nullptr);
  EXPECT_EQ(again.joinedPeers(), 2);
  b.close();
  c.close();
  again.close();
}

// Object k's stream in frame f, spelled with the byte writer: its number,
// then k + f % 4 bytes (some frames none).
std::string wireObject(std::uint64_t f, int k) {
  std::string out;
  kvo::ByteWriter w(out);
  w.i32(static_cast<std::int32_t>(f * 10 + k));
  for (std::uint64_t i = 0; i < k + f % 4; ++i) w.u8(static_cast<std::uint8_t>(f + i));
  return out;
}

class WireObject : public ISerializable {
 public:
  WireObject(const VornCluster* c, int k) : c_(c), k_(k) {}
  void write(DataConverter* c) override {
    const std::uint64_t f = c_->frameNumber() + 1;
    c->write4(static_cast<std::int32_t>(f * 10 + k_));
    for (std::uint64_t i = 0; i < k_ + f % 4; ++i) c->write1(static_cast<std::uint8_t>(f + i));
  }
  void read(DataConverter*) override {}

 private:
  const VornCluster* c_;
  int k_;
};

// What the primary sends is the encoder's form of its frame, byte for
// byte, frame after frame through the same publisher: actions, objects of
// changing lengths, the panel stream and a view in every other frame.
TEST(ClusterWire, ThePrimarySendsTheEncodedFrame) {
  VornCluster master;
  ASSERT_TRUE(master.configure(primarySettings(0))) << master.lastReport();
  PlainSubscriber sub(master.settings().port);
  std::vector<std::unique_ptr<WireObject>> objects;
  for (int k = 0; k < 3; ++k) {
    objects.push_back(std::make_unique<WireObject>(&master, k));
    master.addActiveObject(objects.back().get());
  }
  const osg::Matrixd view = osg::Matrixd::lookAt(osg::Vec3d(1, 2, 3), osg::Vec3d(), osg::Vec3d(0, 0, 1));
  std::vector<std::string> got;
  // Frames go out until the subscriber has joined and taken six.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (got.size() < 6 && std::chrono::steady_clock::now() < deadline) {
    const std::uint64_t f = master.frameNumber() + 1;
    const std::string payload = "frame " + std::to_string(f);
    master.addAction(
        ClusterAction(static_cast<int>(f % 30), payload.data(), static_cast<int>(payload.size())));
    if (f % 2 == 0) master.addAction(ClusterAction(-4, nullptr, 0));
    master.runActions(nullptr);
    for (std::uint64_t i = 0; i < f % 3; ++i) master.dataConverter.write8(f * 1.5 + i);
    master.publishFrame(f * 0.25, f % 2 ? &view : nullptr);
    if (sub.receives(got.empty() ? 20 : 5000)) got.push_back(sub.take());
  }
  ASSERT_GE(got.size(), 6u);
  master.endRun();
  // What is still on its way, then the end.
  while (got.back().size() < 6 || got.back()[5] != static_cast<char>(vorn::FrameKind::End)) {
    ASSERT_TRUE(sub.receives(5000)) << "no end of the run";
    got.push_back(sub.take());
  }
  std::uint64_t last = 0;
  for (const std::string& bytes : got) {
    vorn::FramePayload g;
    std::string why;
    ASSERT_TRUE(vorn::decodeFrame(bytes.data(), bytes.size(), g, &why)) << why;
    const std::uint64_t f = g.frame;
    if (last != 0) {
      EXPECT_EQ(f, last + 1);
    }
    last = f;
    vorn::FramePayload want;
    want.kind = g.kind;
    want.frame = f;
    if (&bytes == &got.back()) {
      EXPECT_EQ(g.kind, vorn::FrameKind::End);
    } else {
      want.time = f * 0.25;
      want.actions.push_back({static_cast<std::int32_t>(f % 30), "frame " + std::to_string(f)});
      if (f % 2 == 0) want.actions.push_back({-4, ""});
      for (int k = 0; k < 3; ++k) want.objects.push_back(wireObject(f, k));
      kvo::ByteWriter panel(want.panel);
      for (std::uint64_t i = 0; i < f % 3; ++i) panel.f64(f * 1.5 + i);
      want.hasView = f % 2 == 1;
      if (want.hasView) std::memcpy(want.view, view.ptr(), sizeof want.view);
    }
    EXPECT_EQ(bytes, vorn::encodeFrame(want)) << "frame " << f;
  }
  master.close();
}

class TimeScale : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* v = std::getenv("KVO_TIME_SCALE");
    had_ = v != nullptr;
    if (v) old_ = v;
  }
  void TearDown() override {
    if (had_)
      ::setenv("KVO_TIME_SCALE", old_.c_str(), 1);
    else
      ::unsetenv("KVO_TIME_SCALE");
  }

 private:
  bool had_ = false;
  std::string old_;
};

TEST_F(TimeScale, StretchesTheClusterWaits) {
  struct Case {
    const char* value;  // nullptr: unset
    double scale;
  } cases[] = {{nullptr, 1}, {"3", 3}, {"0.5", 0.5}, {"2.5", 2.5}, {"", 1},     {"0", 1},
               {"-2", 1},    {"abc", 1}, {"2x", 1},  {"nan", 1},   {"inf", 1}, {"1e400", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    if (c.value)
      ::setenv("KVO_TIME_SCALE", c.value, 1);
    else
      ::unsetenv("KVO_TIME_SCALE");
    EXPECT_DOUBLE_EQ(kvo::timeScale(), c.scale);
    VornCluster slave;
    EXPECT_EQ(slave.frameWaitMs(), static_cast<int>(60000 * c.scale)) << "the first frame";
    EXPECT_EQ(slave.joinWaitMs(), static_cast<int>(20000 * c.scale));
    slave.lossTimeoutMs = 100;
    slave.firstFrameTimeoutMs = 100;
    EXPECT_EQ(slave.frameWaitMs(), static_cast<int>(100 * c.scale));
  }
  ::setenv("KVO_TIME_SCALE", "1e9", 1);
  EXPECT_EQ(kvo::scaledMs(180000), 2147483647) << "no overflow";
  EXPECT_EQ(kvo::scaledMs(-5), 0);
}

// A slave that hears nothing waits its first-frame time times the scale.
TEST_F(TimeScale, AReceiverWaitsTheScaledTime) {
  VornCluster master;
  ASSERT_TRUE(master.configure(primarySettings(1)));
  VornCluster slave;
  ASSERT_TRUE(slave.configure(peerSettings(vorn::Role::Slave, master.settings().port, 1)));
  slave.firstFrameTimeoutMs = 200;
  ::setenv("KVO_TIME_SCALE", "4", 1);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(slave.receiveFrame(nullptr, slave.frameWaitMs()), VornCluster::Receive::Nothing);
  // 800 ms to the millisecond the wait counts in, far above the 200 unscaled.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(790));
  slave.close();
  master.close();
}

}  // namespace
