// Processes of a cluster on loopback: the program as a primary master with
// its slave and panel, and the program as a slave of a master in this test.
#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include <cluster/VornCluster.h>
#include <kvo/files.h>
#include "program_util.h"

using simtest::loopCluster;

class ClusterRun : public simtest::DemoInstall {};

// The master starts its slave and panel from the folder-per-role layout,
// all run frames, and the master's end (Esc twice) ends the others too.
TEST_F(ClusterRun, MasterStartsSlaveAndPanelAndEndsThem) {
  // The slave is the master's child; once the master has ended it is ours.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  std::remove(file("_____bat.txt").c_str());
  const std::string slave = demo() + "/drive_d/PEMO/slave_r";
  const std::string panel = demo() + "/drive_d/PEMO/panel";
  // The port was free when it was chosen; when another process took it
  // before the master could listen, the master ends before it starts
  // anyone, and the run is tried again on another port.
  int rc = -1;
  for (int attempt = 0; attempt < 5; ++attempt) {
    const int port = simtest::candidatePort();
    ASSERT_GT(port, 0);
    kvotest::writeText(file("pcluster.txt"), loopCluster("primary", port, 0, 1, 1));
    if (attempt == 0) {
      roleFolder(slave, "");
      roleFolder(panel, "");
    }
    kvotest::writeText(slave + "/pcluster.txt", loopCluster("slave", port, 1, 1, 1));
    kvotest::writeText(panel + "/pcluster.txt", loopCluster("panel", port, 2, 1, 1));
    std::remove(log().c_str());
    rc = run(demo());
    if (!(rc == 2 && logText().find("Address already in use") != std::string::npos)) break;
  }
  EXPECT_EQ(rc, 0) << logText();
  // The slave and the panel named themselves: the master's wait for them
  // ended when they had joined, not at its limit.
  EXPECT_EQ(logText().find("processes joined"), std::string::npos) << logText();
  // The slave builds the same active objects as the master and reads its
  // stream whole.
  EXPECT_EQ(logText().find("are registered here"), std::string::npos) << logText();
  EXPECT_EQ(logText().find("past the end"), std::string::npos) << logText();

  // The slave and the panel end with the run; the slave ran its own
  // start-up in its folder.
  for (int ended = 0; ended < 2; ++ended) {
    int status = -1;
    pid_t pid = 0;
    kvotest::waitUntil([&] { return (pid = ::waitpid(-1, &status, WNOHANG)) != 0; }, evidence());
    ASSERT_GT(pid, 0) << "a started process did not end\n" << logText();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << logText();
  }
  EXPECT_EQ(kvotest::readText(slave + "/_conds.txt"), "1\n0\n0\n0");
  EXPECT_EQ(kvotest::readText(panel + "/_conds.txt"), "1\n0\n0\n0");
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// A slave that does not take part in the whole run ends with a failure:
// 0 is kept for the master's end of the run.
TEST_F(ClusterRun, SlaveThatIsRefusedOrMissesFramesFails) {
  struct Case {
    const char* name;
    const char* from;      // the slave's own address
    bool framesBefore;     // the master has published before the slave starts
    const char* reported;
  } cases[] = {
      {"refused", "127.0.0.2", false, "refused by the master"},
      {"late", "0", true, "joined late"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The master of this test listens on a port the system chooses.
    VornCluster master;
    vorn::ClusterSettings settings;
    settings.role = vorn::Role::Primary;
    settings.port = 0;
    settings.peers = {"127.0.0.1"};
    ASSERT_TRUE(master.configure(settings)) << master.lastReport();
    const int port = master.settings().port;
    ASSERT_GT(port, 0);
    std::atomic<bool> stop{false};
    std::thread frames;
    if (c.framesBefore) {
      master.publishFrame(0.0, nullptr);  // nobody listens to the first frame
      frames = std::thread([&] {
        while (!stop) {
          master.publishFrame(0.0, nullptr);
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
      });
    }
    const std::string dir = demo() + "/" + c.name;
    roleFolder(dir, loopCluster("slave", port, 1, 1, 0, c.from));
    std::remove(log().c_str());
    EXPECT_EQ(run(dir), 1) << stderrText();
    EXPECT_NE(logText().find(c.reported), std::string::npos) << logText();
    stop = true;
    if (frames.joinable()) frames.join();
    master.endRun();
  }
}
