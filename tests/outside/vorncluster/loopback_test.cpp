// A primary master in this process and slave processes on 127.0.0.1.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include <cluster/CompositeClusterViewer.h>
#include <kvo/files.h>
#include <kvo/process.h>
#include "loopback_common.h"
#include "test_util.h"

namespace {

std::string pcluster(const std::string& role, int port, const std::string& addresses, int slaves,
                     int id = 1) {
  return role + "\nS\n127.0.0.1\n" + std::to_string(port) + "\n" + std::to_string(id) + "\n0\n1\n" +
         std::to_string(slaves) + "\n" + addresses + "\n0\n";
}

// Lines of kind ("A" or "O") from a log.
std::vector<std::string> lines(const std::string& log, char kind) {
  std::vector<std::string> out;
  std::istringstream in(log);
  for (std::string l; std::getline(in, l);)
    if (!l.empty() && l[0] == kind) out.push_back(l);
  return out;
}

// Waits for a slave to end; -1 when it had to be killed: it made no
// progress of its own for long after its own waits would have ended it.
int waitFor(pid_t pid) { return kvotest::waitForExit(pid, {}, {}, -1); }

struct Master {
  VornCluster cluster;
  std::string log;
  std::vector<std::unique_ptr<loop::Object>> objects;
  osg::ref_ptr<CompositeClusterViewer> viewer;

  // Listens on a port the system chooses (port()).
  Master(int slaves, int objectCount, int joinMs) {
    vorn::ClusterSettings s;
    s.role = vorn::Role::Primary;
    s.port = 0;
    s.slaves = slaves;
    s.peers = {"127.0.0.1"};
    EXPECT_TRUE(cluster.configure(s)) << cluster.lastReport();
    cluster.joinTimeoutMs = joinMs;
    for (int k = 0; k < objectCount; ++k) {
      objects.push_back(std::make_unique<loop::Object>(&cluster, k, &log));
      cluster.addActiveObject(objects.back().get(), false);
    }
    int argc = 1;
    char name[] = "master";
    char* argv[] = {name, nullptr};
    osg::ArgumentParser args(&argc, argv);
    viewer = new CompositeClusterViewer(args, &cluster);
    viewer->setClusterHandler(new loop::Recorder(&cluster, true, &log));
  }

  int port() const { return cluster.settings().port; }

  // Queues the actions of frame f+1 like a master's handlers would.
  void queue(std::uint64_t f) {
    if (f % 10 == 0) {
      const std::string payload = "frame " + std::to_string(f);
      cluster.addAction(new ClusterAction(static_cast<int>(f % 30) + 1, payload.data(),
                                          static_cast<int>(payload.size())));
      cluster.addAction(new ClusterAction(9, nullptr, 0));
    }
    if (f == 5) {
      std::int32_t n = 4;
      cluster.addAction(new ClusterAction(26, reinterpret_cast<const char*>(&n), 4));
    }
  }

  void frames(int count) {
    for (int i = 0; i < count; ++i) {
      queue(cluster.frameNumber());
      viewer->frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
};

pid_t startSlave(const kvotest::WorkFolder& dir, const std::string& name, const std::string& settings,
                 int objects, int firstMs = 10000, int lossMs = 10000) {
  kvotest::writeText(dir / (name + ".txt"), settings);
  return kvo::startProcess(CLUSTER_SLAVE_HELPER,
                           {dir / (name + ".txt"), std::to_string(objects), dir / (name + ".log"),
                            std::to_string(firstMs), std::to_string(lossMs)});
}

// Slaves "a" and "b" (1 and 2 of two) of the master at port, b from its
// own address addressB, each with `objects` objects.
std::pair<pid_t, pid_t> startTwoSlaves(const kvotest::WorkFolder& dir, int port, const std::string& addressB,
                                       int objects) {
  const pid_t a = startSlave(dir, "a", pcluster("slave", port, "0", 2, 1), objects);
  return {a, startSlave(dir, "b", pcluster("slave", port, addressB, 2, 2), objects)};
}

TEST(ClusterLoopback, TwoSlavesGetTheSameActionsAndBytesInTheSameFrames) {
  kvotest::WorkFolder dir;
  Master m(2, 3, 10000);
  const int port = m.port();
  const auto [a, b] = startTwoSlaves(dir, port, "127.0.0.1", 3);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  m.frames(400);
  EXPECT_EQ(m.cluster.joinedPeers(), 2);
  m.cluster.endRun();
  EXPECT_EQ(waitFor(a), 0);
  EXPECT_EQ(waitFor(b), 0);

  const std::vector<std::string> actions = lines(m.log, 'A');
  const std::vector<std::string> objects = lines(m.log, 'O');
  ASSERT_EQ(objects.size(), 400u * 3);
  // Every 10th frame two actions, and the countdown 4, 3, 2, 1, 0.
  ASSERT_EQ(actions.size(), 40u * 2 + 5);
  for (const char* name : {"a", "b"}) {
    const std::string log = kvotest::readText(dir / (std::string(name) + ".log"));
    EXPECT_EQ(lines(log, 'A'), actions) << name;
    EXPECT_EQ(lines(log, 'O'), objects) << name;
    EXPECT_NE(log.find("R the master ended the run"), std::string::npos) << name;
  }
}

TEST(ClusterLoopback, ASlaveFromAnAddressNotConfiguredIsRefused) {
  kvotest::WorkFolder dir;
  Master m(1, 1, 1500);
  const int port = m.port();
  // Its own address 127.0.0.2 is a loopback address the master does not allow.
  const pid_t s = startSlave(dir, "s", pcluster("slave", port, "127.0.0.2", 1), 1, 4000, 4000);
  ASSERT_GT(s, 0);
  m.frames(20);
  EXPECT_EQ(m.cluster.joinedPeers(), 0);
  EXPECT_EQ(waitFor(s), 1);
  const std::string log = kvotest::readText(dir / "s.log");
  EXPECT_TRUE(lines(log, 'A').empty());
  EXPECT_TRUE(lines(log, 'O').empty());
  EXPECT_NE(log.find("refused"), std::string::npos) << log;
  m.frames(2);
  EXPECT_EQ(m.cluster.lastReport(), "refused a peer at 127.0.0.2: not configured");
  m.cluster.endRun();
}

TEST(ClusterLoopback, AKilledSlaveDoesNotStopTheMaster) {
  kvotest::WorkFolder dir;
  Master m(2, 2, 10000);
  const int port = m.port();
  const auto [a, b] = startTwoSlaves(dir, port, "0", 2);
  m.frames(50);
  ::kill(a, SIGKILL);
  EXPECT_EQ(waitFor(a), 128 + SIGKILL);
  m.frames(250);
  EXPECT_EQ(m.cluster.frameNumber(), 300u);
  m.cluster.endRun();
  EXPECT_EQ(waitFor(b), 0);
  const std::string log = kvotest::readText(dir / "b.log");
  EXPECT_EQ(lines(log, 'O'), lines(m.log, 'O'));
}

TEST(ClusterLoopback, ALateSlaveReportsItAndEnds) {
  kvotest::WorkFolder dir;
  Master m(0, 1, 0);
  const int port = m.port();
  m.frames(20);
  const pid_t s = startSlave(dir, "s", pcluster("slave", port, "0", 0), 1, 5000, 5000);
  int rc = -1;
  for (int i = 0; i < 2000 && rc < 0; ++i) {
    m.frames(1);
    int status = 0;
    if (::waitpid(s, &status, WNOHANG) == s) rc = WIFEXITED(status) ? WEXITSTATUS(status) : 99;
  }
  if (rc < 0) rc = waitFor(s);
  EXPECT_EQ(rc, 1);
  EXPECT_NE(kvotest::readText(dir / "s.log").find("joined late"), std::string::npos);
}

TEST(ClusterLoopback, ASlaveThatLosesTheMasterEnds) {
  kvotest::WorkFolder dir;
  Master m(1, 1, 10000);
  const int port = m.port();
  const pid_t s = startSlave(dir, "s", pcluster("slave", port, "0", 1), 1, 10000, 800);
  m.frames(10);
  // The master stops sending without ending the run, as a hung or cut-off
  // master would: the slave gives up after its loss time.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(waitFor(s), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
  const std::string log = kvotest::readText(dir / "s.log");
  EXPECT_EQ(lines(log, 'O').size(), 10u);
  EXPECT_NE(log.find("no frame from the master"), std::string::npos);
}

}  // namespace
